/*
 * Defines the copies and moves of one friend's changes and prints them;
 * FriendshipChangeElement::ToString wraps that text in brackets for each updated friend.
 */
#include "core/model/notify_element/friend_info_update_item.h"

#include "core/model/internal/text_format.h"

namespace im {

FriendInfoUpdateItem::FriendInfoUpdateItem() = default;
FriendInfoUpdateItem::FriendInfoUpdateItem(const FriendInfoUpdateItem&) = default;
FriendInfoUpdateItem::FriendInfoUpdateItem(FriendInfoUpdateItem&&) noexcept = default;
FriendInfoUpdateItem& FriendInfoUpdateItem::operator=(const FriendInfoUpdateItem&) = default;
FriendInfoUpdateItem& FriendInfoUpdateItem::operator=(FriendInfoUpdateItem&&) noexcept = default;
FriendInfoUpdateItem::~FriendInfoUpdateItem() = default;

std::string FriendInfoUpdateItem::ToString() const {
  std::string items;
  // Brackets keep items apart, since no separator is written between them. friend_tiny_id is left
  // out of the text.
  for (const auto& item : user_info_item_list) items += "<" + item.ToString() + ">";
  return internal::Format("friend_user_id:%s|user_info_item_list:%s", friend_user_id.c_str(), items.c_str());
}

}  // namespace im
