// System notice elements decoded from system contents written from their
// layouts, one sub-type at a time, through the body decoder as the service
// delivers them.
#include <gtest/gtest.h>

#include "core/model/conversation_change/conversation_system_element.h"
#include "core/model/group_element/group_at_element.h"
#include "core/model/group_element/group_system_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/notify_element/clear_unread_message_element.h"
#include "core/model/notify_element/friend_info_change_element.h"
#include "core/model/notify_element/friendship_change_element.h"
#include "core/model/notify_element/receive_message_option_element.h"
#include "tests/message/wire_test_util.h"

namespace {

using namespace wire_test;

// Decodes |content| as the system content of a message of |sub_type|, sent
// by tiny ID 20001 from platform |platform| in group "g".
std::unique_ptr<im::Message> Notice(uint32_t sub_type, const PbWireWriter& content, int32_t platform = 2) {
  // The content travels as field 2 of the body. What lies outside the content, such as the group,
  // the platform and the sender, is set on the message before decoding, because the decoder reads
  // some of it: the group tips take their group ID and platform name from here.
  PbWireWriter body;
  body.Bytes(2, content.bytes());
  auto message = std::make_unique<im::Message>();
  message->message_type = 2;
  message->message_sub_type = sub_type;
  message->group_id = "g";
  message->platform = platform;
  // FriendshipChange relies on this number: an application from the same tiny ID is decoded as one
  // that came in.
  message->sender_tiny_id = 20001;
  PbFieldReader reader;
  reader.ParseFromArray(body.bytes().data(), body.bytes().size());
  NewEncoder()->DecodeMessageBody(&reader, message.get());
  return message;
}

// A copy of the message's only element, which must be of |type|.
template <typename T>
T Only(const std::unique_ptr<im::Message>& message, int32_t type) {
  // The element is returned by value because callers often pass a temporary message, which is gone
  // at the end of the statement. A const reference bound to the returned copy keeps that copy
  // alive for the rest of the test.
  EXPECT_EQ(message->message_elements.size(), 1u);
  // EXPECT_EQ does not stop the function, and ASSERT_EQ cannot be used where a value is returned.
  // Without this exit an empty list would make at(0) throw instead of leaving a plain failure.
  if (message->message_elements.empty()) return T();
  EXPECT_EQ(message->message_elements.at(0)->element_type, type);
  return static_cast<const T&>(*message->message_elements.at(0));
}

// Builds one user profile that the decoder spreads over two results: the user info, with its
// custom numbers and strings, and the member info, with the role, name card and member fields. The
// role is fixed at 400 and the card at "card", so callers choose just the two IDs and the nick
// name.
PbWireWriter Profile(uint64_t tiny_id, const std::string& user_id, const std::string& nick) {
  PbWireWriter number;
  number.Bytes(1, "Tag_N");
  number.Varint(3, 5);
  PbWireWriter text;
  text.Bytes(1, "Tag_S");
  text.Bytes(2, "s");
  PbWireWriter member_field;
  member_field.Bytes(1, "mk");
  member_field.Bytes(2, "mv");
  PbWireWriter p;
  p.Varint(1, tiny_id);
  p.Varint(2, 400);
  p.Bytes(3, nick);
  p.Bytes(4, "face");
  p.Bytes(5, "card");
  // Field 6 is repeated, and the value's own field decides where an entry goes: a number in field
  // 3 lands in custom_info_number, a text in field 2 in custom_info_string.
  p.Message(6, number);
  p.Message(6, text);
  p.Message(7, member_field);
  p.Bytes(8, user_id);
  return p;
}

// Fills one tips content with the kinds of change it can carry and decodes it under both sub-types
// that use this layout. The change items are told apart by position, so the expected type list
// further down is the key to the indexes used after it.
TEST(SystemElementTest, GroupTips) {
  PbWireWriter attribute_value;
  attribute_value.Bytes(1, "ak");
  attribute_value.Bytes(2, "av");
  attribute_value.Varint(3, 9);
  PbWireWriter attribute;
  attribute.Varint(1, 2);
  attribute.Varint(2, 77);
  attribute.Message(5, attribute_value);  // field 4 absent: fetch everything
  PbWireWriter custom;
  custom.Bytes(1, "ck");
  custom.Bytes(2, "cv");
  PbWireWriter changes;  // written in wire order; items come out in the fixed order
  changes.Bytes(1, "name");
  changes.Bytes(2, "intro");
  changes.Bytes(3, "notice");
  changes.Bytes(4, "face");
  // The new owner is the fifth field on the wire but the first item decoded, with change type 5.
  changes.Varint(5, 20009);
  changes.Message(6, custom);
  changes.Message(7, attribute);
  // Fields 8, 9 and 10 become change types 8, 11 and 12. The last two hold receive options, which
  // are translated from the service's numbers to the client's instead of being copied.
  changes.Varint(8, 1);
  changes.Varint(9, 0);
  changes.Varint(10, 5);
  // A second holder of changes with its own numbering: the name is field 1 as before, but the flag
  // in field 6 gives type 8 and the text in field 7 gives type 9. Its items follow those of the
  // first holder.
  PbWireWriter second;
  second.Bytes(1, "name2");
  second.Varint(6, 1);
  second.Bytes(7, "topic custom");
  PbWireWriter member_change;
  member_change.Varint(1, 20003);
  member_change.Varint(2, 60);
  PbWireWriter online;
  online.Varint(1, 12);
  online.Varint(2, 30);
  PbWireWriter counter_value;
  counter_value.Bytes(1, "likes");
  // A counter can go down, so a negative value has to survive the trip through the wire as a
  // signed number.
  counter_value.Int32(2, -3);
  PbWireWriter counter;
  counter.Varint(1, 5);  // unknown operation: 0
  counter.Message(2, counter_value);
  counter.Varint(3, 44);
  PbWireWriter content;
  content.Varint(1, 6);
  content.Varint(2, 20001);
  // Two targets are named by tiny ID but just one of them, 20003, gets a profile below. The ID
  // list and the profile lists may therefore differ in length, and an index into one must not be
  // used on the other.
  content.Varint(3, 20003);
  content.Varint(3, 20004);
  content.Message(4, changes);
  content.Message(5, member_change);
  content.Message(6, Profile(20001, "op", "Op"));
  content.Message(7, Profile(20003, "t3", "T3"));
  content.Varint(8, 40);
  content.Message(10, online);
  content.Message(11, second);
  content.Message(13, counter);

  // Sub-types 20 and 56 share this decoder and must give the same element.
  for (uint32_t sub_type : {20u, 56u}) {
    // Platform 7 has no name of its own here and is expected as "Other".
    auto message = Notice(sub_type, content, 7);
    const auto& e = Only<im::GroupTipsElement>(message, im::kElementTypeGroupTips);
    EXPECT_EQ(e.group_tips_type, 6);
    EXPECT_EQ(e.group_id, "g");
    EXPECT_EQ(e.operator_platform, "Other");
    EXPECT_EQ(e.operator_tiny_id, 20001u);
    EXPECT_EQ(e.target_tiny_id_list, (std::vector<uint64_t>{20003, 20004}));
    EXPECT_TRUE(e.target_user_id_list.empty());  // filled by the tiny-ID conversion
    std::vector<int32_t> types;
    for (const auto& item : e.group_info_change_list) types.push_back(item.change_type);
    // The first ten items come from field 4 and the last three from field 11. Types 1 and 8
    // therefore appear twice, and a lookup by type alone would not tell the two sources apart.
    EXPECT_EQ(types, (std::vector<int32_t>{5, 1, 4, 2, 3, 8, 11, 12, 7, 6, 1, 9, 8}));
    EXPECT_EQ(e.group_info_change_list[0].owner_tiny_id, 20009u);
    EXPECT_EQ(e.group_info_change_list[1].value, "name");
    EXPECT_EQ(e.group_info_change_list[6].int_value, 1u);  // server 0: option 1
    EXPECT_EQ(e.group_info_change_list[7].int_value, 0u);  // server 5: unknown
    const im::GroupInfoChangeItem& attr = e.group_info_change_list[8];
    EXPECT_EQ(attr.attribute_change_type, 2);
    EXPECT_EQ(attr.attribute_sequence, 77u);
    EXPECT_TRUE(attr.force_fetch_all_attributes);
    EXPECT_EQ(attr.attributes.at("ak").sequence, 9);
    EXPECT_EQ(e.group_info_change_list[9].key, "ck");
    EXPECT_EQ(e.group_info_change_list[11].value, "topic custom");
    // Type 8 from the second holder: its field 6 was written as 1.
    EXPECT_EQ(e.group_info_change_list[12].int_value, 1u);
    ASSERT_EQ(e.group_member_info_change_list.size(), 1u);
    // The member's 60 is the second field of the change, next to the tiny ID.
    EXPECT_EQ(e.group_member_info_change_list[0].shutup_time, 60u);
    EXPECT_EQ(e.operator_user_info.user_id, "op");
    EXPECT_EQ(e.operator_user_info.custom_info_number.at("Tag_N"), 5u);
    EXPECT_EQ(e.operator_user_info.custom_info_string.at("Tag_S"), "s");
    EXPECT_EQ(e.operator_member_info.role, 400u);
    EXPECT_EQ(e.operator_member_info.name_card, "card");
    EXPECT_EQ(e.operator_member_info.custom_info.at("mk"), "mv");
    ASSERT_EQ(e.target_user_info_list.size(), 1u);
    // The nick name is also copied into the member info, beside the role and the card.
    EXPECT_EQ(e.target_member_info_list[0].nick_name, "T3");
    EXPECT_EQ(e.member_count, 40u);
    EXPECT_TRUE(e.has_online_member_count_info);
    EXPECT_EQ(e.online_member_count_info.online_member_count, 12u);
    ASSERT_EQ(e.group_counter_change_info_list.size(), 1u);
    EXPECT_EQ(e.group_counter_change_info_list[0].change_operation, 0);
    EXPECT_EQ(e.group_counter_change_info_list[0].counters.at("likes"), -3);
    EXPECT_EQ(e.group_counter_change_info_list[0].sequence, 44u);
  }
}

// Covers the system notice layout, whose field numbers differ from the tips: the operator's
// profile is field 7 here, and the targets are fields 16 and 17.
TEST(SystemElementTest, GroupSystemNotice) {
  // The receipt names its message by parts. Sender 20001 in field 2, time 1700000000 in field 4
  // and random 99 in field 5 are joined with dashes into the message ID, while the sequence 17
  // stays a number of its own.
  PbWireWriter receipt;
  receipt.Bytes(1, "g");
  receipt.Varint(2, 20001);
  receipt.Varint(3, 17);
  receipt.Varint(4, 1700000000);
  receipt.Varint(5, 99);
  receipt.Varint(6, 3);
  receipt.Varint(7, 4);
  PbWireWriter content;
  content.Varint(1, 23);
  content.Varint(2, 20001);
  content.Bytes(5, "why");
  content.Bytes(6, "custom");
  content.Message(7, Profile(20001, "op", "Op"));
  content.Varint(9, 600);
  content.Message(10, receipt);
  content.Bytes(12, "topic1");
  content.Bytes(12, "topic2");
  // The service counts receive options from 0 and the client from 1, so 2 on the wire is expected
  // as 3 in the element.
  content.Varint(14, 2);
  content.Varint(16, 20005);
  content.Varint(16, 20006);
  content.Message(17, Profile(20005, "i5", "I5"));
  // Platform 13 is one of those with a name, unlike the 7 used for the tips.
  auto message = Notice(23, content, 13);
  const auto& e = Only<im::GroupSystemElement>(message, im::kElementTypeGroupSystem);
  EXPECT_EQ(e.group_system_type, 23);
  EXPECT_EQ(e.group_id, "g");
  EXPECT_EQ(e.operator_platform, "iPAD");
  EXPECT_EQ(e.operate_reason, "why");
  EXPECT_EQ(e.custom_info, "custom");
  EXPECT_EQ(e.operator_user_info.user_id, "op");
  EXPECT_EQ(e.shutup_time, 600u);
  ASSERT_EQ(e.group_message_read_receipt_list.size(), 1u);
  EXPECT_EQ(e.group_message_read_receipt_list[0].message_id, "20001-1700000000-99");
  EXPECT_EQ(e.group_message_read_receipt_list[0].message_sequence, 17u);
  EXPECT_EQ(e.group_message_read_receipt_list[0].unread_count, 4u);
  EXPECT_EQ(e.topic_id_list, (std::vector<std::string>{"topic1", "topic2"}));
  EXPECT_EQ(e.group_message_recv_option, 3);
  EXPECT_EQ(e.target_tiny_id_list, (std::vector<uint64_t>{20005, 20006}));
  ASSERT_EQ(e.target_member_info_list.size(), 1u);
  EXPECT_EQ(e.target_member_info_list[0].user_id, "i5");
}

// Goes through three small notices that each have their own layout. None of them takes the group
// from the message: the "g" that Notice sets must not show up in the mention or in the cleared
// groups.
TEST(SystemElementTest, MentionReceiveOptionsAndClearUnread) {
  PbWireWriter mention;
  mention.Bytes(1, "from field 1");
  mention.Varint(2, 15);
  mention.Varint(3, 20002);
  // Field 4 is repeated, one entry for each kind of mention, and the order on the wire is kept in
  // the list.
  mention.Varint(4, 1);
  mention.Varint(4, 2);
  const auto& at = Only<im::GroupAtElement>(Notice(97, mention), im::kElementTypeGroupAt);
  EXPECT_EQ(at.group_id, "from field 1");
  EXPECT_EQ(at.at_message_sequence, 15u);
  EXPECT_EQ(at.at_from_tiny_id, 20002u);
  EXPECT_EQ(at.at_type_list, (std::vector<int32_t>{1, 2}));
  // The writer appends, so the content now holds both group IDs. Field 5 wins over field 1 when it
  // is present.
  mention.Bytes(5, "from field 5");
  EXPECT_EQ(Only<im::GroupAtElement>(Notice(97, mention), im::kElementTypeGroupAt).group_id, "from field 5");

  PbWireWriter option;
  option.Varint(1, 20002);
  option.Varint(1, 20003);
  // The option for single peers is shifted by one like that of groups: 1 on the wire becomes 2.
  option.Varint(2, 1);
  const auto& peers = Only<im::ReceiveMessageOptionElement>(Notice(98, option), im::kElementTypeReceiveMessageOption);
  EXPECT_EQ(peers.receive_option, 2);
  EXPECT_EQ(peers.tiny_id_set, (std::set<uint64_t>{20002, 20003}));

  // The setting for the whole account has a layout of its own, with a start, an end, a repeat flag
  // and the option in field 4. It shares the element class with the peer form and is told apart by
  // the element type.
  PbWireWriter global;
  global.Varint(1, 100);
  global.Varint(2, 200);
  global.Varint(3, 1);
  global.Varint(4, 2);
  const auto& all =
      Only<im::ReceiveMessageOptionElement>(Notice(105, global), im::kElementTypeGlobalReceiveMessageOption);
  EXPECT_EQ(all.start_time, 100u);
  EXPECT_EQ(all.end_time, 200u);
  EXPECT_TRUE(all.is_repeated);
  EXPECT_EQ(all.receive_option, 3);

  PbWireWriter group;
  group.Bytes(1, "g2");
  group.Varint(2, 88);
  PbWireWriter clear;
  // Field 1 with the value 1 asks for the one-to-one chats to be cleared. Each group comes as an
  // entry in field 2 with the sequence up to which it is read.
  clear.Varint(1, 1);
  clear.Message(2, group);
  const auto& cleared = Only<im::ClearUnreadMessageElement>(Notice(99, clear), im::kElementTypeClearUnreadMessage);
  EXPECT_TRUE(cleared.clear_c2c_unread_message);
  EXPECT_TRUE(cleared.clear_group_unread_message);
  EXPECT_EQ(cleared.group_latest_sequence_map.at("g2"), 88u);
  PbWireWriter c2c_only;
  // With 2 in field 1 and no group entry both flags stay false, yet the element is still made, so
  // a reader has to look at the flags and not just at the element's presence.
  c2c_only.Varint(1, 2);
  const auto& none = Only<im::ClearUnreadMessageElement>(Notice(99, c2c_only), im::kElementTypeClearUnreadMessage);
  EXPECT_FALSE(none.clear_c2c_unread_message);
  EXPECT_FALSE(none.clear_group_unread_message);
}

// Writes the parts of a friendship notice into one content and checks that each lands in its own
// list. The tiny IDs differ from field to field, so a list filled from the wrong field shows up at
// once.
TEST(SystemElementTest, FriendshipChange) {
  // Builds the holder that the plain ID lists share: field 1 repeated, one tiny ID each.
  auto ids = [](std::initializer_list<uint64_t> values) {
    PbWireWriter holder;
    for (uint64_t v : values) holder.Varint(1, v);
    return holder;
  };
  PbWireWriter in_application;
  in_application.Varint(1, 20001);  // the message's sender: come in
  in_application.Bytes(2, "A");
  in_application.Bytes(3, "search");
  in_application.Bytes(4, "hi");
  in_application.Varint(5, 123);
  PbWireWriter out_application;
  // 20008 is not the sender of the notice, so this application is one that went out and gets type
  // 2.
  out_application.Varint(1, 20008);
  PbWireWriter applications;
  applications.Message(1, in_application);
  applications.Message(1, out_application);
  PbWireWriter text_item;
  // The field that carries the value decides the item's value type: field 3 is a text and gives 2,
  // field 2 a number and gives 1, field 4 a list and gives 3. An item with a tag and no value
  // gives 0 and is still kept.
  text_item.Bytes(1, "Tag_Nick");
  text_item.Bytes(3, "N");
  PbWireWriter number_item;
  number_item.Bytes(1, "Tag_Age");
  number_item.Varint(2, 30);
  PbWireWriter list_item;
  list_item.Bytes(1, "Tag_Groups");
  list_item.Bytes(4, "a");
  list_item.Bytes(4, "b");
  PbWireWriter empty_item;
  empty_item.Bytes(1, "Tag_None");
  PbWireWriter update;
  // The user is written once for the whole update, and the decoder copies it to the items,
  // including the one without a value.
  update.Varint(1, 20002);
  update.Message(2, text_item);
  update.Message(2, number_item);
  update.Message(2, list_item);
  update.Message(2, empty_item);
  PbWireWriter updates;
  updates.Message(1, update);
  PbWireWriter group_name;
  group_name.Bytes(1, "work");
  PbWireWriter groups;
  groups.Message(1, group_name);
  PbWireWriter content;
  // 2^32 + 3 is 4294967299, whose low 32 bits are 3.
  content.Varint(1, (1ull << 32) + 3);  // cut to 32 bits
  content.Message(2, ids({20002, 20003}));
  content.Message(3, ids({20004}));
  content.Message(4, applications);
  content.Message(5, ids({20006}));
  content.Message(6, ids({20007}));
  content.Message(7, ids({20009}));
  content.Message(9, updates);
  // One holder serves both fields: 16 lists the friend groups that were added, 17 those that were
  // deleted.
  content.Message(16, groups);
  content.Message(17, groups);
  const auto& e = Only<im::FriendshipChangeElement>(Notice(32, content), im::kElementTypeFriendshipChange);
  EXPECT_EQ(e.friendship_change_type, 3);
  EXPECT_EQ(e.friend_add_tiny_id_list, (std::vector<uint64_t>{20002, 20003}));
  EXPECT_EQ(e.friend_del_tiny_id_list, std::vector<uint64_t>{20004});
  ASSERT_EQ(e.friend_application_add_list.size(), 2u);
  EXPECT_EQ(e.friend_application_add_list[0].type, 1);
  EXPECT_EQ(e.friend_application_add_list[0].add_wording, "hi");
  EXPECT_EQ(e.friend_application_add_list[0].add_time, 123u);
  EXPECT_EQ(e.friend_application_add_list[1].type, 2);
  ASSERT_EQ(e.friend_application_del_list.size(), 1u);
  EXPECT_EQ(e.friend_application_del_list[0].tiny_id, 20006u);
  EXPECT_EQ(e.blacklist_add_tiny_id_list, std::vector<uint64_t>{20007});
  EXPECT_EQ(e.blacklist_del_tiny_id_list, std::vector<uint64_t>{20009});
  ASSERT_EQ(e.friend_update_list.size(), 1u);
  const auto& items = e.friend_update_list[0].user_info_item_list;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].value_type, 2u);
  EXPECT_EQ(items[0].string_value, "N");
  EXPECT_EQ(items[1].value_type, 1u);
  EXPECT_EQ(items[1].number_value, 30u);
  EXPECT_EQ(items[2].value_type, 3u);
  EXPECT_EQ(items[2].string_list_value, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(items[3].value_type, 0u);
  EXPECT_EQ(items[3].tiny_id, 20002u);
  EXPECT_EQ(e.friend_group_add_list, std::vector<std::string>{"work"});
  EXPECT_EQ(e.friend_group_del_list, std::vector<std::string>{"work"});
}

TEST(SystemElementTest, ProfileChanges) {
  PbWireWriter item;
  item.Bytes(1, "Tag_Nick");
  item.Bytes(3, "New");
  // Field 1 is the kind of change and must be 1 for an element to come out; field 2 is the user
  // and must not be 0. The profile item is the same in each case, so a missing element can only be
  // due to those two.
  auto content = [&](uint64_t kind, uint64_t tiny_id) {
    PbWireWriter c;
    c.Varint(1, kind);
    c.Varint(2, tiny_id);
    c.Message(3, item);
    return c;
  };
  const auto& own = Only<im::FriendInfoChangeElement>(Notice(33, content(1, 20002)), im::kElementTypeFriendInfoChange);
  EXPECT_EQ(own.tiny_id, 20002u);
  ASSERT_EQ(own.user_info_item_list.size(), 1u);
  EXPECT_EQ(own.user_info_item_list[0].string_value, "New");
  // Only's own checks are the test here: the layout is that of sub-type 33, but the element must
  // carry the user-info type.
  Only<im::FriendInfoChangeElement>(Notice(113, content(1, 20002)), im::kElementTypeUserInfoChange);
  // Not a profile change, or no user: no element at all.
  EXPECT_TRUE(Notice(33, content(2, 20002))->message_elements.empty());
  EXPECT_TRUE(Notice(113, content(1, 0))->message_elements.empty());
  // Sub-types without a decoder yield nothing.
  for (uint32_t sub_type : {100u, 104u, 6u}) EXPECT_TRUE(Notice(sub_type, content(1, 20002))->message_elements.empty());
}

// Describes one conversation. Type 1 names a user by tiny ID and type 2 a group by its ID, so
// callers leave the other value at 0 or empty.
PbWireWriter SystemItem(uint64_t type, uint64_t tiny_id, const std::string& group_id) {
  PbWireWriter item;
  item.Varint(1, type);
  item.Varint(2, tiny_id);
  item.Bytes(3, group_id);
  return item;
}

PbWireWriter FriendGroupEntry(const std::string& name, uint64_t id) {
  PbWireWriter group;
  group.Bytes(1, name);
  group.Varint(2, id);
  return group;
}

// The number in field 1 is the kind of notice and decides which other field is read. Each part
// below writes one kind and looks at the member of the element which that kind fills.
TEST(SystemElementTest, ConversationNotices) {
  using Element = im::ConversationSystemElement;
  // The field is passed apart from the kind so that a test can also put a holder where that kind
  // does not look.
  auto notice = [](uint64_t kind, uint32_t field, const PbWireWriter& holder) {
    PbWireWriter content;
    content.Varint(1, kind);
    content.Message(field, holder);
    return Notice(55, content);
  };
  PbWireWriter items;
  items.Message(1, SystemItem(1, 20002, ""));
  items.Message(1, SystemItem(2, 0, "g9"));
  for (uint64_t kind : {1u, 2u, 3u}) {
    // Kind 1 has its items in field 2, while kinds 2 and 3 share field 3.
    const auto& e = Only<Element>(notice(kind, kind == 1 ? 2 : 3, items), im::kElementTypeConversationSystem);
    EXPECT_EQ(e.type, static_cast<int32_t>(kind));
    ASSERT_EQ(e.conversation_list.size(), 2u);
    EXPECT_EQ(e.conversation_list[1].group_id, "g9");
  }
  // Kind 1 without items, or its items under another field: nothing.
  EXPECT_TRUE(notice(1, 3, items)->message_elements.empty());

  PbWireWriter mark;
  mark.Message(1, SystemItem(1, 20002, ""));
  // Field 2 ends up as the value in the change map. The mark in field 3 and the custom data in
  // field 4 become parts of the key, so conversations are grouped under what was changed.
  mark.Varint(2, 3);
  mark.Varint(3, 0x10);
  mark.Bytes(4, "cd");
  PbWireWriter marks;
  marks.Message(1, mark);
  const auto& marked = Only<Element>(notice(4, 4, marks), im::kElementTypeConversationSystem);
  ASSERT_EQ(marked.conversation_change_map.size(), 1u);
  EXPECT_EQ(marked.conversation_change_map.begin()->first.mark, 0x10u);
  EXPECT_EQ(marked.conversation_change_map.begin()->first.custom_data, "cd");
  EXPECT_EQ(marked.conversation_change_map.begin()->second, 3u);

  PbWireWriter created_entry;
  created_entry.Message(1, FriendGroupEntry("friends", 7));
  // A created group comes with the conversations put into it. The group is the map's key and those
  // conversations are its value.
  created_entry.Message(2, SystemItem(1, 20002, ""));
  PbWireWriter created;
  created.Message(1, created_entry);
  const auto& made = Only<Element>(notice(5, 5, created), im::kElementTypeConversationSystem);
  ASSERT_EQ(made.created_group_map.size(), 1u);
  EXPECT_EQ(made.created_group_map.begin()->first.group_name, "friends");
  EXPECT_EQ(made.created_group_map.begin()->second.size(), 1u);
  // Kind 5 with an empty field 5: an element with an empty map.
  const auto& empty = Only<Element>(notice(5, 5, PbWireWriter()), im::kElementTypeConversationSystem);
  EXPECT_TRUE(empty.created_group_map.empty());

  PbWireWriter deleted;
  deleted.Message(1, FriendGroupEntry("a", 1));
  deleted.Message(1, FriendGroupEntry("b", 2));
  EXPECT_EQ(Only<Element>(notice(6, 6, deleted), im::kElementTypeConversationSystem).deleted_group_list.size(), 2u);

  PbWireWriter rename;
  // Kind 7 covers two changes to a friend group, told apart by this number: 1 is a new name, 2 a
  // change of its conversations.
  rename.Varint(1, 1);
  rename.Bytes(2, "new");
  rename.Bytes(3, "old");
  rename.Varint(4, 7);
  PbWireWriter renamed;
  renamed.Varint(1, 1);
  renamed.Message(2, rename);
  const auto& r = Only<Element>(notice(7, 7, renamed), im::kElementTypeConversationSystem);
  // The map is keyed by the old name, so the entry found under "old" holds the new one.
  EXPECT_EQ(r.group_name_change_map.at("old").group_name, "new");

  PbWireWriter added;
  added.Message(1, SystemItem(1, 20002, ""));
  // Field 2 gives the direction: 1 puts the conversation into the group, 2 takes it out. One
  // membership change can carry both, and the decoder splits them into two maps.
  added.Varint(2, 1);
  PbWireWriter removed;
  removed.Message(1, SystemItem(1, 20003, ""));
  removed.Varint(2, 2);
  PbWireWriter membership;
  membership.Varint(1, 2);
  membership.Bytes(3, "friends");
  membership.Varint(4, 7);
  membership.Message(5, added);
  membership.Message(5, removed);
  PbWireWriter moved;
  moved.Varint(1, 1);
  moved.Message(2, membership);
  const auto& m = Only<Element>(notice(7, 7, moved), im::kElementTypeConversationSystem);
  EXPECT_EQ(m.group_added_conversation_map.begin()->second[0].tiny_id, 20002u);
  EXPECT_EQ(m.group_deleted_conversation_map.begin()->second[0].tiny_id, 20003u);

  PbWireWriter order;
  order.Bytes(1, "order data");
  EXPECT_EQ(Only<Element>(notice(8, 8, order), im::kElementTypeConversationSystem).content, "order data");
  // The holder is one that kind 8 accepts, so it is the unknown kind 9 that leaves the message
  // without an element.
  EXPECT_TRUE(notice(9, 8, order)->message_elements.empty());
}

}  // namespace
