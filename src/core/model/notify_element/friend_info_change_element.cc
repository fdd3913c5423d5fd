/*
 * Builds, clones and prints a profile change. One class serves both a friend's profile and the
 * user's own, and element_type tells them apart: the constructor starts with the friend kind, and
 * ToString reads the field again to choose its heading.
 */
#include "core/model/notify_element/friend_info_change_element.h"

#include "core/model/internal/text_format.h"

namespace im {

FriendInfoChangeElement::FriendInfoChangeElement() { element_type = kElementTypeFriendInfoChange; }
FriendInfoChangeElement::FriendInfoChangeElement(const FriendInfoChangeElement&) = default;
FriendInfoChangeElement::FriendInfoChangeElement(FriendInfoChangeElement&&) noexcept = default;
FriendInfoChangeElement& FriendInfoChangeElement::operator=(const FriendInfoChangeElement&) = default;
FriendInfoChangeElement& FriendInfoChangeElement::operator=(FriendInfoChangeElement&&) noexcept = default;
FriendInfoChangeElement::~FriendInfoChangeElement() = default;

std::unique_ptr<MessageBaseElement> FriendInfoChangeElement::Clone() const { return std::make_unique<FriendInfoChangeElement>(*this); }

std::string FriendInfoChangeElement::ToString() const {
  std::string items;
  // Both forms below share this item text. Two items that print as a and b give "<a><b>", and an
  // empty list gives nothing after the label.
  for (const auto& item : user_info_item_list) items += "<" + item.ToString() + ">";
  // Any kind other than the user's own falls through to the friend form.
  if (element_type == kElementTypeUserInfoChange) {
    return internal::Format("[userinfo_change] user_id:%s\n                  user_info_item_list:%s", user_id.c_str(),
                            items.c_str());
  }
  return internal::Format("[friendinfo_change] friend_user_id:%s\n                    user_info_item_list:%s", user_id.c_str(),
                          items.c_str());
}

}  // namespace im
