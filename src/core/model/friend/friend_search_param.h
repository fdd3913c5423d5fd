// im::FriendSearchParam: a local search over friends. A plain value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_FRIEND_SEARCH_PARAM_H_
#define NEROVA_CORE_MODEL_FRIEND_FRIEND_SEARCH_PARAM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API FriendSearchParam {
 public:
  FriendSearchParam();
  FriendSearchParam(const FriendSearchParam&);
  FriendSearchParam(FriendSearchParam&&) noexcept;
  FriendSearchParam& operator=(const FriendSearchParam&);
  FriendSearchParam& operator=(FriendSearchParam&&) noexcept;
  virtual ~FriendSearchParam();

  std::vector<std::string> keyword_list;
  // Fields to search: 1 user ID, 2 nick name, 4 remark.
  std::vector<uint32_t> search_field_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_FRIEND_SEARCH_PARAM_H_
