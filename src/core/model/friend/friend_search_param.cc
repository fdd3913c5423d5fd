/*
 * Defines the special members of the friend search parameters; a new object starts with both lists
 * empty, and a copy gets its own lists.
 */
#include "core/model/friend/friend_search_param.h"

namespace im {

FriendSearchParam::FriendSearchParam() = default;
FriendSearchParam::FriendSearchParam(const FriendSearchParam&) = default;
FriendSearchParam::FriendSearchParam(FriendSearchParam&&) noexcept = default;
FriendSearchParam& FriendSearchParam::operator=(const FriendSearchParam&) = default;
FriendSearchParam& FriendSearchParam::operator=(FriendSearchParam&&) noexcept = default;
FriendSearchParam::~FriendSearchParam() = default;

}  // namespace im
