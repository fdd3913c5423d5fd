/*
 * Builds, clones and prints a change in the user's friends, applications, blacklist or friend
 * groups. ToString first picks the one list that belongs to friendship_change_type and turns it
 * into a detail text, then puts that after the type and the three read times. Lists that belong to
 * other types are not printed, even when filled.
 */
#include "core/model/notify_element/friendship_change_element.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

FriendshipChangeElement::FriendshipChangeElement() { element_type = kElementTypeFriendshipChange; }
FriendshipChangeElement::FriendshipChangeElement(const FriendshipChangeElement&) = default;
FriendshipChangeElement::FriendshipChangeElement(FriendshipChangeElement&&) noexcept = default;
FriendshipChangeElement& FriendshipChangeElement::operator=(const FriendshipChangeElement&) = default;
FriendshipChangeElement& FriendshipChangeElement::operator=(FriendshipChangeElement&&) noexcept = default;
FriendshipChangeElement::~FriendshipChangeElement() = default;

// Copying through the concrete type keeps the whole element when the caller holds only a base
// pointer; the copy has its own lists.
std::unique_ptr<MessageBaseElement> FriendshipChangeElement::Clone() const { return std::make_unique<FriendshipChangeElement>(*this); }

std::string FriendshipChangeElement::ToString() const {
  auto ids = [](const char* label, const std::vector<std::string>& list) {
    return label + internal::EachFollowedBy(list, " ", [](const std::string& id) { return id; });
  };
  // Prints only the user ID and type of each application. An empty list leaves just the label.
  auto applications = [](const char* label, const std::vector<FriendApplication>& list) {
    std::string text = label;
    for (const auto& a : list) {
      text += "<user_id:" + a.user_id + "|application_type:" + FriendApplicationTypeToString(a.type) + ">";
    }
    return text;
  };
  std::string detail;
  // Each case must pair a type with its own list and label. Type 2, for example, prints
  // friend_del_user_id_list and ignores friend_add_user_id_list. Types without a case, such as 0
  // or 7, leave detail empty, so the text ends after the read times and the indent.
  switch (friendship_change_type) {
    case 1: detail = ids("friend_add_user_id_list:", friend_add_user_id_list); break;
    case 2: detail = ids("friend_del_user_id_list:", friend_del_user_id_list); break;
    case 5: detail = ids("blacklist_add_user_id_list:", blacklist_add_user_id_list); break;
    case 6: detail = ids("blacklist_del_user_id_list:", blacklist_del_user_id_list); break;
    case 16: detail = ids("friend_group_add_list:", friend_group_add_list); break;
    case 17: detail = ids("friend_group_del_list:", friend_group_del_list); break;
    case 3: detail = applications("friend_application_add_list:", friend_application_add_list); break;
    case 4: detail = applications("friend_application_del_list:", friend_application_del_list); break;
    case 8:
      detail = "friend_update_list:";
      for (const auto& item : friend_update_list) detail += "<" + item.ToString() + ">";
      break;
    default:
      break;
  }
  return internal::Format(
      "[friendship_change] friendship_change_type:%s\n                    application_list_read_timestamp:%llu\n"
      "                    response_list_read_timestamp:%llu\n                    recommend_list_read_timestamp:%llu\n                    %s",
      FriendNotifyTypeToString(static_cast<unsigned>(friendship_change_type)).c_str(),
      internal::Ull(application_list_read_timestamp), internal::Ull(response_list_read_timestamp),
      internal::Ull(recommend_list_read_timestamp), detail.c_str());
}

}  // namespace im
