// im::FriendGroup: one friend group with its friends. A plain value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_FRIEND_GROUP_H_
#define NEROVA_CORE_MODEL_FRIEND_FRIEND_GROUP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API FriendGroup {
 public:
  FriendGroup();
  FriendGroup(const FriendGroup&);
  FriendGroup(FriendGroup&&) noexcept;
  FriendGroup& operator=(const FriendGroup&);
  FriendGroup& operator=(FriendGroup&&) noexcept;
  virtual ~FriendGroup();

  // "group_name:%s|user_count:%llu".
  std::string ToString() const;

  std::string group_name;
  uint64_t user_count = 0;
  std::vector<std::string> friend_user_id_list;
  std::vector<uint64_t> friend_tiny_id_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_FRIEND_GROUP_H_
