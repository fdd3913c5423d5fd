// im::FriendInfoGetResult: the result for one user of a friend-information
// request. A plain value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_FRIEND_INFO_GET_RESULT_H_
#define NEROVA_CORE_MODEL_FRIEND_FRIEND_INFO_GET_RESULT_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/friend/friend_info.h"

namespace im {

class NEROVA_CORE_API FriendInfoGetResult {
 public:
  FriendInfoGetResult();
  FriendInfoGetResult(const FriendInfoGetResult&);
  FriendInfoGetResult(FriendInfoGetResult&&) noexcept;
  FriendInfoGetResult& operator=(const FriendInfoGetResult&);
  FriendInfoGetResult& operator=(FriendInfoGetResult&&) noexcept;
  virtual ~FriendInfoGetResult();

  std::string user_id;
  // 0 none, 1 the user is in my list, 2 I am in the user's list, 3 both.
  uint32_t relation_type = 0;
  // 0 success.
  uint32_t result_code = 0;
  std::string result_info;
  // Its relation_type carries the same value.
  FriendInfo friend_info;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_FRIEND_INFO_GET_RESULT_H_
