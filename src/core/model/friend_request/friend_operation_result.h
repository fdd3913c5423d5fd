// im::FriendOperationResult: the result for one user of a batched
// friendship request. A plain value type.
#ifndef NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_OPERATION_RESULT_H_
#define NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_OPERATION_RESULT_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API FriendOperationResult {
 public:
  FriendOperationResult();
  FriendOperationResult(const FriendOperationResult&);
  FriendOperationResult(FriendOperationResult&&) noexcept;
  FriendOperationResult& operator=(const FriendOperationResult&);
  FriendOperationResult& operator=(FriendOperationResult&&) noexcept;
  virtual ~FriendOperationResult();

  // "user_id:%s|result_code:%llu|result_info:%s".
  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  // 0 success.
  uint64_t result_code = 0;
  std::string result_info;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_FRIEND_REQUEST_FRIEND_OPERATION_RESULT_H_
