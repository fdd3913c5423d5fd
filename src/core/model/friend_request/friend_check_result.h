// im::FriendCheckResult: the relation of one user found by a friend check,
// with the per-user result. A plain value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_CHECK_RESULT_H_
#define NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_CHECK_RESULT_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API FriendCheckResult {
 public:
  FriendCheckResult();
  FriendCheckResult(const FriendCheckResult&);
  FriendCheckResult(FriendCheckResult&&) noexcept;
  FriendCheckResult& operator=(const FriendCheckResult&);
  FriendCheckResult& operator=(FriendCheckResult&&) noexcept;
  virtual ~FriendCheckResult();

  // "user_id:%s|result_code:%llu|result_info:%s|relation_type:%s".
  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  // 0 success.
  uint64_t result_code = 0;
  std::string result_info;
  // 1 in my friend list, 2 in the other's list, 3 both, other none.
  int32_t relation_type = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_CHECK_RESULT_H_
