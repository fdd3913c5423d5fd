// History pages through the real engine against the local test service:
// stored and server messages merged into pages in order, both directions,
// paged by position; the caller's option untouched; a C2C synchronisation
// page that only counts older messages has them fetched from the cloud; a
// message deleted here stays deleted whatever the cloud says of it; a
// history request under way at logout answers once and nothing of it
// reaches the next user's session.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "testing/server/message_bodies.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::MessageService;
using nerova::testing::TestMessage;

struct HistoryItem {
  std::string text;
  std::string sender;
  uint64_t time = 0;
  uint64_t sequence = 0;
  bool self_read = false;
  int32_t status = 0;
  im::MessageKey key;
};

struct Page {
  int32_t code = -1;
  std::vector<HistoryItem> items;

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const HistoryItem& item : items) out.push_back(item.text);
    return out;
  }
};

// Calls the engine's history operation and waits for its one answer.
class HistoryRoadTest : public MessageRoadTest {
 protected:
  Page C2CPage(const std::string& peer, const im::MessageListGetOption& option) {
    return Fetch([&](auto callback) { engine_->GetC2CHistoryMessageList(peer, option, callback); });
  }
  Page GroupPage(const std::string& group_id, const im::MessageListGetOption& option) {
    return Fetch([&](auto callback) { engine_->GetGroupHistoryMessageList(group_id, option, callback); });
  }

  // Pages towards older messages from the newest, |count| at a time, until
  // a page comes back empty.
  std::vector<HistoryItem> PageOlder(bool group, const std::string& id, uint32_t count) {
    std::vector<HistoryItem> all;
    im::MessageListGetOption option;
    option.count = count;
    for (int pages = 0; pages < 20; ++pages) {
      const Page page = group ? GroupPage(id, option) : C2CPage(id, option);
      EXPECT_EQ(page.code, 0);
      if (page.items.empty()) break;
      EXPECT_LE(page.items.size(), count);
      all.insert(all.end(), page.items.begin(), page.items.end());
      option.from_position = std::make_unique<im::MessageKey>(page.items.back().key);
    }
    return all;
  }

 private:
  template <typename Call>
  Page Fetch(Call call) {
    auto page = std::make_shared<Page>();
    auto answers = std::make_shared<std::atomic<int>>(0);
    call([page, answers](int32_t code, const std::string&, std::vector<std::unique_ptr<im::Message>> messages) {
      for (const auto& m : messages) {
        HistoryItem item;
        if (!m->message_elements.empty()) {
          if (auto* text = dynamic_cast<const im::TextElement*>(m->message_elements[0].get())) item.text = text->content;
        }
        item.sender = m->sender_user_id;
        item.time = m->server_time;
        item.sequence = m->sequence;
        item.self_read = m->is_self_read;
        item.status = m->message_status;
        item.key = m->GetMessageKey();
        page->items.push_back(std::move(item));
      }
      page->code = code;
      ++*answers;
      Waiters().Changed();
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return answers->load() > 0; }));
    OnLogicThread([] {});
    EXPECT_EQ(answers->load(), 1);
    return *page;
  }
};

std::string HistoryText(int i) { return "history " + std::to_string(i); }

TEST_F(HistoryRoadTest, C2CPagesMergeStoredAndCloudMessagesInOrderInBothDirections) {
  // Six messages come by the synchronisation at login (stored and on the
  // server); two older and four newer ones only the server has.
  auto add = [&](int i, uint32_t time) {
    const bool from_bob = i % 2 == 0;
    messages_->store().AddC2CMessage(
        C2CText(from_bob ? "bob" : "alice", from_bob ? "alice" : "bob", time, HistoryText(i)));
  };
  for (int i = 2; i < 8; ++i) add(i, now_ - 100 + i);
  Login("alice");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == 6; }));
  ASSERT_EQ(StoredC2CCount("bob"), 6u);
  for (int i = 0; i < 2; ++i) add(i, now_ - 200 + i);
  for (int i = 8; i < 12; ++i) add(i, now_ - 100 + i);
  const uint64_t read_time = now_ - 100 + 5;
  TestConversations::Set(read_time, 0, 0);

  // The caller's option object is left as it was.
  im::MessageListGetOption option;
  option.count = 5;
  option.from_position = std::make_unique<im::MessageKey>();
  option.from_position->server_time = now_ + 1000;
  const std::string before = option.ToString();
  const Page first = C2CPage("bob", option);
  EXPECT_EQ(option.ToString(), before);
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.texts(), (std::vector<std::string>{HistoryText(11), HistoryText(10), HistoryText(9), HistoryText(8), HistoryText(7)}));

  // Older pages by position reach every message once, newest first.
  const std::vector<HistoryItem> older = PageOlder(false, "bob", 5);
  std::vector<std::string> texts;
  for (const HistoryItem& item : older) texts.push_back(item.text);
  std::vector<std::string> expected;
  for (int i = 11; i >= 0; --i) expected.push_back(HistoryText(i));
  EXPECT_EQ(texts, expected);
  for (const HistoryItem& item : older) {
    EXPECT_EQ(item.self_read, item.sender == "alice" || item.time <= read_time) << item.text;
  }
  // What came from the server is stored now.
  EXPECT_EQ(StoredC2CCount("bob"), 12u);

  // Newer pages from a position: oldest first.
  im::MessageListGetOption newer;
  newer.count = 4;
  newer.to_older_message = false;
  newer.from_position = std::make_unique<im::MessageKey>(older[10].key);  // HistoryText(1)
  const Page up = C2CPage("bob", newer);
  EXPECT_EQ(up.code, 0);
  EXPECT_EQ(up.texts(), (std::vector<std::string>{HistoryText(2), HistoryText(3), HistoryText(4), HistoryText(5)}));

  // Without the cloud: stored messages only, cut to the count.
  im::MessageListGetOption local;
  local.count = 3;
  local.get_cloud_message = false;
  const Page stored = C2CPage("bob", local);
  EXPECT_EQ(stored.texts(), (std::vector<std::string>{HistoryText(11), HistoryText(10), HistoryText(9)}));
}

TEST_F(HistoryRoadTest, C2CMessagesSharingTimeAndSequencePageOnceEach) {
  // Both sides count their own sequences: a message of each in one second
  // can share time and sequence, and only the random number orders them.
  const uint32_t second = now_ - 50;
  auto add = [&](const std::string& from, uint32_t time, uint32_t random, const std::string& text) {
    TestMessage m = C2CText(from, from == "bob" ? "alice" : "bob", time, text);
    m.sequence = 77;
    m.random = random;
    messages_->store().AddC2CMessage(m);
  };
  add("bob", second - 1, 3, "oldest");
  add("bob", second, 1, "low");
  add("alice", second, 9, "high");
  add("bob", second, 5, "middle");
  Login("alice");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == 4; }));
  ASSERT_EQ(StoredC2CCount("bob"), 4u);
  TestConversations::Set(0, 0, 0);

  // Pages of two from the stored rows, each from the last of the one before.
  std::vector<std::string> texts;
  im::MessageListGetOption option;
  option.count = 2;
  option.get_cloud_message = false;
  for (int pages = 0; pages < 5; ++pages) {
    const Page page = C2CPage("bob", option);
    EXPECT_EQ(page.code, 0);
    if (page.items.empty()) break;
    for (const HistoryItem& item : page.items) texts.push_back(item.text);
    option.from_position = std::make_unique<im::MessageKey>(page.items.back().key);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"high", "middle", "low", "oldest"}));
}

TEST_F(HistoryRoadTest, C2CPagesReconcileStoredRowsWithTheCloudCopies) {
  Login("alice");
  const TestMessage before = C2CText("bob", "alice", now_ - 100, HistoryText(0));
  const TestMessage failed = C2CText("alice", "bob", now_ - 99, HistoryText(1));
  const TestMessage deleted = C2CText("bob", "alice", now_ - 98, HistoryText(2));
  for (const TestMessage& m : {before, failed, deleted}) messages_->store().AddC2CMessage(m);
  TestConversations::Set(0, 0, 0);

  // Stored here: |failed| as a send that failed before the server's answer
  // (no server time yet, so another key), |deleted| deleted by the user.
  auto local = [&](const TestMessage& m, int32_t status, bool stamped) {
    auto message = std::make_unique<im::Message>();
    message->message_type = 1;
    message->sender_user_id = m.sender_user_id;
    message->sender_tiny_id = m.sender_tiny_id;
    message->receiver_user_id = m.receiver_user_id;
    message->is_message_sender = m.sender_user_id == "alice";
    message->client_time = m.client_time;
    message->random = m.random;
    message->server_time = stamped ? m.server_time : 0;
    message->sequence = stamped ? m.sequence : 0;
    message->message_status = status;
    auto text = std::make_unique<im::TextElement>();
    text->content = "local copy";
    message->message_elements.push_back(std::move(text));
    return message;
  };
  std::atomic<int> stored{0};
  im::MessageKey failed_key;
  OnLogicThread([&] {
    auto done = [&stored] {
      return base::BindOnce(
          [](std::atomic<int>* stored, int32_t, const std::string&, std::unique_ptr<im::Message>) {
            ++*stored;
            Waiters().Changed();
          },
          &stored);
    };
    auto failed_row = local(failed, 3, false);
    failed_key = failed_row->GetMessageKey();
    center_->InsertLocalMessage(std::move(failed_row), done());
    center_->InsertLocalMessage(local(deleted, 4, true), done());
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return stored.load() == 2; }));

  im::MessageListGetOption option;
  option.count = 10;
  const Page page = C2CPage("bob", option);
  EXPECT_EQ(page.code, 0);
  // The failed send reached the server: the server's copy stands for it,
  // sent; the message deleted here stays hidden.
  EXPECT_EQ(page.texts(), (std::vector<std::string>{HistoryText(1), HistoryText(0)}));
  ASSERT_EQ(page.items.size(), 2u);
  EXPECT_EQ(page.items[0].status, 2);

  // The failed row took the server's key: nothing is left under its old one.
  std::atomic<int> left{-1};
  OnLogicThread([&] {
    center_->storage()->GetMessageListByKeys(
        {failed_key}, base::BindOnce(
                          [](std::atomic<int>* left, int, const std::string&,
                             std::vector<std::shared_ptr<im::Message>> messages) {
                            *left = static_cast<int>(messages.size());
                            Waiters().Changed();
                          },
                          &left));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return left.load() != -1; }));
  EXPECT_EQ(left.load(), 0);
}


TEST_F(HistoryRoadTest, C2CMessageDeletedHereStaysDeletedWhenTheCloudCopyIsRevoked) {
  Login("alice");
  TestMessage revoked = C2CText("bob", "alice", now_ - 100, HistoryText(0));
  revoked.state = TestMessage::kStateRevoked;
  revoked.revoker_tiny_id = revoked.sender_tiny_id;
  revoked.revoker_user_id = "bob";
  messages_->store().AddC2CMessage(revoked);
  TestConversations::Set(0, 0, 0);

  auto row = std::make_unique<im::Message>();
  row->message_type = 1;
  row->sender_user_id = revoked.sender_user_id;
  row->sender_tiny_id = revoked.sender_tiny_id;
  row->receiver_user_id = revoked.receiver_user_id;
  row->is_message_sender = false;
  row->client_time = revoked.client_time;
  row->random = revoked.random;
  row->server_time = revoked.server_time;
  row->sequence = revoked.sequence;
  row->message_status = 4;
  auto text = std::make_unique<im::TextElement>();
  text->content = "deleted here";
  row->message_elements.push_back(std::move(text));
  const im::MessageKey key = row->GetMessageKey();
  std::atomic<int> stored{0};
  OnLogicThread([&] {
    center_->InsertLocalMessage(std::move(row), base::BindOnce(
                                                    [](std::atomic<int>* stored, int32_t, const std::string&,
                                                       std::unique_ptr<im::Message>) {
                                                      ++*stored;
                                                      Waiters().Changed();
                                                    },
                                                    &stored));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return stored.load() == 1; }));

  im::MessageListGetOption option;
  option.count = 10;
  const Page page = C2CPage("bob", option);
  EXPECT_EQ(page.code, 0);
  EXPECT_TRUE(page.items.empty());

  // The row keeps the user's deletion: marked revoked it would come back
  // in every later page.
  std::atomic<int> status{-1};
  OnLogicThread([&] {
    center_->storage()->GetMessageListByKeys(
        {key}, base::BindOnce(
                   [](std::atomic<int>* status, int, const std::string&,
                      std::vector<std::shared_ptr<im::Message>> messages) {
                     *status = messages.size() == 1 ? messages[0]->message_status : -2;
                     Waiters().Changed();
                   },
                   &status));
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return status.load() != -1; }));
  EXPECT_EQ(status.load(), 4);
  EXPECT_TRUE(C2CPage("bob", option).items.empty());
}
TEST_F(HistoryRoadTest, GroupPagesMergeStoredAndCloudMessagesInOrderInBothDirections) {
  // Sequences 1-4 only on the server, 5-7 pushed (stored), 8-10 only on
  // the server again.
  for (int i = 1; i <= 4; ++i) messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ - 100 + i, HistoryText(i)));
  Login("alice");
  for (int i = 5; i <= 7; ++i) pushes_->DeliverGroup(GroupText("bob", "g1", now_ - 100 + i, HistoryText(i)), {"alice"});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == 3; }));
  ASSERT_EQ(StoredGroupCount("g1"), 3u);
  for (int i = 8; i <= 10; ++i) messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ - 100 + i, HistoryText(i)));
  TestConversations::Set(0, 0, 6);

  const std::vector<HistoryItem> older = PageOlder(true, "g1", 4);
  std::vector<uint64_t> sequences;
  for (const HistoryItem& item : older) {
    sequences.push_back(item.sequence);
    EXPECT_EQ(item.self_read, item.sequence <= 6) << item.sequence;
  }
  EXPECT_EQ(sequences, (std::vector<uint64_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(StoredGroupCount("g1"), 10u);

  // A position that names only a sequence includes the message at it; the
  // caller's option keeps its sequence.
  im::MessageListGetOption by_sequence;
  by_sequence.count = 3;
  by_sequence.from_position = std::make_unique<im::MessageKey>();
  by_sequence.from_position->sequence = 5;
  const Page at = GroupPage("g1", by_sequence);
  EXPECT_EQ(by_sequence.from_position->sequence, 5u);
  EXPECT_EQ(at.code, 0);
  EXPECT_EQ(at.texts(), (std::vector<std::string>{HistoryText(5), HistoryText(4), HistoryText(3)}));

  // Newer from sequence 3, and newer again from the end of that page.
  im::MessageListGetOption newer;
  newer.count = 4;
  newer.to_older_message = false;
  newer.from_position = std::make_unique<im::MessageKey>(older[7].key);  // sequence 3
  const Page up = GroupPage("g1", newer);
  EXPECT_EQ(up.texts(), (std::vector<std::string>{HistoryText(4), HistoryText(5), HistoryText(6), HistoryText(7)}));
  newer.from_position = std::make_unique<im::MessageKey>(up.items.back().key);
  const Page rest = GroupPage("g1", newer);
  EXPECT_EQ(rest.texts(), (std::vector<std::string>{HistoryText(8), HistoryText(9), HistoryText(10)}));

  // A sequence list answers as many messages as it names.
  im::MessageListGetOption list;
  list.sequence_list = {2, 9};
  const Page listed = GroupPage("g1", list);
  EXPECT_EQ(listed.code, 0);
  EXPECT_EQ(listed.texts(), (std::vector<std::string>{HistoryText(9), HistoryText(2)}));
}

// The group requests the service received since |from| (an index into
// them), decoded.
std::vector<nerova::testing::TestGroupRequest> GroupRequests(const nerova::testing::TestService& service, size_t from) {
  std::vector<nerova::testing::TestGroupRequest> out;
  for (const auto& request : service.ReceivedRequests()) {
    if (request.command != MessageService::kGroupGetCommand) continue;
    nerova::testing::TestGroupRequest decoded;
    EXPECT_TRUE(nerova::testing::MessageBodies::ReadGroupRequest(request.body, &decoded));
    out.push_back(decoded);
  }
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(from, out.size())));
  return out;
}

TEST_F(HistoryRoadTest, GroupCloudFetchesAskForWhatEachKindNeeds) {
  for (int i = 1; i <= 120; ++i) {
    messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ - 1000 + i, HistoryText(i)));
  }
  Login("alice");
  TestConversations::Set(0, 0, 0);

  // From sequence 100 towards older messages: 21 asked from 101 (the
  // position moved by one to include 100, one more to drop the position).
  im::MessageListGetOption from;
  from.count = 20;
  from.from_position = std::make_unique<im::MessageKey>();
  from.from_position->sequence = 100;
  size_t seen = GroupRequests(*service_, 0).size();
  const Page page = GroupPage("g1", from);
  ASSERT_EQ(page.items.size(), 20u);
  EXPECT_EQ(page.items.front().sequence, 100u);
  EXPECT_EQ(page.items.back().sequence, 81u);
  std::vector<nerova::testing::TestGroupRequest> requests = GroupRequests(*service_, seen);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, 0u);
  EXPECT_EQ(requests[0].last_sequence, 101u);
  EXPECT_EQ(requests[0].count, 21u);

  // 45 listed sequences go out in pages of 20, 20 and 5.
  im::MessageListGetOption listed;
  for (uint64_t sequence = 1; sequence <= 45; ++sequence) listed.sequence_list.push_back(sequence);
  seen += requests.size();
  const Page by_list = GroupPage("g1", listed);
  EXPECT_EQ(by_list.items.size(), 45u);
  requests = GroupRequests(*service_, seen);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].sequences.size(), 20u);
  EXPECT_EQ(requests[1].sequences.size(), 20u);
  EXPECT_EQ(requests[2].sequences, (std::vector<uint64_t>{41, 42, 43, 44, 45}));

  // A time range (towards older messages it ends at the begin time): the
  // newest messages inside it, newest first.
  im::MessageListGetOption range;
  range.count = 5;
  range.begin_time = now_ - 1000 + 50;
  range.period_time = 20;
  range.get_cloud_message = true;
  const Page in_range = GroupPage("g1", range);
  EXPECT_EQ(in_range.code, 0);
  ASSERT_EQ(in_range.items.size(), 5u);
  EXPECT_EQ(in_range.texts(), (std::vector<std::string>{HistoryText(50), HistoryText(49), HistoryText(48), HistoryText(47), HistoryText(46)}));

  // A refusal of a group one no longer belongs to still answers what is
  // stored (here the pages above).
  service_->RegisterHandler(MessageService::kGroupGetCommand, [](nerova::testing::SsoRequest&) {
    return std::optional<nerova::testing::SsoAnswer>(nerova::testing::SsoAnswer{
        0, "", nerova::testing::MessageBodies::GroupAnswer(MessageService::kNotMemberCode, "not member", {}, 0, 0, 0, {})});
  });
  im::MessageListGetOption newest;
  newest.count = 3;
  newest.from_position = std::make_unique<im::MessageKey>();
  newest.from_position->sequence = 90;
  const Page refused = GroupPage("g1", newest);
  EXPECT_EQ(refused.code, 0);
  EXPECT_EQ(refused.texts(), (std::vector<std::string>{HistoryText(90), HistoryText(89), HistoryText(88)}));
}

TEST_F(HistoryRoadTest, OlderMessagesASynchronisationPageOnlyCountsAreFetchedFromTheCloud) {
  messages_->SetSyncMessagesPerPeer(2);
  for (int i = 0; i < 6; ++i) messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100 + i, HistoryText(i)));
  Login("alice");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == 6; }));
  OnLogicThread([] {});
  std::vector<std::string> texts;
  for (const auto& r : app_->received()) texts.push_back(r.text);
  std::vector<std::string> expected;
  for (int i = 0; i < 6; ++i) expected.push_back(HistoryText(i));
  EXPECT_EQ(texts, expected);
  EXPECT_GE(service_->requests_for(MessageService::kC2CCloudCommand), 1u);
  EXPECT_EQ(StoredC2CCount("bob"), 6u);
}

// The peers take their turns one after the other: one whose older messages
// come from the cloud takes its turn once they are here, the others meanwhile.
TEST_F(HistoryRoadTest, PeersWithAndWithoutACloudFetchEachArriveWholeAndInOrder) {
  nerova::testing::TestUser dave = login_->AddUser("dave", "dave-sig");
  ids_->AddUser("dave", dave.tiny_id);
  messages_->SetSyncMessagesPerPeer(2);
  const std::vector<std::pair<std::string, int>> peers = {{"bob", 6}, {"carol", 2}, {"dave", 1}};
  std::map<std::string, std::string> peer_of;
  int n = 0;
  for (const auto& [peer, count] : peers) {
    for (int i = 0; i < count; ++i, ++n) {
      messages_->store().AddC2CMessage(C2CText(peer, "alice", now_ - 100 + n, HistoryText(n)));
      peer_of[HistoryText(n)] = peer;
    }
  }
  Login("alice");
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == 9; }));
  OnLogicThread([] {});
  std::map<std::string, std::vector<std::string>> by_peer;
  for (const auto& r : app_->received()) by_peer[peer_of[r.text]].push_back(r.text);
  n = 0;
  for (const auto& [peer, count] : peers) {
    std::vector<std::string> expected;
    for (int i = 0; i < count; ++i) expected.push_back(HistoryText(n++));
    EXPECT_EQ(by_peer[peer], expected) << peer;
    EXPECT_EQ(StoredC2CCount(peer), static_cast<size_t>(count)) << peer;
  }
  EXPECT_EQ(app_->received_count(), 9u);
}

TEST_F(HistoryRoadTest, HistoryUnderWayAtLogoutAnswersOnceAndPostsNothingLater) {
  Login("alice");
  for (int i = 0; i < 3; ++i) messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100 + i, HistoryText(i)));
  for (int i = 1; i <= 3; ++i) messages_->store().AddGroupMessage(GroupText("bob", "g1", now_ - 100 + i, HistoryText(i)));
  // alice's cloud requests are held until carol is logged in.
  struct Held {
    std::mutex mutex;
    std::vector<nerova::testing::SsoRequest> requests;
  };
  auto held = std::make_shared<Held>();
  for (const char* command : {MessageService::kC2CCloudCommand, MessageService::kGroupGetCommand}) {
    service_->RegisterHandler(command, [held](nerova::testing::SsoRequest& request) {
      {
        std::lock_guard<std::mutex> lock(held->mutex);
        held->requests.push_back(request);
      }
      // Outside the lock: the waiting test holds the waiter's lock while it
      // takes this one to look at the requests.
      Waiters().Changed();
      return std::optional<nerova::testing::SsoAnswer>();
    });
  }
  struct Answers {
    std::atomic<int> count{0};
    std::mutex mutex;
    std::vector<int32_t> codes;
  };
  auto answers = std::make_shared<Answers>();
  auto callback = [answers](int32_t code, const std::string&, std::vector<std::unique_ptr<im::Message>>) {
    {
      std::lock_guard<std::mutex> lock(answers->mutex);
      answers->codes.push_back(code);
    }
    ++answers->count;
    Waiters().Changed();
  };
  im::MessageListGetOption option;
  option.count = 5;
  engine_->GetC2CHistoryMessageList("bob", option, callback);
  engine_->GetGroupHistoryMessageList("g1", option, callback);
  ASSERT_TRUE(Waiters().WaitUntil([&] {
    std::lock_guard<std::mutex> lock(held->mutex);
    return held->requests.size() == 2;
  }));
  Logout();
  ASSERT_TRUE(Waiters().WaitUntil([&] { return answers->count.load() == 2; }));
  {
    std::lock_guard<std::mutex> lock(answers->mutex);
    for (int32_t code : answers->codes) EXPECT_NE(code, 0);
  }
  const size_t received_before = app_->received_count();

  Login("carol");
  {
    std::lock_guard<std::mutex> lock(held->mutex);
    for (auto& request : held->requests) {
      const std::string body = request.command == MessageService::kC2CCloudCommand
                                   ? messages_->AnswerC2CCloud("alice", request.body)
                                   : messages_->AnswerGroupGet(request.body);
      request.responder.Answer(nerova::testing::SsoAnswer{0, "", body});
    }
  }
  pushes_->DeliverC2C(C2CText("bob", "carol", now_ + 10, "for carol"));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() == received_before + 1; }));
  OnLogicThread([] {});

  EXPECT_EQ(answers->count.load(), 2);
  EXPECT_EQ(app_->received().back().text, "for carol");
  // carol's store holds only her own message.
  EXPECT_EQ(StoredC2CCount("bob"), 1u);
  EXPECT_EQ(StoredGroupCount("g1"), 0u);
}

}  // namespace
}  // namespace road_test
