/*
 * Prints what a friend check found for one user, the result first and then the relation as text,
 * and defines the special members.
 */
#include "core/model/friend_request/friend_check_result.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

FriendCheckResult::FriendCheckResult() = default;
FriendCheckResult::FriendCheckResult(const FriendCheckResult&) = default;
FriendCheckResult::FriendCheckResult(FriendCheckResult&&) noexcept = default;
FriendCheckResult& FriendCheckResult::operator=(const FriendCheckResult&) = default;
FriendCheckResult& FriendCheckResult::operator=(FriendCheckResult&&) noexcept = default;
FriendCheckResult::~FriendCheckResult() = default;

// tiny_id is left out. The relation is converted by FriendRelationTypeToString, the same function
// FriendInfo::ToString uses.
std::string FriendCheckResult::ToString() const {
  return internal::Format("user_id:%s|result_code:%llu|result_info:%s|relation_type:%s", user_id.c_str(),
                          internal::Ull(result_code), result_info.c_str(),
                          FriendRelationTypeToString(relation_type).c_str());
}

}  // namespace im
