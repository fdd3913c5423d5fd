// Pin, delete, marks, custom data and drafts through the real module and
// the test service: the exact request bodies, the per-conversation results
// with partial refusals, and that only what the server accepted changes on
// the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/store/conversation_storage.h"
#include "platform/base/bind.h"
#include "testing/server/pb_wire_reader.h"
#include "tests/conversation_road/conversation_road_fixture.h"

namespace conversation_road {
namespace {

using nerova::testing::RecentContactService;

std::string OperationVarint(uint64_t value) {
  std::string out;
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out;
}

std::string Field(uint32_t field, const std::string& bytes) {
  return OperationVarint(uint64_t{field} << 3 | 2) + OperationVarint(bytes.size()) + bytes;
}

const im::Conversation* OperationFind(const std::vector<std::unique_ptr<im::Conversation>>& list, const std::string& key) {
  for (const auto& conversation : list) {
    if (conversation->GetConversationKey().ToString() == key) return conversation.get();
  }
  return nullptr;
}

std::vector<std::pair<std::string, int64_t>> OperationOutcome(const std::vector<im::ConversationOperationResult>& results) {
  std::vector<std::pair<std::string, int64_t>> out;
  for (const auto& result : results) {
    const auto& item = result.conversation_item;
    out.emplace_back(item.conversation_type == 1 ? "c2c_" + item.user_id : "group_" + item.group_id,
                     result.result_code);
  }
  return out;
}

class ConversationOperationTest : public ConversationRoadTest {
 protected:
  void SetUp() override {
    ConversationRoadTest::SetUp();
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "from bob"));
    messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 90, "from carol"));
    contacts_->JoinGroup("alice", "group1", "Public");
    messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 80, "group"));
    ASSERT_NO_FATAL_FAILURE(Login("alice"));
    ASSERT_EQ(ListAll().size(), 3u);
  }

  uint64_t TinyOf(const std::string& user) { return service_->users().FindByUserId(user)->tiny_id; }
};

TEST_F(ConversationOperationTest, PinSendsTheItemAndPutsTheConversationFirstOnce) {
  const im::ConversationKey carol(1, "carol");
  OperationAnswer pinned = RunResult([&](ResultCallback done) { manager_->PinConversation(carol, true, std::move(done)); });
  EXPECT_EQ(pinned.code, 0);
  EXPECT_EQ(pinned.message, "OK");
  std::vector<std::string> bodies = contacts_->requests(RecentContactService::kTopCommand);
  ASSERT_EQ(bodies.size(), 1u);
  // Own tiny ID, operation 1, and the item with all three fields written.
  const std::string item = "\x08\x01\x10" + OperationVarint(TinyOf("carol")) + std::string("\x1a\x00", 2);
  EXPECT_EQ(bodies[0], "\x08" + OperationVarint(TinyOf("alice")) + "\x10\x01" + Field(3, item));

  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0]->GetConversationKey().ToString(), "c2c_carol");
  EXPECT_TRUE(list[0]->IsPlaceHead());

  // Already pinned: answered at once, nothing sent.
  OperationAnswer again = RunResult([&](ResultCallback done) { manager_->PinConversation(carol, true, std::move(done)); });
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.message, "");
  EXPECT_EQ(contacts_->requests(RecentContactService::kTopCommand).size(), 1u);

  // A refused unpin changes nothing.
  contacts_->RefuseItem("alice", 1, "carol", 20001);
  OperationAnswer refused =
      RunResult([&](ResultCallback done) { manager_->PinConversation(carol, false, std::move(done)); });
  EXPECT_EQ(refused.code, 20001);
  EXPECT_TRUE(OperationFind(ListAll(), "c2c_carol")->IsPlaceHead());

  OperationAnswer missing = RunResult(
      [&](ResultCallback done) { manager_->PinConversation(im::ConversationKey(1, "erin"), true, std::move(done)); });
  EXPECT_EQ(missing.code, 6004);
}

TEST_F(ConversationOperationTest, DeleteRemovesOnlyWhatTheServerDeleted) {
  contacts_->RefuseItem("alice", 1, "carol", 20001);
  const std::vector<im::ConversationKey> keys = {{1, "bob"}, {1, "carol"}, {2, "group1"}, {1, "nobody"}};
  OperationAnswer answer = RunOperation([&](auto done) { manager_->DeleteConversationList(keys, true, std::move(done)); });
  ASSERT_EQ(answer.code, 0);
  // The unconvertible peer first, then the server's results.
  EXPECT_EQ(OperationOutcome(answer.results), (std::vector<std::pair<std::string, int64_t>>{
                                         {"c2c_nobody", 6017}, {"c2c_bob", 0}, {"c2c_carol", 20001},
                                         {"group_group1", 0}}));
  std::vector<std::string> bodies = contacts_->requests(RecentContactService::kBatchDeleteCommand);
  ASSERT_EQ(bodies.size(), 1u);
  // Own tiny ID, clear_message 1, then field 1000 per item: C2C with the
  // tiny ID only, groups with the group ID only.
  EXPECT_EQ(bodies[0], "\x08" + OperationVarint(TinyOf("alice")) + "\x10\x01" +
                           Field(1000, "\x08\x01\x10" + OperationVarint(TinyOf("bob"))) +
                           Field(1000, "\x08\x01\x10" + OperationVarint(TinyOf("carol"))) +
                           Field(1000, std::string("\x08\x02\x1a\x06group1")));

  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->GetConversationKey().ToString(), "c2c_carol");
  std::vector<std::string> deleted = app_->deleted_keys();
  std::sort(deleted.begin(), deleted.end());
  EXPECT_EQ(deleted, (std::vector<std::string>{"c2c_bob", "group_group1"}));

  // A key of another type refuses the whole call before anything is sent.
  OperationAnswer invalid = RunOperation([&](auto done) {
    manager_->DeleteConversationList({{1, "carol"}, {3, "x"}}, false, std::move(done));
  });
  EXPECT_EQ(invalid.code, 6017);
  EXPECT_EQ(invalid.message, "invalid conversation_type");
  EXPECT_EQ(contacts_->requests(RecentContactService::kBatchDeleteCommand).size(), 1u);
}

TEST_F(ConversationOperationTest, MarksAndCustomDataChangeOnlyTheAcceptedConversations) {
  contacts_->RefuseItem("alice", 1, "carol", 20001);
  const std::vector<im::ConversationKey> keys = {{1, "bob"}, {1, "carol"}, {1, "erin"}};
  OperationAnswer marked =
      RunOperation([&](auto done) { manager_->MarkConversation(keys, {1, 2}, true, std::move(done)); });
  ASSERT_EQ(marked.code, 0);
  std::vector<std::pair<std::string, int64_t>> outcome = OperationOutcome(marked.results);
  std::sort(outcome.begin(), outcome.end());
  EXPECT_EQ(outcome, (std::vector<std::pair<std::string, int64_t>>{
                         {"c2c_bob", 0}, {"c2c_carol", 20001}, {"c2c_erin", 6017}}));
  // Both bit indexes in field 3 of each entry (operation 1).
  std::vector<std::string> bodies = contacts_->requests(RecentContactService::kMarkCommand);
  ASSERT_EQ(bodies.size(), 1u);
  nerova::testing::PbWireReader request;
  ASSERT_TRUE(request.Parse(bodies[0]));
  std::vector<nerova::testing::PbWireReader> entries = request.Messages(2);
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.Number(1), 1u);
    EXPECT_EQ(entry.Numbers(3), (std::vector<uint64_t>{0, 1}));
    EXPECT_TRUE(entry.Numbers(4).empty());
  }

  OperationAnswer custom =
      RunOperation([&](auto done) { manager_->SetConversationCustomData(keys, "pinned-note", std::move(done)); });
  ASSERT_EQ(custom.code, 0);

  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  EXPECT_EQ(OperationFind(list, "c2c_bob")->mark_value, 3u);
  EXPECT_EQ(OperationFind(list, "c2c_bob")->custom_data, "pinned-note");
  EXPECT_EQ(OperationFind(list, "c2c_carol")->mark_value, 0u) << "refused: unchanged in memory too";
  EXPECT_EQ(OperationFind(list, "c2c_carol")->custom_data, "");

  // Marks the server never sees.
  for (std::set<uint64_t> types : {std::set<uint64_t>{16}, std::set<uint64_t>{0}}) {
    OperationAnswer refused =
        RunOperation([&](auto done) { manager_->MarkConversation(keys, types, true, std::move(done)); });
    EXPECT_EQ(refused.code, 6017);
    EXPECT_EQ(refused.message, "invalid mark type list");
  }
  EXPECT_EQ(contacts_->requests(RecentContactService::kMarkCommand).size(), 2u);

  // What was stored survives the next login.
  Logout();
  Login("alice");
  list = ListAll();
  EXPECT_EQ(OperationFind(list, "c2c_bob")->mark_value, 3u);
  EXPECT_EQ(OperationFind(list, "c2c_carol")->mark_value, 0u);
}

TEST_F(ConversationOperationTest, CustomDataLongerThanARowHoldsIsRefusedBeforeItIsSent) {
  const std::vector<im::ConversationKey> bob = {{1, "bob"}};
  const std::string fits(1024, 'f');
  ASSERT_EQ(RunOperation([&](auto done) { manager_->SetConversationCustomData(bob, fits, std::move(done)); }).code, 0);
  OperationAnswer refused = RunOperation(
      [&](auto done) { manager_->SetConversationCustomData(bob, fits + "x", std::move(done)); });
  EXPECT_EQ(refused.code, 6017);
  EXPECT_EQ(contacts_->requests(RecentContactService::kMarkCommand).size(), 1u);
  // In memory and, after a new login, in the table: the data that fits.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
    ASSERT_NE(OperationFind(list, "c2c_bob"), nullptr);
    EXPECT_TRUE(OperationFind(list, "c2c_bob")->custom_data == fits)
        << round << ": " << OperationFind(list, "c2c_bob")->custom_data.size() << " bytes";
    if (round == 0) {
      Logout();
      Login("alice");
    }
  }
}

TEST_F(ConversationOperationTest, AFirstDraftCreatesTheConversationAndClearingItKeepsTheRow) {
  auto draft = std::make_unique<im::DraftMessage>();
  draft->custom_info = "half a sentence";
  OperationAnswer set = RunResult([&](ResultCallback done) {
    manager_->SetDraftMessage(im::ConversationKey(1, "erin"), std::move(draft), std::move(done));
  });
  EXPECT_EQ(set.code, 0);
  ASSERT_TRUE(Waiters().WaitUntil([&] {
    auto keys = app_->new_keys();
    return std::find(keys.begin(), keys.end(), "c2c_erin") != keys.end();
  }));
  std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->GetConversationKey().ToString(), "c2c_erin");
  ASSERT_NE(list[0]->draft, nullptr);
  EXPECT_EQ(list[0]->draft->custom_info, "half a sentence");
  EXPECT_NE(list[0]->draft->edit_time, 0u);

  OperationAnswer cleared = RunResult([&](ResultCallback done) {
    manager_->SetDraftMessage(im::ConversationKey(1, "erin"), nullptr, std::move(done));
  });
  EXPECT_EQ(cleared.code, 0);
  Logout();
  Login("alice");
  list = ListAll();
  const im::Conversation* erin = OperationFind(list, "c2c_erin");
  ASSERT_NE(erin, nullptr);
  EXPECT_EQ(erin->draft, nullptr);
}

TEST_F(ConversationOperationTest, ADraftTooLargeToStoreIsRefusedAndTheDraftBeforeStays) {
  const im::ConversationKey bob(1, "bob");
  auto draft = std::make_unique<im::DraftMessage>();
  draft->custom_info = "short";
  ASSERT_EQ(RunResult([&](ResultCallback done) { manager_->SetDraftMessage(bob, std::move(draft), std::move(done)); })
                .code,
            0);
  // At the content column's bound the draft no longer fits.
  draft = std::make_unique<im::DraftMessage>();
  draft->custom_info = std::string(102400, 'x');
  OperationAnswer refused =
      RunResult([&](ResultCallback done) { manager_->SetDraftMessage(bob, std::move(draft), std::move(done)); });
  EXPECT_EQ(refused.code, 6017);
  // Neither in memory nor, after a new login, in the table was it lost.
  for (int round = 0; round < 2; ++round) {
    std::vector<std::unique_ptr<im::Conversation>> list = ListAll();
    const im::Conversation* listed = OperationFind(list, "c2c_bob");
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(listed->draft, nullptr) << round;
    EXPECT_TRUE(listed->draft->custom_info == "short")
        << "a draft of " << listed->draft->custom_info.size() << " bytes";
    if (round == 0) {
      Logout();
      Login("alice");
    }
  }
}

TEST_F(ConversationOperationTest, ADraftWhoseConversationCannotBeLoadedIsRefusedAndTheRowStaysWhole) {
  // bob's row as the table holds it.
  auto read_row = [&] {
    std::shared_ptr<im::Conversation> row;
    std::atomic<bool> done{false};
    OnLogicThread([&] {
      manager_->storage()->GetConversationList(
          {im::ConversationKey(1, "bob")},
          base::BindOnce(
              [](std::shared_ptr<im::Conversation>* out, std::atomic<bool>* done, int32_t, const std::string&,
                 std::vector<std::shared_ptr<im::Conversation>> list) {
                if (!list.empty()) *out = list.front();
                *done = true;
                Waiters().Changed();
              },
              &row, &done));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
    return row;
  };
  std::shared_ptr<im::Conversation> before = read_row();
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(before->last_message_key.IsValid());

  // The cache's queue is full when the draft's conversation is asked for.
  std::atomic<size_t> flood_left{QueueLimit()};
  OperationAnswer set = RunResult([&](ResultCallback done) {
    FillCacheQueue(&flood_left);
    auto draft = std::make_unique<im::DraftMessage>();
    draft->custom_info = "lost words";
    manager_->SetDraftMessage(im::ConversationKey(1, "bob"), std::move(draft), std::move(done));
  });
  EXPECT_EQ(set.code, ConversationCache::kTooFrequentCode);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return flood_left.load() == 0; }));

  std::shared_ptr<im::Conversation> after = read_row();
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->draft, nullptr);
  EXPECT_EQ(after->unread_message_count, before->unread_message_count);
  EXPECT_EQ(after->active_time, before->active_time);
  EXPECT_TRUE(after->last_message_key == before->last_message_key);
}

TEST_F(ConversationOperationTest, AMarkOrPinWhoseConversationsCannotBeLoadedIsAnsweredWithThatFailure) {
  // The cache's queue is full when the conversations are asked for: the
  // caller hears the cache's code, not that the conversations do not exist,
  // and nothing is sent.
  std::atomic<size_t> flood_left{QueueLimit()};
  OperationAnswer marked = RunOperation([&](auto done) {
    FillCacheQueue(&flood_left);
    manager_->MarkConversation({{1, "bob"}}, {1}, true, std::move(done));
  });
  EXPECT_EQ(marked.code, ConversationCache::kTooFrequentCode);
  EXPECT_TRUE(marked.results.empty());
  ASSERT_TRUE(Waiters().WaitUntil([&] { return flood_left.load() == 0; }));
  EXPECT_TRUE(contacts_->requests(RecentContactService::kMarkCommand).empty());

  flood_left = QueueLimit();
  OperationAnswer pinned = RunResult([&](ResultCallback done) {
    FillCacheQueue(&flood_left);
    manager_->PinConversation(im::ConversationKey(1, "bob"), true, std::move(done));
  });
  EXPECT_EQ(pinned.code, ConversationCache::kTooFrequentCode);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return flood_left.load() == 0; }));
  EXPECT_TRUE(contacts_->requests(RecentContactService::kTopCommand).empty());
}

}  // namespace
}  // namespace conversation_road
