// Topic information joined with its conversation by the group manager,
// against a conversation provider that answers at once: records in result
// order, failed topics without a conversation, a conversation made from
// the topic when none is held, mentions merged, and the observer told when
// no caller waits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/engine/provider/conversation_provider.h"
#include "core/group/manager/group_manager.h"
#include "platform/base/bind.h"
#include "tests/group/group_topic_road_fixture.h"

namespace {

// Calls GroupManager::SupplyConversationToTopicInfo directly, with hand-made lookup results and no
// engine or service. The manager asks FakeConversations for the conversations of the topics that
// were found, and the joined topics come back through Into, which copies them into a local
// Answered. The fake runs its callback before it returns, so each test can check the answer on the
// next line without waiting. With an empty callback the result goes to the observer instead.
const std::string kTopic1 = "@QRV#_c@TOPIC#_1";
const std::string kTopic2 = "@QRV#_c@TOPIC#_2";
const std::string kTopic3 = "@QRV#_c@TOPIC#_3";

class FakeConversations : public ConversationProvider {
 public:
  void GetConversation(const im::ConversationKey&, uint32_t, ConversationCallback callback) override {
    std::move(callback).Run(7011, "not found", nullptr);
  }
  // Keys without a held conversation are left out of the answer, which still has code 0, so the
  // caller must match by group ID and not by position.
  void GetConversationListByKeys(const std::vector<im::ConversationKey>& keys,
                                 ConversationListCallback callback) override {
    asked.push_back(keys);
    std::vector<std::unique_ptr<im::Conversation>> found;
    for (const im::ConversationKey& key : keys) {
      for (const auto& held : conversations) {
        // A clone is handed out because the answer gives its conversations away, and the held one
        // must remain for later calls.
        if (held->group_id == key.conversation_id) found.push_back(held->Clone());
      }
    }
    std::move(callback).Run(0, "OK", std::move(found));
  }

  std::vector<std::unique_ptr<im::Conversation>> conversations;
  std::vector<std::vector<im::ConversationKey>> asked;
};

im::GroupAtInfo Mention(uint64_t sequence, std::set<int32_t> types) {
  im::GroupAtInfo at;
  at.at_message_sequence = sequence;
  at.at_types = std::move(types);
  return at;
}

// The group ID is set for failed results too, so that the joined answer can still name the topic
// that failed.
im::GroupInfoGetResult Result(const std::string& id, int32_t code) {
  im::GroupInfoGetResult result;
  result.group_id = id;
  result.result_code = code;
  result.result_message = code == 0 ? "OK" : "refused";
  result.group_info.group_id = id;
  return result;
}

// The code starts at -1, so a callback that never ran cannot pass for an answer of 0.
struct Answered {
  int32_t code = -1;
  std::string message;
  std::vector<im::GroupTopicInfo> topics;
};

// The pointer is bound without ownership: the Answered must live until the callback has run.
GroupManager::TopicInfosCallback Into(Answered* answered) {
  return base::BindOnce(
      [](Answered* answered, int32_t code, const std::string& message, const std::vector<im::GroupTopicInfo>& topics) {
        answered->code = code;
        answered->message = message;
        answered->topics = topics;
      },
      answered);
}

class TopicConversationTest : public ::testing::Test {
 protected:
  void SetUp() override { manager_.SetConversationProvider(&conversations_); }

  // Declared before manager_, so it is destroyed after it and the manager's provider pointer stays
  // valid throughout the manager's life.
  FakeConversations conversations_;
  GroupManager manager_;
};

TEST_F(TopicConversationTest, EachResultGetsItsRecordInOrderWithItsConversation) {
  // Topic 1 has a conversation read to 7 with a mention at 9; topic 3 has
  // none: 10 messages, 7 read, 2 of the rest not counted.
  auto held = std::make_unique<im::Conversation>();
  held->conversation_type = 2;
  held->group_id = kTopic1;
  held->group_read_sequence = 7;
  // The held count must come through unchanged as 4; it is not worked out again from the topic.
  held->unread_message_count = 4;
  held->group_at_info_list.push_back(Mention(9, {2}));
  conversations_.conversations.push_back(std::move(held));

  im::GroupInfoGetResult first = Result(kTopic1, 0);
  // With the conversation read to 7, sequence 9 is already known and its types become {1, 2}, 5 is
  // dropped as read, and 10 is added.
  first.group_info.group_at_info_list = {Mention(9, {1}), Mention(5, {1}), Mention(10, {1})};
  im::GroupInfoGetResult third = Result(kTopic3, 0);
  // A next sequence of 11 makes 10 the last message: 10 - 7 leaves 3 unread, and the ignored 9 and
  // 10 bring that down to 1.
  third.group_info.next_message_sequence = 11;
  third.group_info.self_member_info.message_read_sequence = 7;
  third.group_info.self_member_info.ignored_unread_sequence = {9, 10};
  // The topic's own read position of 7 decides here: 6 is dropped and 8 is kept.
  third.group_info.group_at_info_list = {Mention(6, {1}), Mention(8, {2})};

  Answered answered;
  manager_.SupplyConversationToTopicInfo(Into(&answered), 0, "OK", {first, Result(kTopic2, 10015), third});
  ASSERT_EQ(answered.code, 0);
  EXPECT_EQ(answered.message, "OK");
  ASSERT_EQ(answered.topics.size(), 3u);
  // Only the topics that were found are asked for.
  ASSERT_EQ(conversations_.asked.size(), 1u);
  EXPECT_EQ(conversations_.asked[0].size(), 2u);

  const im::GroupTopicInfo& one = answered.topics[0];
  ASSERT_NE(one.conversation, nullptr);
  EXPECT_EQ(one.conversation->unread_message_count, 4u);
  // The known sequence gains the topic's types; a new one counts only past
  // the conversation's read position.
  ASSERT_EQ(one.conversation->group_at_info_list.size(), 2u);
  EXPECT_EQ(one.conversation->group_at_info_list[0].at_message_sequence, 9u);
  EXPECT_EQ(one.conversation->group_at_info_list[0].at_types, (std::set<int32_t>{1, 2}));
  EXPECT_EQ(one.conversation->group_at_info_list[1].at_message_sequence, 10u);

  const im::GroupTopicInfo& two = answered.topics[1];
  EXPECT_EQ(two.topic_info.group_id, kTopic2);
  EXPECT_EQ(two.error_code, 10015);
  EXPECT_EQ(two.error_message, "refused");
  EXPECT_EQ(two.conversation, nullptr);

  const im::GroupTopicInfo& three = answered.topics[2];
  ASSERT_NE(three.conversation, nullptr);
  EXPECT_EQ(three.conversation->group_id, kTopic3);
  EXPECT_EQ(three.conversation->conversation_type, 2);
  EXPECT_EQ(three.conversation->unread_message_count, 1u);
  ASSERT_EQ(three.conversation->group_at_info_list.size(), 1u);
  EXPECT_EQ(three.conversation->group_at_info_list[0].at_message_sequence, 8u);

  // Read past the last message: no unread count below zero.
  third.group_info.self_member_info.message_read_sequence = 10;
  // 9 and 10 are still listed as ignored. 10 - 10 leaves 0, and taking those two away as well must
  // not wrap the unsigned count.
  manager_.SupplyConversationToTopicInfo(Into(&answered), 0, "OK", {third});
  ASSERT_EQ(answered.topics.size(), 1u);
  EXPECT_EQ(answered.topics[0].conversation->unread_message_count, 0u);
}

TEST_F(TopicConversationTest, FailuresAndMissingCollaborators) {
  struct Case {
    const char* name;
    int32_t code;
    std::vector<im::GroupInfoGetResult> results;
    bool provider;
    int32_t answer_code;
    size_t topics;
  };
  // Failed topics are carried one by one, so two of them still answer code 0 with two topics. A
  // missing provider fails the whole answer with 7012, and one of the two topics comes back.
  const Case cases[] = {
      {"lookup failed", 10010, {}, true, 10010, 0},
      {"nothing found", 0, {}, true, 0, 0},
      {"every topic failed", 0, {Result(kTopic1, 10015), Result(kTopic2, 10015)}, true, 0, 2},
      {"no provider", 0, {Result(kTopic1, 0), Result(kTopic2, 10015)}, false, 7012, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake and the manager are shared by all rows, so what an earlier row left must go first.
    conversations_.asked.clear();
    manager_.SetConversationProvider(c.provider ? &conversations_ : nullptr);
    Answered answered;
    manager_.SupplyConversationToTopicInfo(Into(&answered), c.code, c.code == 0 ? "OK" : "failed", c.results);
    EXPECT_EQ(answered.code, c.answer_code);
    EXPECT_EQ(answered.topics.size(), c.topics);
    for (const im::GroupTopicInfo& topic : answered.topics) EXPECT_EQ(topic.conversation, nullptr);
    // Each row has either no found topic to ask about or no provider to ask.
    EXPECT_TRUE(conversations_.asked.empty());
  }
}

TEST_F(TopicConversationTest, WithoutACallerTheObserverHearsEachTopic) {
  auto recorder = std::make_shared<group_test::TopicEventRecorder>();
  manager_.SetObserver(recorder);
  manager_.SupplyConversationToTopicInfo({}, 0, "", {Result(kTopic1, 0), Result(kTopic3, 0)});
  const auto changed = recorder->changed();
  ASSERT_EQ(changed.size(), 2u);
  // No community ID is passed in; it is the part of the topic ID before "@TOPIC#_".
  EXPECT_EQ(changed[0].community_id, "@QRV#_c");
  EXPECT_EQ(changed[0].topic.topic_info.group_id, kTopic1);
  EXPECT_EQ(changed[1].topic.topic_info.group_id, kTopic3);
  ASSERT_NE(changed[1].topic.conversation, nullptr);
}

}  // namespace
