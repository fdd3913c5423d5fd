/*
 * Prints a friend group as its name and user count, and defines the special members.
 */
#include "core/model/friend/friend_group.h"

#include "core/model/internal/text_format.h"

namespace im {

FriendGroup::FriendGroup() = default;
FriendGroup::FriendGroup(const FriendGroup&) = default;
FriendGroup::FriendGroup(FriendGroup&&) noexcept = default;
FriendGroup& FriendGroup::operator=(const FriendGroup&) = default;
FriendGroup& FriendGroup::operator=(FriendGroup&&) noexcept = default;
FriendGroup::~FriendGroup() = default;

// The count printed is the user_count field, not the size of either friend list; neither list
// appears in the text.
std::string FriendGroup::ToString() const {
  return internal::Format("group_name:%s|user_count:%llu", group_name.c_str(), internal::Ull(user_count));
}

}  // namespace im
