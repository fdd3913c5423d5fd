/*
 * Defines the special members of the per-user result. The nested FriendInfo is held by value, so
 * copying a result copies the whole profile and friend fields.
 */
#include "core/model/friend/friend_info_get_result.h"

namespace im {

FriendInfoGetResult::FriendInfoGetResult() = default;
FriendInfoGetResult::FriendInfoGetResult(const FriendInfoGetResult&) = default;
FriendInfoGetResult::FriendInfoGetResult(FriendInfoGetResult&&) noexcept = default;
FriendInfoGetResult& FriendInfoGetResult::operator=(const FriendInfoGetResult&) = default;
FriendInfoGetResult& FriendInfoGetResult::operator=(FriendInfoGetResult&&) noexcept = default;
FriendInfoGetResult::~FriendInfoGetResult() = default;

}  // namespace im
