/*
 * Pins down how the conversation model orders, packs, copies and prints its data, on objects built
 * by hand with no engine or storage behind them. The tests share no state, so they can run in any
 * order, but inside a test the steps build on each other: a field set early still counts in later
 * checks. Several fields carry more than one meaning, above all the active-time word, which also
 * holds the pin. The long expected texts are compared whole, so a new field or separator in a
 * ToString shows up here.
 */
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/conversation/conversation_list_filter.h"
#include "core/model/conversation/draft_message.h"
#include "core/model/group_result/group_topic_info.h"

namespace im {
namespace {

// Keys order as the text "<type>_<id>" would, not by the number of the type: type 10 comes before
// type 2 because '1' is below '2'.
TEST(ConversationKeyTest, OrderOfTheKeyTexts) {
  struct Case {
    ConversationKey less;
    ConversationKey more;
  } cases[] = {
      {{1, "b"}, {2, "a"}},   // "1_b" < "2_a"
      {{10, "a"}, {2, "a"}},  // "10_a" < "2_a"
      {{1, "b"}, {1, "c"}},
      {{1, ""}, {1, "a"}},
  };
  for (const Case& c : cases) {
    // Both directions are checked, so that an operator that answered true for every pair would
    // fail. In the last case "1_" is a prefix of "1_a", and the shorter text comes first.
    EXPECT_TRUE(c.less < c.more) << c.less.ToString() << " " << c.more.ToString();
    EXPECT_FALSE(c.more < c.less);
    EXPECT_TRUE(c.less != c.more);
  }
  // Every pair of some awkward keys orders as their built texts do (ids
  // that start with digits, "_" or high bytes; types of several digits).
  std::vector<ConversationKey> keys;
  // Seven types by seven ids give 49 keys, so 2401 ordered pairs, each key against itself
  // included. The hard cases are types where one is the start of another: "10_a" is below "1_0",
  // since '0' (0x30) is below '_' (0x5F) at the second character. "-1" sorts ahead of the digits.
  for (int32_t type : {-1, 0, 1, 2, 10, 12, 100}) {
    for (const char* id : {"", "a", "_", "0", "9b", "~", "\xe4"}) keys.emplace_back(type, id);
  }
  for (const auto& x : keys) {
    for (const auto& y : keys) {
      // The expected text is built from the raw number, because ToString() writes a name for the
      // type ("c2c_", "unknown_") and would order differently. std::string compares bytes as
      // unsigned, so the id "\xe4" belongs after "~".
      const std::string tx = std::to_string(x.conversation_type) + "_" + x.conversation_id;
      const std::string ty = std::to_string(y.conversation_type) + "_" + y.conversation_id;
      EXPECT_EQ(x < y, tx < ty) << tx << " " << ty;
    }
  }
  ConversationKey a(2, "g");
  ConversationKey b(2, "g");
  EXPECT_TRUE(a == b);
  // Ordered containers take two keys as the same when neither is less, so this has to agree with
  // operator==.
  EXPECT_FALSE(a < b || b < a);
  EXPECT_EQ(ConversationKey(1, "alice").ToString(), "c2c_alice");
  EXPECT_EQ(ConversationKey(7, "x").ToString(), "unknown_x");
  // A key needs both parts: type 0 or an empty id makes it invalid.
  EXPECT_FALSE(ConversationKey(0, "x").IsValid());
  EXPECT_FALSE(ConversationKey(1, "").IsValid());
  EXPECT_TRUE(ConversationKey(2, "g").IsValid());
}

// The pin is bit 62 of active_time, so the time and the pin share one word and each setter must
// leave the other's part alone.
TEST(ConversationTest, PinnedBitAndActiveTime) {
  Conversation conversation;
  EXPECT_FALSE(conversation.IsLocalExist());
  conversation.SetPlaceHead(true);
  EXPECT_TRUE(conversation.IsLocalExist());  // only the pin bit set
  // Setting the time keeps the pin bit already there: the word becomes 2^62 + 100, not 100. Code
  // that reads active_time directly sees the pin as well.
  conversation.SetActiveTime(100);
  EXPECT_TRUE(conversation.IsPlaceHead());
  EXPECT_EQ(conversation.active_time, (uint64_t{1} << 62) | 100);
  // Unpinning clears only bit 62, and the time 100 is still there.
  conversation.SetPlaceHead(false);
  EXPECT_EQ(conversation.active_time, 100u);
  conversation.SetActiveTime(200);
  EXPECT_FALSE(conversation.IsPlaceHead());
  EXPECT_EQ(conversation.active_time, 200u);
}

// The pin bit outweighs real times: 2^62 + 10 for the old pinned conversation is far above 1000
// for the recent one, so begin() of the descending map is the pinned one.
TEST(ConversationTest, PinnedConversationsSortFirstByActiveTime) {
  // The conversation list orders by the active-time word, newest first, so a
  // pinned conversation comes before any unpinned one.
  std::multimap<uint64_t, std::string, std::greater<uint64_t>> order;
  Conversation old_pinned;
  old_pinned.SetActiveTime(10);
  old_pinned.SetPlaceHead(true);
  Conversation recent;
  recent.SetActiveTime(1000);
  order.emplace(recent.active_time, "recent");
  order.emplace(old_pinned.active_time, "pinned");
  EXPECT_EQ(order.begin()->second, "pinned");
}

TEST(ConversationTest, KeyGroupIdsAndFlags) {
  Conversation conversation;
  conversation.SetConversationKey(ConversationKey(1, "alice"));
  EXPECT_EQ(conversation.conversation_type, 1);
  EXPECT_EQ(conversation.GetConversationKey(), ConversationKey(1, "alice"));
  // Type 5 is stored as type 2, so this key does not come back as it was set: (5, "g") reads as
  // (2, "g").
  conversation.SetConversationKey(ConversationKey(5, "g"));
  EXPECT_EQ(conversation.conversation_type, 2);
  EXPECT_EQ(conversation.GetConversationKey(), ConversationKey(2, "g"));

  // The ids come out in ascending order, each between its own pair of bars, which is why two bars
  // stand between neighbours.
  conversation.conversation_group_ids = {17, 3};
  EXPECT_EQ(conversation.GetConversationGroupID(), "|3||17|");
  Conversation other;
  other.conversation_group_ids = {1};
  // Parsing adds to the ids already held and does not replace them: {1} becomes {1, 5, 7}. The
  // empty text below therefore clears nothing.
  other.SetConversationGroupID("|5||7|");
  EXPECT_EQ(other.conversation_group_ids, (std::set<uint64_t>{1, 5, 7}));
  other.SetConversationGroupID("");
  // A part that is no unsigned 64-bit number is skipped without stopping the rest: "x", "-2" and
  // the twenty nines are dropped, while 2^64 - 1, the largest value that fits, is taken.
  other.SetConversationGroupID("|x||-2||99999999999999999999||18446744073709551615|");
  EXPECT_EQ(other.conversation_group_ids, (std::set<uint64_t>{1, 5, 7, 18446744073709551615ull}));

  Conversation flags;
  // A mark gives flag 4 only while the active time is zero; once the time is 5, the same mark
  // gives 0.
  flags.mark_value = 1;
  EXPECT_EQ(flags.GetConversationFlag(), 4u);
  flags.SetActiveTime(5);
  EXPECT_EQ(flags.GetConversationFlag(), 0u);
  flags.group_id = "@QRV#_abc@TOPIC#_t1";
  EXPECT_EQ(flags.GetConversationFlag(), 1u);
  // Without text before "@TOPIC#_" the id no longer yields 1, and the at-info entry gives 2.
  // Setting is_topic then brings the 1 back for the same id: 2 + 1 = 3.
  flags.group_id = "@TOPIC#_t1";
  flags.group_at_info_list.emplace_back();
  EXPECT_EQ(flags.GetConversationFlag(), 2u);
  flags.is_topic = true;
  EXPECT_EQ(flags.GetConversationFlag(), 3u);

  flags.group_type = "AVChatRoom";
  EXPECT_TRUE(flags.IsXChatRoom());
  // The group type must match in full; a longer name that starts the same does not count.
  flags.group_type = "AVChatRoom2";
  EXPECT_FALSE(flags.IsXChatRoom());
}

TEST(ConversationTest, CloneAndAssignAreDeep) {
  auto source = std::make_shared<Conversation>();
  source->conversation_type = 1;
  source->user_id = "bob";
  auto message = std::make_shared<Message>();
  message->sender_user_id = "bob";
  message->client_time = 3;
  message->random = 4;
  // Sets last_message_key from the message as well, which the copy's key is compared with below.
  source->SetLastMessage(message);
  source->draft = std::make_unique<DraftMessage>();
  source->draft->custom_info = "draft text";
  source->draft->message = std::make_unique<Message>();
  source->conversation_group_names = {"work"};

  std::unique_ptr<Conversation> copy = source->Clone();
  EXPECT_EQ(copy->user_id, "bob");
  ASSERT_TRUE(copy->last_message);
  // The message and the draft, with the message inside it, are new objects holding equal content,
  // so a change to the copy cannot reach the source.
  EXPECT_NE(copy->last_message.get(), message.get());
  EXPECT_EQ(copy->last_message_key, message->GetMessageKey());
  ASSERT_TRUE(copy->draft);
  EXPECT_NE(copy->draft.get(), source->draft.get());
  EXPECT_NE(copy->draft->message.get(), source->draft->message.get());
  copy->draft->custom_info = "changed";
  EXPECT_EQ(source->draft->custom_info, "draft text");

  // Assign from a conversation without a last message or draft clears them
  // but keeps the last message key copied from the other.
  auto bare = std::make_shared<Conversation>();
  bare->last_message_key.sequence = 77;
  Conversation target;
  target.Assign(source);
  EXPECT_TRUE(target.last_message);
  target.Assign(bare);
  EXPECT_FALSE(target.last_message);
  EXPECT_FALSE(target.draft);
  EXPECT_EQ(target.last_message_key.sequence, 77u);
  // Assigning null is a no-op, not a reset: the key keeps its sequence 77.
  target.Assign(nullptr);
  EXPECT_EQ(target.last_message_key.sequence, 77u);

  auto self = std::make_shared<Conversation>();
  self->draft = std::make_unique<DraftMessage>();
  DraftMessage* draft = self->draft.get();
  // Self-assignment must leave the draft in place. An Assign that dropped the target's draft
  // before reading the source's would lose it here, and the pointer check would fail.
  self->Assign(self);
  EXPECT_EQ(self->draft.get(), draft);

  // Unlike Assign, which carried over a key without a message, this resets the key together with
  // the message.
  target.SetLastMessage(nullptr);
  EXPECT_EQ(target.last_message_key, MessageKey());
}

TEST(ConversationTest, Texts) {
  Conversation c2c;
  c2c.conversation_type = 1;
  c2c.user_id = "bob";
  c2c.remark = "B";
  c2c.unread_message_count = 2;
  // Only the brief text shows this option, 1 as "auto receive"; the full text of a c2c
  // conversation leaves it out.
  c2c.c2c_receive_message_option = 1;
  c2c.c2c_receipt_timestamp = 9;
  c2c.SetActiveTime(50);
  EXPECT_EQ(c2c.ToString(),
            "conversation_key:c2c_bob|is_place_head:false|unread message count:2|active time:50|"
            "c2c remark:B|nickname:|face url:|read timestamp:0|receipt timestamp:9|"
            "last message(id):nullptr|draft nullptr|group at list:|custom_data:|mark_value:0|"
            "conversation group ids:|conversation group names:|");
  EXPECT_EQ(c2c.ToBriefString(),
            "conversation_key:c2c_bob|unread_message_count:2|active_time:50|"
            "message_receive_option:auto receive|c2c_receipt_timestamp:9|last_message:null");

  Conversation group;
  group.conversation_type = 2;
  group.group_id = "g";
  group.group_receive_message_option = 2;
  group.conversation_group_ids = {1, 2};
  group.conversation_group_names = {"a", "b"};
  GroupAtInfo at;
  at.at_types = {1};
  group.group_at_info_list = {at};
  group.draft = std::make_unique<DraftMessage>();
  group.draft->custom_info = "hi";
  group.draft->edit_time = 8;
  // The id in the full text is built from tiny id, client time and random, here 10001-1-2. The
  // brief text lists the message's fields instead, with status 2 as "success".
  auto last = std::make_shared<Message>();
  last->sender_user_id = "s";
  last->sender_tiny_id = 10001;
  last->client_time = 1;
  last->random = 2;
  last->message_status = 2;
  group.SetLastMessage(last);
  EXPECT_EQ(group.ToString(),
            "conversation_key:group_g|is_place_head:false|unread message count:0|active time:0|"
            "group name:|group type:|face url:|latest sequence:0|read sequence:0|"
            "group_ignored_unread_sequence_count:0|revoke timestamp:0|message receive option:not receive|"
            "last message(id):10001-1-2|draft edit_time:8|custom_info:hi|group at list:<" +
                at.ToString() +
                ">|custom_data:|mark_value:0|conversation group ids:1,2|conversation group names:a,b|");
  EXPECT_EQ(group.ToBriefString(),
            "conversation_key:group_g|unread_message_count:0|active_time:0|"
            "message_receive_option:not receive|last_message:<sender_user_id:s|client_time:1|"
            "server_time:0|sequence:0|random:2|message_status:success>");
}

// A group id alone still leaves the filter null, while has_group_at_info makes it non-null.
TEST(ConversationListFilterTest, NullOrderAndText) {
  ConversationListFilter filter;
  EXPECT_TRUE(filter.IsNull());
  filter.conversation_group_id = 5;
  EXPECT_TRUE(filter.IsNull());
  filter.has_group_at_info = true;
  EXPECT_FALSE(filter.IsNull());

  ConversationListFilter a;
  ConversationListFilter b;
  b.conversation_group_name = "x";
  EXPECT_TRUE(a < b);
  a.count = 1;
  EXPECT_TRUE(b < a);  // count decides before the group name
  a.count = 0;
  // Compared as unsigned, -1 would be the largest type and the result would turn round.
  a.conversation_type = -1;
  EXPECT_TRUE(a < b);  // the type compares signed

  ConversationListFilter text;
  text.conversation_type = 2;
  text.mark_type = 4;
  text.count = 20;
  EXPECT_EQ(text.ToString(),
            "conversation_type:group|mark_type:4|conversation_group_name:|conversation_group_id:0|"
            "has_unread_count:false|has_group_at_info:false|last_sequence:0|count:20");
}

// The copy holds the same conversation object, so a change through one topic shows in the other;
// Conversation::Clone() is the way to a separate one.
TEST(GroupTopicInfoTest, CopySharesTheConversation) {
  GroupTopicInfo topic;
  topic.conversation = std::make_shared<Conversation>();
  GroupTopicInfo copy = topic;
  EXPECT_EQ(copy.conversation.get(), topic.conversation.get());
}

}  // namespace
}  // namespace im
