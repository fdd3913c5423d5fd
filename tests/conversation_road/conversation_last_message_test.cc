// The list kept current by the message road: pushed C2C and group messages
// become their conversations' last messages, move them to the top of the
// list, raise the group's latest sequence and unread count and create the
// conversations that did not exist; an older message changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "core/model/element/text_element.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

std::string TextOf(const im::Conversation& conversation) {
  if (!conversation.last_message || conversation.last_message->message_elements.empty()) return "";
  auto* text = dynamic_cast<const im::TextElement*>(conversation.last_message->message_elements[0].get());
  return text ? text->content : "";
}

bool Contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

const im::Conversation* LastMessageFind(const std::vector<std::unique_ptr<im::Conversation>>& list, const std::string& key) {
  for (const auto& conversation : list) {
    if (conversation->GetConversationKey().ToString() == key) return conversation.get();
  }
  return nullptr;
}

TEST_F(ConversationRoadTest, ReceivedMessagesKeepTheListCurrent) {
  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "old bob"));
  contacts_->JoinGroup("alice", "group1", "Public");
  pushes_->SetGroupMembers("group1", {"alice", "bob", "erin"});
  messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 90, "group one"));
  Login("alice");
  ASSERT_EQ(ListAll().size(), 2u);

  // The login's own sync already reported the group changed: wait for a change after these pushes.
  const auto group_changes = [&] {
    std::vector<std::string> keys = app_->changed_keys();
    return std::count(keys.begin(), keys.end(), std::string("group_group1"));
  };
  const auto group_changes_before = group_changes();

  // A message older than bob's last one, then the new ones. The list is
  // ordered by when this client saw each conversation's activity, and the
  // C2C and group roads reach the conversation module independently: the
  // group message is pushed once dave's conversation is there, so that it
  // is the later activity.
  pushes_->DeliverC2C(C2CText("bob", "alice", now_ - 200, "older still"));
  pushes_->DeliverC2C(C2CText("dave", "alice", now_ + 1, "hello from dave"));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return Contains(app_->new_keys(), "c2c_dave"); }));
  pushes_->DeliverGroup(GroupText("erin", "group1", now_ + 2, "erin in the group"), {"alice", "bob", "erin"});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return group_changes() > group_changes_before; }));

  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  ASSERT_EQ(list.size(), 3u);
  // The latest activity first.
  EXPECT_EQ(list[0]->GetConversationKey().ToString(), "group_group1");
  EXPECT_EQ(list[1]->GetConversationKey().ToString(), "c2c_dave");
  EXPECT_EQ(list[2]->GetConversationKey().ToString(), "c2c_bob");
  EXPECT_EQ(TextOf(*list[0]), "erin in the group");
  EXPECT_EQ(list[0]->group_latest_sequence, 2u);
  EXPECT_EQ(list[0]->unread_message_count, 2u);
  EXPECT_EQ(TextOf(*list[1]), "hello from dave");
  EXPECT_EQ(TextOf(*list[2]), "old bob") << "an older message is not the last message";

  // What the list shows is stored: the next login reads it from the table.
  Logout();
  Login("alice");
  list = ListAll();
  const im::Conversation* group = LastMessageFind(list, "group_group1");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->group_latest_sequence, 2u);
  const im::Conversation* dave = LastMessageFind(list, "c2c_dave");
  ASSERT_NE(dave, nullptr);
  EXPECT_EQ(TextOf(*dave), "hello from dave");
}

// A C2C sequence counts one sender's messages, so in the same second it
// cannot tell which of two senders' messages is newer: the message heard
// last becomes the last message. Bob's sequences here are above alice's.
TEST_F(ConversationRoadTest, MessagesOfBothSendersInTheSameSecondEachBecomeTheLastMessage) {
  Login("alice");
  const uint32_t second = now_ + 50;
  messages_->SetServerTime(second);
  const auto changes = [&] {
    std::vector<std::string> keys = app_->changed_keys();
    return std::count(keys.begin(), keys.end(), std::string("c2c_bob"));
  };
  const auto last_text = [&] {
    std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
    const im::Conversation* bob = LastMessageFind(list, "c2c_bob");
    return bob ? TextOf(*bob) : std::string("<none>");
  };

  nerova::testing::TestMessage first = C2CText("bob", "alice", second, "bob first");
  first.sequence = 0xfffffff0u;
  pushes_->DeliverC2C(first);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return Contains(app_->new_keys(), "c2c_bob"); }));
  ASSERT_EQ(last_text(), "bob first");

  // Alice answers in the same second.
  auto before = changes();
  std::atomic<int> sent_code{-1};
  uint64_t sent_sequence = 0;
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->receiver_user_id = "bob";
  auto text = std::make_unique<im::TextElement>();
  text->content = "alice answers";
  message->message_elements.push_back(std::move(text));
  engine_->SendMessage(std::move(message), nullptr,
                       [&](int32_t code, const std::string&, std::unique_ptr<im::Message> result) {
                         if (result) sent_sequence = result->sequence;
                         sent_code = code;
                         Waiters().Changed();
                       });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return sent_code.load() != -1 && changes() > before; }));
  ASSERT_EQ(sent_code.load(), 0);
  ASSERT_LT(sent_sequence, first.sequence) << "alice's sequence should be below bob's for this case";
  EXPECT_EQ(last_text(), "alice answers");

  // Bob again in that second: his message is the newest once more.
  before = changes();
  nerova::testing::TestMessage again = C2CText("bob", "alice", second, "bob again");
  again.sequence = first.sequence + 1;
  again.random += 1;
  pushes_->DeliverC2C(again);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return changes() > before; }));
  EXPECT_EQ(last_text(), "bob again");

}


TEST_F(ConversationRoadTest, AnOwnMessageStampedEarlierThanItWasSentStillEndsAsSentInTheList) {
  Login("alice");
  // The server's clock is behind this client's idea of it: the message is
  // stamped a few seconds before the time it was sent with.
  messages_->SetServerTime(now_ - 10);
  std::atomic<int> sent_code{-1};
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->receiver_user_id = "bob";
  auto text = std::make_unique<im::TextElement>();
  text->content = "stamped early";
  message->message_elements.push_back(std::move(text));
  engine_->SendMessage(std::move(message), nullptr,
                       [&](int32_t code, const std::string&, std::unique_ptr<im::Message>) {
                         sent_code = code;
                         Waiters().Changed();
                       });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return sent_code.load() != -1; }));
  ASSERT_EQ(sent_code.load(), 0);
  const auto status = [&] {
    std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
    const im::Conversation* bob = LastMessageFind(list, "c2c_bob");
    return bob && bob->last_message ? bob->last_message->message_status : -1;
  };
  // The send's own second report (sent, with the server's time) replaces
  // its first (sending) as the last message. Nothing announces the list's
  // state: it is read again until the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int32_t last = status();
  while (last != 2 && std::chrono::steady_clock::now() < deadline) last = status();
  EXPECT_EQ(last, 2);
}

}  // namespace
}  // namespace conversation_road
