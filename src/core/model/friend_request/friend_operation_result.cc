/*
 * Prints the outcome of a friendship operation for one user and defines the special members.
 */
#include "core/model/friend_request/friend_operation_result.h"

#include "core/model/internal/text_format.h"

namespace im {

FriendOperationResult::FriendOperationResult() = default;
FriendOperationResult::FriendOperationResult(const FriendOperationResult&) = default;
FriendOperationResult::FriendOperationResult(FriendOperationResult&&) noexcept = default;
FriendOperationResult& FriendOperationResult::operator=(const FriendOperationResult&) = default;
FriendOperationResult& FriendOperationResult::operator=(FriendOperationResult&&) noexcept = default;
FriendOperationResult::~FriendOperationResult() = default;

std::string FriendOperationResult::ToString() const {
  // uint64_t is unsigned long on some platforms, while %llu expects unsigned long long;
  // internal::Ull bridges the two. tiny_id is not printed.
  return internal::Format("user_id:%s|result_code:%llu|result_info:%s", user_id.c_str(),
                          internal::Ull(result_code), result_info.c_str());
}

}  // namespace im
