/*
 * Walks a message in a fixed order and hands its ID fields to the visitor by reference, so they
 * can be rewritten in place. The message's own fields come first, then its elements: VisitElement
 * picks a helper by element type, and the helpers pass nested records through VisitRecord to the
 * same pair call. Zero or empty IDs are not filtered out, so a visitor must cope with them.
 */
#include "core/engine/util/message_id_fields.h"

#include <map>
#include <utility>

#include "core/model/conversation_change/conversation_system_element.h"
#include "core/model/group_element/group_system_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/notify_element/friend_info_change_element.h"
#include "core/model/notify_element/friendship_change_element.h"
#include "core/model/notify_element/receive_message_option_element.h"

namespace {

using Kind = MessageIDFieldVisitor::PairKind;
using ListKind = MessageIDFieldVisitor::ListKind;

// Works for a type whose |tiny_id| and |user_id| bind to the visitor's non-const references; a
// record with other field names needs its own Pair call.
template <typename Record>
void VisitRecord(Record& record, MessageIDFieldVisitor& visitor) {
  visitor.Pair(record.tiny_id, record.user_id, Kind::kPlain);
}

template <typename Record>
void VisitRecords(std::vector<Record>& records, MessageIDFieldVisitor& visitor) {
  for (Record& record : records) VisitRecord(record, visitor);
}

// The operator's and the targets' IDs are held both bare and inside info records; each copy is
// visited on its own, since converting one does not touch the others.
void VisitGroupTips(im::GroupTipsElement& tips, MessageIDFieldVisitor& visitor) {
  visitor.Pair(tips.operator_tiny_id, tips.operator_user_id, Kind::kPlain);
  VisitRecord(tips.operator_user_info, visitor);
  VisitRecord(tips.operator_member_info, visitor);
  visitor.List(tips.target_tiny_id_list, tips.target_user_id_list, ListKind::kAppend);
  VisitRecords(tips.target_user_info_list, visitor);
  VisitRecords(tips.target_member_info_list, visitor);
  for (im::GroupInfoChangeItem& change : tips.group_info_change_list) {
    // Only an owner change names a user.
    if (change.change_type == 5) visitor.Pair(change.owner_tiny_id, change.owner_user_id, Kind::kPlain);
  }
  VisitRecords(tips.group_member_info_change_list, visitor);
}

void VisitGroupSystem(im::GroupSystemElement& notice, MessageIDFieldVisitor& visitor) {
  visitor.Pair(notice.operator_tiny_id, notice.operator_user_id, Kind::kPlain);
  VisitRecord(notice.operator_user_info, visitor);
  VisitRecord(notice.operator_member_info, visitor);
  // With kMove a converted tiny ID leaves its list, so the two lists are not parallel: of 10001
  // and 10002, if only 10001 converts, 10002 stays beside one new user ID.
  visitor.List(notice.target_tiny_id_list, notice.target_user_id_list, ListKind::kMove);
  VisitRecords(notice.target_member_info_list, visitor);
}

void VisitFriendshipChange(im::FriendshipChangeElement& change, MessageIDFieldVisitor& visitor) {
  visitor.List(change.friend_add_tiny_id_list, change.friend_add_user_id_list, ListKind::kAppend);
  visitor.List(change.friend_del_tiny_id_list, change.friend_del_user_id_list, ListKind::kAppend);
  visitor.List(change.blacklist_add_tiny_id_list, change.blacklist_add_user_id_list, ListKind::kAppend);
  visitor.List(change.blacklist_del_tiny_id_list, change.blacklist_del_user_id_list, ListKind::kAppend);
  // These items name their fields |friend_tiny_id| and |friend_user_id|, so VisitRecords cannot
  // take them.
  for (im::FriendInfoUpdateItem& update : change.friend_update_list) {
    visitor.Pair(update.friend_tiny_id, update.friend_user_id, Kind::kPlain);
  }
  VisitRecords(change.friend_application_add_list, visitor);
  VisitRecords(change.friend_application_del_list, visitor);
}

void VisitProfileChange(im::FriendInfoChangeElement& change, MessageIDFieldVisitor& visitor) {
  visitor.Pair(change.tiny_id, change.user_id, Kind::kPlain);
  VisitRecords(change.user_info_item_list, visitor);
}

// The map keys stay as they are; only the items in the lists change, in place, so the map's order
// holds.
template <typename Key>
void VisitItemLists(std::map<Key, std::vector<im::ConversationItem>>& lists, MessageIDFieldVisitor& visitor) {
  for (auto& [key, items] : lists) VisitRecords(items, visitor);
}

void VisitConversationSystem(im::ConversationSystemElement& system, MessageIDFieldVisitor& visitor) {
  VisitRecords(system.conversation_list, visitor);
  // The items key the map and take part in its order: rebuild it.
  std::map<im::ConversationItem, uint64_t> changes;
  for (auto& [item, bits] : system.conversation_change_map) {
    // A map key is const, so a copy is converted.
    im::ConversationItem converted = item;
    VisitRecord(converted, visitor);
    // Two items that compare equal once converted share one entry, and the later one in the old
    // order wins: bits 1, then 2, leave 2.
    changes[std::move(converted)] = bits;
  }
  // Replaced only after the loop, which still iterates over the old map.
  system.conversation_change_map = std::move(changes);
  VisitItemLists(system.created_group_map, visitor);
  VisitItemLists(system.group_added_conversation_map, visitor);
  VisitItemLists(system.group_deleted_conversation_map, visitor);
}

// The type tag chooses the case and the cast confirms it: an element whose class does not match
// its tag is skipped, as are types with no case.
void VisitElement(im::MessageBaseElement& element, MessageIDFieldVisitor& visitor) {
  switch (element.element_type) {
    case im::kElementTypeGroupTips:
      if (auto* tips = dynamic_cast<im::GroupTipsElement*>(&element)) VisitGroupTips(*tips, visitor);
      break;
    case im::kElementTypeGroupSystem:
      if (auto* notice = dynamic_cast<im::GroupSystemElement*>(&element)) VisitGroupSystem(*notice, visitor);
      break;
    case im::kElementTypeFriendshipChange:
      if (auto* change = dynamic_cast<im::FriendshipChangeElement*>(&element)) VisitFriendshipChange(*change, visitor);
      break;
    case im::kElementTypeFriendInfoChange:
    case im::kElementTypeUserInfoChange:
      if (auto* change = dynamic_cast<im::FriendInfoChangeElement*>(&element)) VisitProfileChange(*change, visitor);
      break;
    case im::kElementTypeConversationSystem:
      if (auto* system = dynamic_cast<im::ConversationSystemElement*>(&element)) {
        VisitConversationSystem(*system, visitor);
      }
      break;
    case im::kElementTypeReceiveMessageOption:
      if (auto* option = dynamic_cast<im::ReceiveMessageOptionElement*>(&element)) {
        // Set elements cannot be changed in place, so the visitor gets both whole sets to insert
        // into and erase from.
        visitor.Set(option->tiny_id_set, option->user_id_set);
      }
      break;
    default:
      break;
  }
}

}  // namespace

void VisitMessageIDFields(im::Message& message, MessageIDFieldVisitor& visitor) {
  visitor.Pair(message.sender_tiny_id, message.sender_user_id, Kind::kPlain);
  visitor.Pair(message.receiver_tiny_id, message.receiver_user_id, Kind::kPlain);
  VisitRecord(message.sender_user_info, visitor);
  VisitRecord(message.sender_group_member_info, visitor);
  visitor.Pair(message.revoker_info.tiny_id, message.revoker_info.user_id, Kind::kRevoker);
  for (im::MessageGroupAtInfo& at : message.group_at_info_list) {
    visitor.Pair(at.tiny_id, at.user_id, Kind::kAtMention);
  }
  for (auto& element : message.message_elements) {
    if (element != nullptr) VisitElement(*element, visitor);
  }
}
