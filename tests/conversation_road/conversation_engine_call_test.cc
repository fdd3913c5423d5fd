// The facade's conversation calls: refused before login where a user is
// needed, handed to the module on the logic thread otherwise, from any
// calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

TEST_F(ConversationRoadTest, FacadeCallsCheckTheLoginAndReachTheModule) {
  std::atomic<int32_t> before{-1};
  engine_->PinConversation(im::ConversationKey(1, "bob"), true, [&](int32_t code, const std::string&) {
    before = code;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return before.load() != -1; }));
  EXPECT_EQ(before.load(), 6014);

  messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 10, "hi"));
  contacts_->JoinGroup("alice", "group1", "Public");
  messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 5, "g"));
  Login("alice");

  std::atomic<int32_t> pinned{-1};
  engine_->PinConversation(im::ConversationKey(1, "bob"), true, [&](int32_t code, const std::string&) {
    pinned = code;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return pinned.load() != -1; }));
  EXPECT_EQ(pinned.load(), 0);

  std::atomic<bool> listed{false};
  std::vector<std::string> keys;
  im::ConversationListFilter filter;
  filter.count = 10;
  engine_->GetConversationList(filter, [&](int32_t code, const std::string&,
                                           const std::vector<std::unique_ptr<im::Conversation>>& list, uint64_t,
                                           bool) {
    EXPECT_EQ(code, 0);
    for (const auto& conversation : list) keys.push_back(conversation->GetConversationKey().ToString());
    listed = true;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return listed.load(); }));
  EXPECT_EQ(keys, (std::vector<std::string>{"c2c_bob", "group_group1"}));

  std::atomic<bool> counted{false};
  uint64_t total = 0;
  engine_->GetUnreadMessageCount(im::ConversationListFilter(), [&](int32_t code, const std::string&,
                                                                   const im::ConversationListFilter&, uint64_t count) {
    EXPECT_EQ(code, 0);
    total = count;
    counted = true;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return counted.load(); }));
  EXPECT_EQ(total, 2u) << "bob's message and the group's";
}

}  // namespace
}  // namespace conversation_road
