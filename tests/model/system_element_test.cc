/*
 * Checks the kind numbers, the deep copy and the exact text of message elements and of the
 * conversation records shown in notices. EveryKind builds one list that the first two tests walk
 * by position, so its order, the table of expected numbers and the fixed slots 16 and 18 have to
 * change together. The text tests fill a local object step by step and call ToString() after
 * changing the field that selects the kind, so values set earlier stay in the object. Newlines,
 * indentation and trailing spaces are part of the expected strings.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/conversation_change/conversation_group.h"
#include "core/model/conversation_change/conversation_item.h"
#include "core/model/conversation_change/conversation_system_element.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/group_element/group_at_element.h"
#include "core/model/group_element/group_system_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/media_element/file_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/sound_element.h"
#include "core/model/media_element/video_element.h"
#include "core/model/message/message.h"
#include "core/model/notify_element/clear_unread_message_element.h"
#include "core/model/notify_element/friend_info_change_element.h"
#include "core/model/notify_element/friendship_change_element.h"
#include "core/model/notify_element/receive_message_option_element.h"

namespace im {
namespace {

// Every element kind, with the kinds the decoder sets (22, 23, 24) set here.
std::vector<std::unique_ptr<MessageBaseElement>> EveryKind() {
  // Position carries meaning: DefaultKinds pairs slot i with expected[i], and
  // MessageCloneCopiesEveryKind casts slots 16 and 18 to fixed classes. A kind inserted further up
  // shifts both.
  std::vector<std::unique_ptr<MessageBaseElement>> elements;
  elements.push_back(std::make_unique<TextElement>());
  elements.push_back(std::make_unique<CustomElement>());
  elements.push_back(std::make_unique<ImageElement>());
  elements.push_back(std::make_unique<SoundElement>());
  elements.push_back(std::make_unique<VideoElement>());
  elements.push_back(std::make_unique<FileElement>());
  elements.push_back(std::make_unique<LocationElement>());
  elements.push_back(std::make_unique<FaceElement>());
  elements.push_back(std::make_unique<GroupTipsElement>());
  elements.push_back(std::make_unique<RelayElement>());
  elements.push_back(std::make_unique<GroupSystemElement>());
  elements.push_back(std::make_unique<FriendshipChangeElement>());
  elements.push_back(std::make_unique<FriendInfoChangeElement>());
  elements.push_back(std::make_unique<ConversationSystemElement>());
  elements.push_back(std::make_unique<GroupAtElement>());
  elements.push_back(std::make_unique<ReceiveMessageOptionElement>());
  auto clear = std::make_unique<ClearUnreadMessageElement>();
  clear->element_type = kElementTypeClearUnreadMessage;
  clear->group_latest_sequence_map["g"] = 5;
  elements.push_back(std::move(clear));
  auto global = std::make_unique<ReceiveMessageOptionElement>();
  // Slot 15 holds the same class with its default kind 21, so the class alone does not tell the
  // two options apart; element_type does.
  global->element_type = kElementTypeGlobalReceiveMessageOption;
  global->start_time = 100;
  elements.push_back(std::move(global));
  auto self = std::make_unique<FriendInfoChangeElement>();
  self->element_type = kElementTypeUserInfoChange;
  self->user_id = "me";
  elements.push_back(std::move(self));
  return elements;
}

TEST(SystemElementTest, DefaultKinds) {
  const int32_t expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  auto elements = EveryKind();
  // This has to stop the test on a mismatch, because the loop below runs to elements.size() and
  // would read past the end of expected if a kind were added to EveryKind alone.
  ASSERT_EQ(elements.size(), std::size(expected));
  for (size_t i = 0; i < elements.size(); ++i) EXPECT_EQ(elements[i]->element_type, expected[i]);
  EXPECT_EQ(ClearUnreadMessageElement().element_type, 0);
  EXPECT_EQ(FriendshipChangeElement().friendship_change_type, 0);
  EXPECT_EQ(ReceiveMessageOptionElement().receive_option, 1);
}

TEST(SystemElementTest, MessageCloneCopiesEveryKind) {
  Message source;
  source.message_elements = EveryKind();
  std::unique_ptr<Message> copy = source.Clone();
  ASSERT_EQ(copy->message_elements.size(), source.message_elements.size());
  for (size_t i = 0; i < source.message_elements.size(); ++i) {
    const MessageBaseElement& original = *source.message_elements[i];
    const MessageBaseElement& cloned = *copy->message_elements[i];
    EXPECT_NE(&original, &cloned);
    EXPECT_EQ(cloned.element_type, original.element_type);
    // The text stands in for a comparison field by field and goes through the base reference, so a
    // copy that lost its concrete class would print differently. Fields that ToString() leaves out
    // are not covered.
    EXPECT_EQ(cloned.ToString(), original.ToString()) << original.element_type;
  }
  auto* clear = static_cast<ClearUnreadMessageElement*>(copy->message_elements[16].get());
  clear->group_latest_sequence_map["g"] = 6;
  // The copy now holds 6 under the same key; 5 here shows that the map was copied along with the
  // element and is not shared.
  EXPECT_EQ(static_cast<ClearUnreadMessageElement*>(source.message_elements[16].get())
                ->group_latest_sequence_map["g"],
            5u);
  EXPECT_EQ(static_cast<FriendInfoChangeElement*>(copy->message_elements[18].get())->user_id, "me");
}

TEST(SystemElementTest, GroupTipsTexts) {
  GroupTipsElement tips;
  EXPECT_EQ(tips.ToString(),
            "[group_tips] group_tips_type::none\n             group_id:|group_type:\n"
            "             operator_user_id:|target_user_id_list:");

  // Kind 6 adds the group_info_change_list section even though the list is still empty, and the
  // target ids are each followed by a space, the last one included.
  tips.group_tips_type = 6;
  tips.group_id = "g";
  tips.operator_user_id = "op";
  tips.target_user_id_list = {"a", "b"};
  EXPECT_EQ(tips.ToString(),
            "[group_tips] group_tips_type::group info changed\n             group_id:g|group_type:\n"
            "             operator_user_id:op|target_user_id_list:a b \n"
            "             group_info_change_list:");
  GroupInfoChangeItem name;
  name.change_type = 1;
  name.value = "N";
  tips.group_info_change_list.push_back(name);
  // The online count line depends on this flag: the text above, with the same kind and no flag,
  // had none. The 60 expected for expired_time is not set here, so it is the default of the
  // struct.
  tips.has_online_member_count_info = true;
  tips.online_member_count_info.online_member_count = 3;
  std::string text = tips.ToString();
  // Compares the tail from the section mark onward, since the head was checked above. Were the
  // mark missing, find() would give npos and substr() would throw, so a lost section cannot pass.
  EXPECT_EQ(text.substr(text.find("\n             group_info_change_list:")),
            "\n             group_info_change_list:<name:N>\n"
            "             online_member_count:3|expired_time:60");

  // A counter change replaces the whole extra text, online count included.
  tips.group_tips_type = 12;
  GroupCounterChangeInfo counters;
  counters.change_operation = 3;
  counters.counters["c"] = 1;
  tips.group_counter_change_info_list.push_back(counters);
  text = tips.ToString();
  EXPECT_EQ(text.substr(text.find("target_user_id_list:")),
            "target_user_id_list:a b \n             group_counter_change_info_list:<create(0):<c:1,>>");
}

TEST(SystemElementTest, GroupSystemAndMentionTexts) {
  GroupSystemElement notice;
  notice.group_system_type = 255;
  notice.group_id = "g";
  EXPECT_EQ(notice.ToString(),
            "[group_system] group_system_type:custom info\n               group_id:g\n"
            "               operate_reason:|custom_info:\n               operator_user_id:\n"
            "               operator_platform:");
  // Kind 19 appends the receipts in list order, one pair of angle brackets around each. The
  // expectation calls the receipts' own ToString(), so it checks the joining and not their layout.
  notice.group_system_type = 19;
  GroupMessageReceiptInfo a;
  a.group_id = "g";
  a.message_sequence = 1;
  GroupMessageReceiptInfo b = a;
  b.message_sequence = 2;
  notice.group_message_read_receipt_list = {a, b};
  std::string text = notice.ToString();
  EXPECT_EQ(text.substr(text.find("\n               group_message_read_receipt:")),
            "\n               group_message_read_receipt:<" + a.ToString() + "><" + b.ToString() + ">");
  notice.group_system_type = 20;
  notice.group_message_recv_option = 3;
  text = notice.ToString();
  EXPECT_EQ(text.substr(text.rfind('\n')),
            "\n               group_message_recv_option:receive without offline push");
  // An unknown notice kind is named by its number, as every other numbered
  // text of the group notices is.
  notice.group_system_type = 24;
  // rfind() with position 0 can match only at the very start, which makes this a prefix test. The
  // newline in the pattern keeps a longer number such as 240 from passing.
  EXPECT_EQ(notice.ToString().rfind("[group_system] group_system_type:24\n", 0), 0u);

  GroupAtElement at;
  at.group_id = "g";
  at.at_from_tiny_id = 10001;
  at.at_message_sequence = 9;
  at.at_type_list = {1, 2};
  EXPECT_EQ(at.ToString(),
            "[group_at] group_id:g\n           at_from_tiny_id:10001\n           at_message_sequence:9\n"
            "           at_type:at me at all ");
}

TEST(SystemElementTest, FriendshipTexts) {
  FriendshipChangeElement change;
  change.friendship_change_type = 7;
  const std::string head =
      "[friendship_change] friendship_change_type:read application for friend list\n"
      "                    application_list_read_timestamp:0\n"
      "                    response_list_read_timestamp:0\n"
      "                    recommend_list_read_timestamp:0\n                    ";
  EXPECT_EQ(change.ToString(), head);

  struct Case {
    int32_t kind;
    const char* detail;
  } cases[] = {
      {1, "friend_add_user_id_list:a b "},
      {17, "friend_group_del_list:x "},
      {3, "friend_application_add_list:<user_id:a|application_type:come in>"},
      {8, "friend_update_list:<friend_user_id:f|user_info_item_list:<Tag_SNS_IM_Remark:r>>"},
      {0, ""},
  };
  // The lists for four kinds are filled before the loop and stay filled, so a case also fails when
  // a list of another kind is printed last, and kind 0 has to print no detail at all.
  change.friend_add_user_id_list = {"a", "b"};
  change.friend_group_del_list = {"x"};
  FriendApplication application;
  application.user_id = "a";
  application.type = 1;
  change.friend_application_add_list = {application};
  FriendInfoUpdateItem update;
  update.friend_user_id = "f";
  UserInfoItem remark;
  remark.tag = "Tag_SNS_IM_Remark";
  remark.value_type = 2;
  remark.string_value = "r";
  update.user_info_item_list = {remark};
  change.friend_update_list = {update};
  for (const Case& c : cases) {
    change.friendship_change_type = c.kind;
    std::string text = change.ToString();
    // Cuts the text behind the last run of 20 spaces, which is the indentation that ends the head.
    // For kind 1 this leaves friend_add_user_id_list:a b with its trailing space.
    EXPECT_EQ(text.substr(text.rfind("                    ") + 20), c.detail) << c.kind;
  }

  FriendInfoChangeElement info;
  info.user_id = "f";
  info.user_info_item_list = {remark};
  EXPECT_EQ(info.ToString(),
            "[friendinfo_change] friend_user_id:f\n                    user_info_item_list:<Tag_SNS_IM_Remark:r>");
  // The same class prints under another heading once the kind is 24: friend_user_id becomes
  // user_id, and the indentation shrinks from 20 to 18 spaces, the width of the heading plus one
  // space.
  info.element_type = kElementTypeUserInfoChange;
  EXPECT_EQ(info.ToString(),
            "[userinfo_change] user_id:f\n                  user_info_item_list:<Tag_SNS_IM_Remark:r>");
}

TEST(SystemElementTest, ConversationNoticeKeysAndTexts) {
  ConversationItem group;
  group.conversation_type = 2;
  group.group_id = "g";
  group.user_id = "ignored";
  EXPECT_EQ(group.ToString(), "conversation_type:group|group_id:g");
  ConversationItem c2c;
  c2c.conversation_type = 1;
  c2c.user_id = "b";
  c2c.tiny_id = 5;
  EXPECT_EQ(c2c.ToString(), "conversation_type:c2c|user_id:b, tiny_id:5");
  ConversationItem c2c_a = c2c;
  c2c_a.user_id = "a";
  // Both items have type 1, so user_id decides the order. Checking the reverse as well rules out a
  // comparison that is true both ways, which would break the items as keys of a sorted container.
  EXPECT_TRUE(c2c_a < c2c);
  EXPECT_FALSE(c2c < c2c_a);
  EXPECT_TRUE(c2c < group);  // type 1 before 2

  ConversationGroup first;
  first.group_id = 3;
  first.group_name = "one";
  // Same group_id, other name: std::map treats keys as equal when neither is less than the other,
  // so one entry here shows that the name takes no part in the order. The map keeps the key
  // inserted first, so its name stays one.
  ConversationGroup renamed = first;
  renamed.group_name = "two";
  std::map<ConversationGroup, std::vector<ConversationItem>> created;
  created[first].push_back(c2c);
  created[renamed].push_back(group);
  EXPECT_EQ(created.size(), 1u);
  EXPECT_EQ(created.begin()->second.size(), 2u);

  ConversationSystemElement notice;
  notice.type = 2;
  notice.conversation_list = {c2c, group};
  EXPECT_EQ(notice.ToString(),
            "[converstaion_system] type:place head, conversation_list_description:<" + c2c.ToString() +
                "><" + group.ToString() + ">");
  notice.type = 8;
  notice.conversation_list.clear();
  EXPECT_EQ(notice.ToString(), "[converstaion_system] type:unknown, conversation_list_description:");
}

TEST(SystemElementTest, OptionAndClearUnreadTexts) {
  ReceiveMessageOptionElement global;
  global.element_type = kElementTypeGlobalReceiveMessageOption;
  global.receive_option = 2;
  global.start_time = 79200;
  global.end_time = 28800;
  global.is_repeated = true;
  EXPECT_EQ(global.ToString(),
            "[message_receive] tinyid_description:\n                  userid_description:\n"
            "                  receive_option:not receive\n                  start_time:79200\n"
            "                  end_time:28800\n                  is_repeated:1\n");
  ReceiveMessageOptionElement some;
  // Inserted as 20, 10 and b, a, but expected in ascending order, so the text does not depend on
  // the order of insertion.
  some.tiny_id_set = {20, 10};
  some.user_id_set = {"b", "a"};
  EXPECT_EQ(some.ToString().rfind(
                "[message_receive] tinyid_description:10 20 \n                  userid_description:a b \n", 0),
            0u);

  ClearUnreadMessageElement clear;
  clear.clear_c2c_unread_message = true;
  EXPECT_EQ(clear.ToString(),
            "[clear_unread_message] clear_c2c_unread_message:1|clear_group_unread_message:0|"
            "group_latest_sequence_map:<>");
  // Ten entries still print in full. With h0 and h1 added the map has twelve, and the text keeps
  // the first ten in key order, g0 to g9, and ends with three dots in place of the rest.
  for (int i = 0; i < 10; ++i) clear.group_latest_sequence_map["g" + std::to_string(i)] = i;
  std::string ten = "g0:0,g1:1,g2:2,g3:3,g4:4,g5:5,g6:6,g7:7,g8:8,g9:9,";
  std::string text = clear.ToString();
  EXPECT_EQ(text.substr(text.find('<')), "<" + ten + ">");
  clear.group_latest_sequence_map["h0"] = 10;
  clear.group_latest_sequence_map["h1"] = 11;
  text = clear.ToString();
  EXPECT_EQ(text.substr(text.find('<')), "<" + ten + "...>");
}

}  // namespace
}  // namespace im
