// Unread counts while both sides are online: messages of someone else
// pushed to this client raise the count (and the reported total) by one
// each, the user's own messages never do, the total agrees with the list,
// and a C2C conversation that a pushed message created can be read (its
// read report names the peer's real tiny ID).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/model/element/text_element.h"
#include "platform/base/bind.h"
#include "testing/server/read_state_service.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

using nerova::testing::ReadStateService;

class ConversationOnlineUnreadTest : public ConversationRoadTest {
 protected:
  void SetUp() override {
    ConversationRoadTest::SetUp();
    reads_ = std::make_unique<ReadStateService>(service_.get(), contacts_.get(), pushes_.get());
  }
  void TearDown() override {
    ConversationRoadTest::TearDown();
    reads_.reset();
  }

  std::unique_ptr<im::Conversation> Get(const std::string& key) {
    for (auto& conversation : ListAll()) {
      if (conversation->GetConversationKey().ToString() == key) return std::move(conversation);
    }
    return nullptr;
  }

  uint64_t UnreadOf(const std::string& key) {
    auto conversation = Get(key);
    return conversation ? conversation->unread_message_count : ~uint64_t{0};
  }

  bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
    }
    return false;
  }

  uint64_t SumOfList() {
    uint64_t sum = 0;
    for (const auto& conversation : ListAll()) sum += conversation->unread_message_count;
    return sum;
  }

  bool TotalReported(uint64_t count) {
    auto totals = app_->totals();
    return std::find(totals.begin(), totals.end(), std::make_pair(0, count)) != totals.end();
  }

  // Sends a text from the logged-in user to |peer| (C2C) or |group|.
  void SendText(const std::string& peer, const std::string& group) {
    auto message = std::make_unique<im::Message>();
    message->message_type = group.empty() ? 1 : 2;
    message->receiver_user_id = peer;
    message->group_id = group;
    auto text = std::make_unique<im::TextElement>();
    text->content = "mine";
    message->message_elements.push_back(std::move(text));
    std::atomic<int> code{-1};
    engine_->SendMessage(std::move(message), nullptr,
                         [&](int32_t result, const std::string&, std::unique_ptr<im::Message>) {
                           code = result;
                           Waiters().Changed();
                         });
    ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    ASSERT_EQ(code.load(), 0);
  }

  std::unique_ptr<ReadStateService> reads_;
};

TEST_F(ConversationOnlineUnreadTest, PushedC2CMessagesCountOwnOnesDoNotAndTheNewConversationCanBeRead) {
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  EXPECT_EQ(Total(), 0u);  // starts the reports of the overall total

  // bob writes twice: the conversation is made by the first push.
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 1, "one"));
  ASSERT_TRUE(Eventually([&] { return UnreadOf("c2c_bob") == 1; }));
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 2, "two"));
  ASSERT_TRUE(Eventually([&] { return UnreadOf("c2c_bob") == 2; }));
  EXPECT_TRUE(Waiters().WaitUntil([&] { return TotalReported(2); }));

  // An answer and a message of alice's other device count nothing.
  ASSERT_NO_FATAL_FAILURE(SendText("bob", ""));
  pushes_->DeliverC2C(C2CText("alice", "bob", now_ + 4, "from the other phone"));
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ + 5, "three"));
  ASSERT_TRUE(Eventually([&] { return UnreadOf("c2c_bob") == 3; }));
  EXPECT_EQ(Total(), SumOfList());
  EXPECT_EQ(Total(), 3u);

  // Reading it names bob's tiny ID, though the conversation came from a push.
  ASSERT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) {
              engine_->SetC2CMessageRead("bob", 0, [cb](int32_t code, const std::string& m) { cb(code, m); });
            }),
            0);
  ASSERT_TRUE(Eventually([&] { return UnreadOf("c2c_bob") == 0; }));
  EXPECT_GE(reads_->C2CReadTime("alice", "bob"), now_ + 5);
  EXPECT_TRUE(Waiters().WaitUntil([&] { return TotalReported(0); }));
}

TEST_F(ConversationOnlineUnreadTest, OwnGroupMessagesNeverCount) {
  contacts_->JoinGroup("alice", "group1", "Public");
  messages_->groups().AddGroup("group1", "Public", {"alice", "bob"});
  pushes_->SetGroupMembers("group1", {"alice", "bob"});
  messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 10, "before"));
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  ASSERT_EQ(UnreadOf("group_group1"), 1u);

  // alice answers: her message reads the group up to it; bob's next one is
  // the only unread.
  ASSERT_NO_FATAL_FAILURE(SendText("", "group1"));
  pushes_->DeliverGroup(GroupText("bob", "group1", now_ + 2, "after"), {"alice", "bob"});
  ASSERT_TRUE(Eventually([&] {
    auto group = Get("group_group1");
    return group && group->group_latest_sequence == 3;
  }));
  EXPECT_EQ(UnreadOf("group_group1"), 1u);

  // Read, then alice writes and bob answers twice: two unread.
  ASSERT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) {
              engine_->SetGroupMessageRead("group1", 0, [cb](int32_t code, const std::string& m) { cb(code, m); });
            }),
            0);
  ASSERT_TRUE(Eventually([&] { return UnreadOf("group_group1") == 0; }));
  ASSERT_NO_FATAL_FAILURE(SendText("", "group1"));
  pushes_->DeliverGroup(GroupText("bob", "group1", now_ + 4, "again"), {"alice", "bob"});
  pushes_->DeliverGroup(GroupText("bob", "group1", now_ + 5, "and again"), {"alice", "bob"});
  ASSERT_TRUE(Eventually([&] {
    auto group = Get("group_group1");
    return group && group->group_latest_sequence == 6;
  }));
  EXPECT_EQ(UnreadOf("group_group1"), 2u);
  EXPECT_EQ(Total(), SumOfList());

  // After the next login the list comes from the server, where alice's own
  // message has read the group up to it too.
  ASSERT_NO_FATAL_FAILURE(SendText("", "group1"));
  pushes_->DeliverGroup(GroupText("bob", "group1", now_ + 7, "while away"), {"alice", "bob"});
  ASSERT_TRUE(Eventually([&] {
    auto group = Get("group_group1");
    return group && group->group_latest_sequence == 8;
  }));
  ASSERT_NO_FATAL_FAILURE(Logout());
  ASSERT_NO_FATAL_FAILURE(Login("alice"));
  EXPECT_EQ(UnreadOf("group_group1"), 1u);
}

}  // namespace
}  // namespace conversation_road
