// Conversation values and their conversion from the engine's records.
#include <gtest/gtest.h>

#include <nerova/V2KEVConversation.h>

#include <memory>

#include "api/cpp/convert/conversation_convert.h"
#include "core/model/element/text_element.h"

namespace {

// These tests build values by hand, with no client, service or queue involved. They first check
// that a conversation owns its last message through copying, assignment and storage in a vector.
// They then convert filled engine records and compare the public fields, with a group, a
// one-to-one conversation and an unknown type as cases. The last test goes from public to engine
// form, splitting conversation ids into type and key and mapping receive options.
TEST(ConversationValuesTest, DefaultsAndTheOwnedLastMessage) {
  V2KEVConversation conversation;
  EXPECT_EQ(conversation.type, V2KEV_C2C);
  EXPECT_EQ(conversation.lastMessage, nullptr);
  EXPECT_EQ(V2KEVGroupAtInfo().atType, V2KEV_AT_ME);

  auto source = std::make_unique<V2KEVConversation>();
  source->lastMessage = new V2KEVMessage();
  source->lastMessage->seq = 7;
  V2KEVConversation copy(*source);
  // The source is destroyed before the copy is read, so a copy that merely shared the pointer
  // would be left dangling.
  source.reset();
  ASSERT_NE(copy.lastMessage, nullptr);
  EXPECT_EQ(copy.lastMessage->seq, 7u);
  const V2KEVConversation& same = copy;
  // This is a self-assignment; an operator that deleted its own message before copying would lose
  // it here.
  copy = same;
  ASSERT_NE(copy.lastMessage, nullptr);
  copy = V2KEVConversation();
  EXPECT_EQ(copy.lastMessage, nullptr);

  NQV2KEVConversationVector list;
  list.PushBack(V2KEVConversation());
  // The list element takes ownership of the message, so the test does not delete it.
  list[0].lastMessage = new V2KEVMessage();
  NQV2KEVConversationVector list_copy(list);
  EXPECT_NE(list_copy[0].lastMessage, list[0].lastMessage);
}

TEST(ConversationValuesTest, EngineConversationsConvertAsTheListShowsThem) {
  im::Conversation group;
  group.conversation_type = 2;
  group.group_id = "g1";
  group.group_type = "Private";
  group.group_receive_message_option = 3;
  group.mark_value = 5;
  group.unread_message_count = 4;
  group.SetPlaceHead(true);
  im::GroupAtInfo both;
  both.at_types = {1, 2};
  both.at_message_sequence = 9;
  im::GroupAtInfo neither;
  group.group_at_info_list = {both, neither};
  auto last = std::make_shared<im::Message>();
  last->message_type = 2;
  last->group_id = "g1";
  last->message_elements.push_back(std::make_unique<im::TextElement>());
  group.SetLastMessage(last);
  group.draft = std::make_unique<im::DraftMessage>();
  group.draft->custom_info = "draft";
  group.draft->edit_time = 11;

  V2KEVConversation out = ConvertToV2KEVConversation(group);
  EXPECT_EQ(out.type, V2KEV_GROUP);
  EXPECT_EQ(out.conversationID, V2KEVString("group_g1"));
  EXPECT_EQ(out.groupType, V2KEVString("Work"));
  // No group name was set, so the id is shown instead; the one-to-one case below has a nickname
  // and shows that.
  EXPECT_EQ(out.showName, V2KEVString("g1"));
  EXPECT_EQ(out.recvOpt, V2KEV_RECEIVE_NOT_NOTIFY_MESSAGE);
  EXPECT_EQ(out.unreadCount, 4);
  EXPECT_TRUE(out.isPinned);
  // Pinning sets bit 62 of the order key, which lifts the conversation above those whose keys have
  // neither this bit nor bit 63.
  EXPECT_NE(out.orderKey & (uint64_t{1} << 62), 0u);
  ASSERT_EQ(out.markList.Size(), 2u);
  // The mark value 5 is split into its bits 1 and 4, lowest first.
  EXPECT_EQ(out.markList[0], 1u);
  EXPECT_EQ(out.markList[1], 4u);
  ASSERT_EQ(out.groupAtInfolist.Size(), 2u);
  EXPECT_EQ(out.groupAtInfolist[0].atType, V2KEV_AT_ALL_AT_ME);
  EXPECT_EQ(out.groupAtInfolist[0].seq, 9u);
  // An entry with no at_types still converts, and falls back to V2KEV_AT_ME.
  EXPECT_EQ(out.groupAtInfolist[1].atType, V2KEV_AT_ME);
  ASSERT_NE(out.lastMessage, nullptr);
  EXPECT_EQ(out.lastMessage->groupID, V2KEVString("g1"));
  EXPECT_EQ(out.draftText, V2KEVString("draft"));
  EXPECT_EQ(out.draftTimestamp, 11u);

  im::Conversation c2c;
  c2c.conversation_type = 1;
  c2c.user_id = "bob";
  c2c.nick_name = "Bob";
  c2c.c2c_receive_message_option = 2;
  V2KEVConversation peer = ConvertToV2KEVConversation(c2c);
  EXPECT_EQ(peer.conversationID, V2KEVString("c2c_bob"));
  EXPECT_EQ(peer.showName, V2KEVString("Bob"));
  EXPECT_EQ(peer.recvOpt, V2KEV_NOT_RECEIVE_MESSAGE);
  EXPECT_EQ(peer.lastMessage, nullptr);

  im::Conversation odd;
  odd.conversation_type = 9;
  EXPECT_EQ(ConvertToV2KEVConversation(odd).type, V2KEV_UNKNOWN);
  EXPECT_TRUE(ConvertToV2KEVConversation(odd).conversationID.Empty());
}

TEST(ConversationValuesTest, ConversationIDsAndReceiveOptionsRoundTrip) {
  // A bare prefix counts with or without the underscore, so "c2c" and "c2c_" both give type 1 and
  // an empty key. "groupx" and the upper-case "C2C_alice" give 0, and the empty text has type 3 to
  // itself.
  const struct {
    const char* id;
    int32_t type;
    const char* key_id;
  } kIDs[] = {{"c2c_alice", 1, "alice"}, {"group_g", 2, "g"}, {"c2c_", 1, ""},     {"group_", 2, ""},
              {"c2c", 1, ""},            {"group", 2, ""},    {"alice", 0, ""},    {"C2C_alice", 0, ""},
              {"", 3, ""},               {"groupx", 0, ""}};
  for (const auto& row : kIDs) {
    const im::ConversationKey key = ConvertToIMConversationKey(row.id);
    EXPECT_EQ(key.conversation_type, row.type) << row.id;
    EXPECT_EQ(key.conversation_id, row.key_id) << row.id;
  }
  for (int32_t option = 0; option <= 2; ++option) {
    EXPECT_EQ(ConvertToV2KEVReceiveMessageOpt(ConvertToIMReceiveMessageOpt(option)), option);
  }
  // A value outside 0 to 2 falls back to 0.
  EXPECT_EQ(ConvertToIMReceiveMessageOpt(7), 0);
}

}  // namespace
