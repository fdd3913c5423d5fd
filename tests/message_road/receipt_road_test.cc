// Read receipts, translation and speech to text through the real engine and
// message center against the local test service: receipts queued for
// others' messages and sent in batches, the notices that reach the sender's
// own messages (and forged ones that do not), group counts, the read
// members' pages and their stored copy, and the translation and speech
// requests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/message/receipt/message_read_receipt.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "testing/server/message_bodies.h"
#include "testing/server/receipt_service.h"
#include "testing/server/translate_service.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::ReceiptService;
using nerova::testing::TestMessage;
using nerova::testing::TranslateService;

// The group tests each register this ID with their own member list, and the expected counts follow
// from that list less the sender. With alice, bob and carol and a message from bob, one reader
// leaves one unread.
constexpr char kGroupID[] = "@TGS#receipt";

// One answer of ReadMembers. The callback appends to the two lists, so a page needs a fresh
// Members if its lists are to be compared on their own.
struct Members {
  // Stays -1 until the answer is in. The callback stores it after the plain fields, so a thread
  // that sees another value can read those fields without a lock.
  std::atomic<int> code{-1};
  std::string message;
  std::vector<std::string> read;
  std::vector<std::string> unread;
  uint64_t next = 0;
  bool finished = false;
};

class ReceiptRoadTest : public MessageRoadTest {
 protected:
  // The base fixture runs first because the login, ID, message and push helpers used below come
  // from it. Dave is registered with both login_ and ids_ under the one tiny ID that login_
  // assigned.
  void SetUp() override {
    MessageRoadTest::SetUp();
    nerova::testing::TestUser dave = login_->AddUser("dave", "dave-sig");
    ids_->AddUser("dave", dave.tiny_id);
    receipts_ = std::make_unique<ReceiptService>(service_.get(), messages_.get(), pushes_.get());
    translations_ = std::make_unique<TranslateService>(service_.get());
  }
  // The base teardown runs while both services still exist, and they are released after it.
  void TearDown() override {
    MessageRoadTest::TearDown();
    receipts_.reset();
    translations_.reset();
  }

  // Builds the key as the logged-in user would hold it: |self| tells whether that user sent the
  // message, so bob's message has false when alice is logged in. The sequence is copied as it
  // stands, so a group message needs the one returned by DeliverGroup put into |m| first.
  static im::MessageKey KeyOf(const TestMessage& m, bool self) {
    im::MessageKey key;
    key.message_type = m.is_group() ? 2 : 1;
    key.is_message_sender = self;
    key.sender_user_id = m.sender_user_id;
    key.sender_tiny_id = m.sender_tiny_id;
    key.receiver_user_id = m.receiver_user_id;
    key.receiver_tiny_id = m.receiver_tiny_id;
    key.group_id = m.group_id;
    key.client_time = m.client_time;
    key.server_time = m.server_time;
    key.sequence = m.sequence;
    key.random = m.random;
    return key;
  }

  // Alice sends a text asking for receipts to bob (C2C) or to the group.
  std::unique_ptr<im::Message> Send(const std::string& to, bool group) {
    // Guards |sent|, which the callback fills and this thread takes out at the end.
    std::mutex mutex;
    std::unique_ptr<im::Message> sent;
    std::atomic<int> code{-1};
    auto message = std::make_unique<im::Message>();
    message->message_type = group ? 2 : 1;
    (group ? message->group_id : message->receiver_user_id) = to;
    // Without this flag the sent message would not be one that asks for receipts, which the tests
    // of notices and counts start from.
    message->need_read_receipt = true;
    auto text = std::make_unique<im::TextElement>();
    text->content = "please read";
    message->message_elements.push_back(std::move(text));
    engine_->SendMessage(std::move(message), nullptr,
                         [&](int32_t c, const std::string&, std::unique_ptr<im::Message> result) {
                           {
                             std::lock_guard<std::mutex> lock(mutex);
                             sent = std::move(result);
                           }
                           // Set after |sent| is in place, since this is the value the wait below
                           // looks at. In the other order the waiter could return a null message.
                           code = c;
                           Waiters().Changed();
                         });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    EXPECT_EQ(code.load(), 0);
    std::lock_guard<std::mutex> lock(mutex);
    return sent;
  }

  // Returns the code of the call itself. Code 0 does not tell that a batch has reached the
  // service, so the tests follow it with FlushReceipts.
  int32_t SendReceipts(const std::vector<im::MessageKey>& keys) {
    std::atomic<int> code{-1};
    engine_->SendMessageReceipts(keys, [&](int32_t c, const std::string&) {
      code = c;
      Waiters().Changed();
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    return code.load();
  }

  // Runs the due receipt batches by hand until the service has |total|
  // requests of |command|.
  bool FlushReceipts(const char* command, size_t total) {
    // |total| counts requests since the service was created, not new ones, so a test that has
    // already seen two batches asks for 3 to get one more. The loop gives up after 100 rounds, and
    // the result is then false.
    for (int round = 0; round < 100 && receipts_->requests(command) < total; ++round) {
      // Read before the timer is fired, so a request that arrives before the wait starts still
      // counts as progress.
      const size_t before = receipts_->requests(command);
      OnLogicThread([this] {
        MessageReadReceipt* receipt = center_->read_receipt();
        // A round that finds no timer running fires nothing and just waits, which leaves time for
        // work under way to start the next one.
        if (receipt->timer_running()) receipt->FireReceiptTimerForTesting();
      });
      // The result is dropped on purpose: a round without a new request is not a failure, it leads
      // to another round.
      Waiters().WaitUntil([&] { return receipts_->requests(command) > before; }, std::chrono::seconds(3));
    }
    // More requests than asked for also pass here, so the tests check the exact number of batches
    // themselves.
    return receipts_->requests(command) >= total;
  }

  // The stored copy of a message, read again until |done| holds.
  std::shared_ptr<im::Message> StoredWhen(const im::MessageKey& key,
                                          const std::function<bool(const im::Message&)>& done) {
    // Holds the latest copy read. It is returned even when |done| did not hold before the
    // deadline, and is null if the last read found nothing, so callers check the expected field
    // again.
    std::shared_ptr<im::Message> found;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      std::atomic<bool> answered{false};
      std::shared_ptr<im::Message> read;
      // Storage is reached on the logic thread, and its answer comes through a callback, so the
      // end of this block does not mean that |read| is filled.
      OnLogicThread([&] {
        center_->storage()->GetMessage(key, base::BindOnce(
                                                [](std::shared_ptr<im::Message>* out, std::atomic<bool>* answered,
                                                   int, const std::string&, std::shared_ptr<im::Message> m) {
                                                  *out = std::move(m);
                                                  *answered = true;
                                                  Waiters().Changed();
                                                },
                                                &read, &answered));
      });
      // The callback writes to locals of this round, so the round must not end before it has
      // answered.
      EXPECT_TRUE(Waiters().WaitUntil([&] { return answered.load(); }));
      found = read;
      if (found && done(*found)) return found;
    }
    return found;
  }

  // The stored read members of a group message, as (read, unread) user IDs.
  std::pair<std::vector<std::string>, std::vector<std::string>> StoredMembers(const std::string& group_id,
                                                                             uint64_t sequence) {
    // Set by the callback after both lists are filled, so the wait below also covers |out|.
    std::atomic<bool> answered{false};
    std::pair<std::vector<std::string>, std::vector<std::string>> out;
    OnLogicThread([&] {
      center_->storage()->GetGroupMessageReadMembers(
          group_id, sequence,
          base::BindOnce(
              [](decltype(out)* out, std::atomic<bool>* answered, int, const std::string&,
                 MessageStorageCodec::ReadMemberList read, MessageStorageCodec::ReadMemberList unread) {
                // An entry is a pair of tiny ID and user ID. The user ID is kept, so the tests can
                // compare names in stored order.
                for (const auto& e : read) out->first.push_back(e.second);
                for (const auto& e : unread) out->second.push_back(e.second);
                *answered = true;
                Waiters().Changed();
              },
              &out, &answered));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return answered.load(); }));
    return out;
  }

  // A |filter| of 0 asks for members who have read the message and 1 for those who have not.
  // |next| is 0 for the first page and then the next value of the page before. The message is
  // cloned, so the caller keeps its own and can ask again.
  void ReadMembers(const im::Message& message, uint32_t filter, uint64_t next, uint32_t count, Members* out) {
    engine_->GetGroupMessageReadMembers(
        message.Clone(), filter, next, count,
        [out](int32_t c, const std::string& text, const im::GroupMessageReadMembers& page) {
          out->message = text;
          for (const auto& m : page.read_member_list) out->read.push_back(m.user_id);
          for (const auto& m : page.unread_member_list) out->unread.push_back(m.user_id);
          out->next = page.next_sequence;
          out->finished = page.is_finished;
          // Must stay the last field written, because the wait below returns as soon as it
          // changes.
          out->code = c;
          Waiters().Changed();
        });
    // A fatal failure here leaves this helper but not the test that called it; the test goes on
    // with |out| as it is.
    ASSERT_TRUE(Waiters().WaitUntil([&] { return out->code.load() != -1; }));
  }

  std::unique_ptr<ReceiptService> receipts_;
  std::unique_ptr<TranslateService> translations_;
};

// Three of bob's messages arrive, two of them asking for receipts. The batches seen by the service
// show which keys were let through, as the call answers 0 even when some keys are dropped.
TEST_F(ReceiptRoadTest, C2CReceiptsGoOnlyForOthersMessagesThatAskedAndOnlyOnce) {
  Login("alice");
  TestMessage asked = C2CText("bob", "alice", now_ + 1, "read me");
  asked.need_read_receipt = true;
  TestMessage plain = C2CText("bob", "alice", now_ + 2, "no receipt");
  TestMessage later = C2CText("bob", "alice", now_ + 3, "read me too");
  later.need_read_receipt = true;
  for (const TestMessage& m : {asked, plain, later}) pushes_->DeliverC2C(m);
  ASSERT_TRUE(pushes_->WaitForAcks(3, std::chrono::seconds(30)));
  // The acks show that the pushes were taken in; this second wait makes sure the app has been
  // handed the messages too.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 3; }));
  // A key of alice's own message is never a receipt.
  im::MessageKey own = KeyOf(C2CText("alice", "bob", now_ + 4, "mine"), true);

  EXPECT_EQ(SendReceipts({KeyOf(asked, false), KeyOf(plain, false), own}), 0);
  ASSERT_TRUE(FlushReceipts(ReceiptService::kC2CReceiptCommand, 1));
  // The service names a message by its tiny IDs, the low 32 bits of its sequence and its random,
  // with no group for C2C.
  nerova::testing::TestMessageKey named{asked.sender_tiny_id, asked.receiver_tiny_id,
                                        static_cast<uint32_t>(asked.sequence), asked.random, ""};
  EXPECT_TRUE(receipts_->C2CRead("alice", named));
  ASSERT_EQ(receipts_->c2c_receipt_batches().size(), 1u);
  EXPECT_EQ(receipts_->c2c_receipt_batches().front(), (std::vector<uint64_t>{asked.sequence}));
  // The sent mark may reach storage later than the request reaches the service, so it is polled
  // for. Having it stored before the second call makes that call a real repeat.
  std::shared_ptr<im::Message> stored =
      StoredWhen(KeyOf(asked, false), [](const im::Message& m) { return m.has_sent_receipt; });
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->has_sent_receipt);

  // Asked again with a new one: only the new one goes.
  EXPECT_EQ(SendReceipts({KeyOf(asked, false), KeyOf(later, false)}), 0);
  // The total is 2 because the first batch still counts.
  ASSERT_TRUE(FlushReceipts(ReceiptService::kC2CReceiptCommand, 2));
  ASSERT_EQ(receipts_->c2c_receipt_batches().size(), 2u);
  EXPECT_EQ(receipts_->c2c_receipt_batches().back(), (std::vector<uint64_t>{later.sequence}));
}

// Covers how queued group receipts are split: by group, in order of sequence, and by size. The
// request totals run through the whole test: two batches for the two groups, three for the
// backlog, and one for the final key.
TEST_F(ReceiptRoadTest, GroupReceiptsOfOneSecondGoOutAsOneBatchPerGroupAndAreCounted) {
  messages_->groups().AddGroup(kGroupID, "Public", {"alice", "bob", "carol"});
  messages_->groups().AddGroup("@TGS#second", "Public", {"alice", "bob"});
  Login("alice");
  std::vector<TestMessage> first;
  for (uint32_t i = 0; i < 3; ++i) {
    TestMessage m = GroupText("bob", kGroupID, now_ + 1 + i, "g" + std::to_string(i));
    m.need_read_receipt = true;
    // The sequence given out on delivery is written back, or KeyOf would build a key that does not
    // name the delivered message.
    m.sequence = pushes_->DeliverGroup(m, {"alice", "bob", "carol"});
    first.push_back(m);
  }
  TestMessage other = GroupText("bob", "@TGS#second", now_ + 10, "other");
  other.need_read_receipt = true;
  other.sequence = pushes_->DeliverGroup(other, {"alice", "bob"});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 4; }));

  // Two calls within the second; the first group's keys are the lowest.
  // A key of alice's own message in the group is no receipt.
  TestMessage own = GroupText("alice", kGroupID, now_ + 4, "mine");
  // This message is not delivered, so it gets a sequence by hand. If its key were let through, 99
  // would show up in the batch checked below.
  own.sequence = 99;
  // The keys are given out of order, third and first here and second in the next call, so the
  // sorted batch shows that both calls were merged and ordered.
  EXPECT_EQ(SendReceipts({KeyOf(first[2], false), KeyOf(first[0], false), KeyOf(own, true)}), 0);
  EXPECT_EQ(SendReceipts({KeyOf(other, false), KeyOf(first[1], false)}), 0);
  ASSERT_TRUE(FlushReceipts(ReceiptService::kGroupReceiptCommand, 2));
  const auto batches = receipts_->group_receipt_batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0], (std::vector<uint64_t>{first[0].sequence, first[1].sequence, first[2].sequence}));
  EXPECT_EQ(batches[1], (std::vector<uint64_t>{other.sequence}));
  // Bob sent the message, so two of the three members count: alice has read it and carol has not.
  EXPECT_EQ(receipts_->GroupCounts(kGroupID, first[0].sequence), std::make_pair(1u, 1u));
  EXPECT_EQ(receipts_->GroupReaders(kGroupID, first[0].sequence), (std::vector<std::string>{"alice"}));
  std::shared_ptr<im::Message> stored =
      StoredWhen(KeyOf(first[1], false), [](const im::Message& m) { return m.has_sent_receipt; });
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->has_sent_receipt);

  // A backlog of one group leaves a hundred at a time, low 32 bits of each
  // sequence.
  std::vector<im::MessageKey> backlog;
  for (uint64_t i = 0; i < 250; ++i) {
    im::MessageKey key = KeyOf(first[0], false);
    // The sequences run from 2^32 + 1000 to 2^32 + 1249. Cut to 32 bits they become 1000 to 1249,
    // which the first and last entries below confirm.
    key.sequence = (uint64_t{1} << 32) + 1000 + i;
    backlog.push_back(key);
  }
  EXPECT_EQ(SendReceipts(backlog), 0);
  // 250 keys make batches of 100, 100 and 50, and with the two earlier requests that gives 5.
  ASSERT_TRUE(FlushReceipts(ReceiptService::kGroupReceiptCommand, 5));
  const auto all = receipts_->group_receipt_batches();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[2].size(), 100u);
  EXPECT_EQ(all[3].size(), 100u);
  EXPECT_EQ(all[4].size(), 50u);
  EXPECT_EQ(all[2].front(), 1000u);
  EXPECT_EQ(all[4].back(), 1249u);

  // Behind an ordinary group's key (which the engine's check looks at), a
  // community group's receipts are dropped here and never reach the server.
  im::MessageKey community = KeyOf(first[0], false);
  community.group_id = "@QRV#_community";
  // A sequence that no earlier key used, so the last batch would differ if this key were sent
  // along with the other one.
  community.sequence = first[2].sequence + 1;
  // The receipt for first[0] has gone out before, yet it is sent again here as the sixth request.
  // The C2C test expects the opposite for a repeated key.
  EXPECT_EQ(SendReceipts({KeyOf(first[0], false), community}), 0);
  ASSERT_TRUE(FlushReceipts(ReceiptService::kGroupReceiptCommand, 6));
  bool idle = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Reaching six requests does not show that a seventh is not on its way. The timer is fired until
  // nothing is scheduled or pending, and then the count below is final.
  while (!idle && std::chrono::steady_clock::now() < deadline) {
    OnLogicThread([&] {
      MessageReadReceipt* receipt = center_->read_receipt();
      if (receipt->timer_running()) receipt->FireReceiptTimerForTesting();
      idle = !receipt->scheduled() && receipt->pending_receipt_count() == 0;
    });
  }
  EXPECT_TRUE(idle);
  EXPECT_EQ(receipts_->requests(ReceiptService::kGroupReceiptCommand), 6u);
  EXPECT_EQ(receipts_->group_receipt_batches().back(), (std::vector<uint64_t>{first[0].sequence}));
}

// Real and forged notices are mixed, then events, stored copies and server counts are compared.
// Alice's three messages have separate roles: one read in C2C, one read in the group, and one left
// unread.
TEST_F(ReceiptRoadTest, SenderGetsNoticesOnlyForItsOwnMessagesAndTheCountsAreKept) {
  messages_->groups().AddGroup(kGroupID, "Public", {"alice", "bob", "carol"});
  Login("alice");
  std::unique_ptr<im::Message> to_bob = Send("bob", false);
  std::unique_ptr<im::Message> in_group = Send(kGroupID, true);
  std::unique_ptr<im::Message> unread = Send(kGroupID, true);
  ASSERT_TRUE(to_bob && in_group && unread);
  TestMessage from_bob = C2CText("bob", "alice", now_ + 5, "bob's");
  pushes_->DeliverC2C(from_bob);
  TestMessage bobs_group = GroupText("bob", kGroupID, now_ + 6, "bob's group");
  bobs_group.need_read_receipt = true;
  bobs_group.sequence = pushes_->DeliverGroup(bobs_group, {"alice", "bob", "carol"});
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= 2; }));
  const uint64_t bob = from_bob.sender_tiny_id;

  // Bob reads alice's C2C message; a notice naming bob's own message in the
  // same list changes nothing.
  TestMessage sent_c2c = C2CText("alice", "bob", static_cast<uint32_t>(to_bob->server_time), "");
  sent_c2c.sequence = to_bob->sequence;
  sent_c2c.random = static_cast<uint32_t>(to_bob->random);
  sent_c2c.client_time = static_cast<uint32_t>(to_bob->client_time);
  // Bob's own message comes first in the list, so the entry after it must still be handled when
  // the first is passed over.
  pushes_->PushNotify("alice", ReceiptService::C2CReceiptNotify({from_bob, sent_c2c}, bob, "bob", 95001));
  // A group notice about bob's message, then bob reads alice's group message.
  pushes_->PushNotify("alice", ReceiptService::GroupReceiptNotify(bobs_group, 5, 0, bob, "bob", 95002));
  ASSERT_TRUE(receipts_->MarkGroupRead(kGroupID, in_group->sequence, "bob"));
  // One C2C event and one group event are expected. The sizes of the two lists below show that
  // neither came from a forged notice.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->receipt_events() >= 2; }));

  const auto c2c = app_->c2c_receipts();
  ASSERT_EQ(c2c.size(), 1u);
  EXPECT_EQ(c2c[0].message_id, to_bob->GetMessageUniqueID());
  EXPECT_EQ(c2c[0].user_id, "bob");
  EXPECT_TRUE(c2c[0].is_peer_read);
  const auto group = app_->group_receipts();
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].message_id, in_group->GetMessageUniqueID());
  EXPECT_EQ(group[0].read_count, 1u);
  // Alice sent the message and bob read it, which leaves carol.
  EXPECT_EQ(group[0].unread_count, 1u);
  EXPECT_TRUE(StoredWhen(to_bob->GetMessageKey(), [](const im::Message& m) { return m.receipt_peer_read; })
                  ->receipt_peer_read);
  EXPECT_EQ(StoredWhen(in_group->GetMessageKey(), [](const im::Message& m) { return m.receipt_read_count == 1; })
                ->receipt_unread_count,
            1);
  // The condition holds for whatever copy is found, so this reads the present state without
  // waiting for a change.
  std::shared_ptr<im::Message> untouched =
      StoredWhen(KeyOf(bobs_group, false), [](const im::Message&) { return true; });
  ASSERT_NE(untouched, nullptr);
  EXPECT_EQ(untouched->receipt_read_count, 0);
  EXPECT_FALSE(StoredWhen(KeyOf(from_bob, false), [](const im::Message&) { return true; })->receipt_peer_read);

  // The counts from the server, named by message and kept.
  std::atomic<int> code{-1};
  // Written by the callback before |code|, and read once |code| has changed.
  std::vector<im::GroupMessageReceiptInfo> counts;
  engine_->GetGroupMessageReceipts(
      {in_group->GetMessageKey(), unread->GetMessageKey()},
      [&](int32_t c, const std::string&, const std::vector<im::GroupMessageReceiptInfo>& list) {
        counts = list;
        code = c;
        Waiters().Changed();
      });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
  EXPECT_EQ(code.load(), 0);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0].message_id, in_group->GetMessageUniqueID());
  EXPECT_EQ(counts[1].message_id, unread->GetMessageUniqueID());
  EXPECT_EQ(counts[1].read_count, 0u);
  // Bob and carol, as the sender does not count.
  EXPECT_EQ(counts[1].unread_count, 2u);
  // The count of 2 also has to reach storage, which may happen after the caller was answered, so
  // it is polled for.
  EXPECT_EQ(StoredWhen(unread->GetMessageKey(), [](const im::Message& m) { return m.receipt_unread_count == 2; })
                ->receipt_unread_count,
            2);

  // A group alice is not in: the server's refusal reaches the caller.
  messages_->groups().AddGroup("@TGS#closed", "Public", {"bob"});
  // Just the group is changed; the rest of the key stays that of a real message, so the refusal
  // comes from the group.
  im::MessageKey closed = unread->GetMessageKey();
  closed.group_id = "@TGS#closed";
  // Reset before the call, or the wait below would end at once on the 0 left by the call before.
  code = -1;
  engine_->GetGroupMessageReceipts({closed}, [&](int32_t c, const std::string&,
                                                 const std::vector<im::GroupMessageReceiptInfo>& list) {
    EXPECT_TRUE(list.empty());
    code = c;
    Waiters().Changed();
  });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
  EXPECT_EQ(code.load(), static_cast<int>(ReceiptService::kNotMemberCode));
  // Still the two events from the notices: asking for counts does not raise receipt events in the
  // app.
  EXPECT_EQ(app_->receipt_events(), 2);
}

// Pages are read one after another, and the stored lists are checked after them to show how the
// pages are merged. The readers are marked in a fixed order, which the expected pages follow.
TEST_F(ReceiptRoadTest, ReadMembersArePagedFromTheServerAndKeptOnceEach) {
  messages_->groups().AddGroup(kGroupID, "Public", {"alice", "bob", "carol", "dave"});
  Login("alice");
  std::unique_ptr<im::Message> message = Send(kGroupID, true);
  ASSERT_NE(message, nullptr);

  // Nobody has read it: an empty page, nothing stored.
  Members none;
  ReadMembers(*message, 0, 0, 10, &none);
  EXPECT_EQ(none.code.load(), 0);
  EXPECT_TRUE(none.read.empty());
  EXPECT_TRUE(none.finished);
  EXPECT_EQ(StoredMembers(kGroupID, message->sequence).first.size(), 0u);

  ASSERT_TRUE(receipts_->MarkGroupRead(kGroupID, message->sequence, "bob"));
  ASSERT_TRUE(receipts_->MarkGroupRead(kGroupID, message->sequence, "carol"));
  Members first;
  // A page size of 1 with two readers forces a second page, so |finished| must be false here.
  ReadMembers(*message, 0, 0, 1, &first);
  EXPECT_EQ(first.code.load(), 0);
  EXPECT_EQ(first.read, (std::vector<std::string>{"bob"}));
  EXPECT_FALSE(first.finished);
  Members second;
  // Goes on from the position the first page returned. Starting from 0 again would give bob a
  // second time.
  ReadMembers(*message, 0, first.next, 1, &second);
  EXPECT_EQ(second.read, (std::vector<std::string>{"carol"}));
  EXPECT_TRUE(second.finished);
  Members not_yet;
  // Of the four members alice is the sender and bob and carol have read it, so dave is the one
  // left.
  ReadMembers(*message, 1, 0, 10, &not_yet);
  EXPECT_EQ(not_yet.unread, (std::vector<std::string>{"dave"}));
  auto stored = StoredMembers(kGroupID, message->sequence);
  EXPECT_EQ(stored.first, (std::vector<std::string>{"bob", "carol"}));
  EXPECT_EQ(stored.second, (std::vector<std::string>{"dave"}));

  // Dave reads it: he leaves the stored unread list, and nobody is kept twice.
  ASSERT_TRUE(receipts_->MarkGroupRead(kGroupID, message->sequence, "dave"));
  Members all;
  // A count of 0 brings back all three readers in one page. Bob and carol are already stored, so
  // this page also tests that known members are not added again.
  ReadMembers(*message, 0, 0, 0, &all);
  EXPECT_EQ(all.read, (std::vector<std::string>{"bob", "carol", "dave"}));
  stored = StoredMembers(kGroupID, message->sequence);
  EXPECT_EQ(stored.first, (std::vector<std::string>{"bob", "carol", "dave"}));
  EXPECT_TRUE(stored.second.empty());

  // A refusal reaches the caller with the bare page.
  receipts_->SetFailure(80001, "busy");
  Members refused;
  ReadMembers(*message, 0, 0, 10, &refused);
  EXPECT_EQ(refused.code.load(), 80001);
  EXPECT_EQ(refused.message, "busy");
  EXPECT_TRUE(refused.read.empty());
}

// The stored list is filled up to the limit directly in storage, which spares the test a thousand
// real members. One real reader then shows that the cap holds while the unread list is still
// updated.
TEST_F(ReceiptRoadTest, StoredReadMembersStopAtAThousandButReadersStillLeaveTheUnreadList) {
  messages_->groups().AddGroup(kGroupID, "Public", {"alice", "bob", "dave"});
  Login("alice");
  std::unique_ptr<im::Message> message = Send(kGroupID, true);
  ASSERT_NE(message, nullptr);
  MessageStorageCodec::ReadMemberList read;
  // The last name made here is "u999", so finding it at the end later shows that nothing was
  // appended behind it.
  for (uint64_t i = 0; i < MessageReadReceipt::kStoredMemberLimit; ++i) {
    read.emplace_back(50000 + i, "u" + std::to_string(i));
  }
  // Dave's real tiny ID is used, so the stored entry and the one in the server's page name the
  // same member.
  const MessageStorageCodec::ReadMemberList unread{{service_->users().FindByUserId("dave")->tiny_id, "dave"}};
  std::atomic<int> written{-1};
  OnLogicThread([&] {
    std::vector<uint8_t> blob;
    // Encoded with the storage codec, so that StoredMembers can read the lists back from the
    // message's read_members value.
    MessageStorageCodec().EncodeGroupMessageReadMembers(read, unread, &blob);
    base::Value values(base::Value::Type::DICTIONARY);
    values.SetKey("read_members", base::Value(std::move(blob)));
    center_->storage()->UpdateMessage(message->GetMessageKey(), std::move(values),
                                      base::BindOnce(
                                          [](std::atomic<int>* written, int code, const std::string&) {
                                            *written = code;
                                            Waiters().Changed();
                                          },
                                          &written));
  });
  // The write must be finished before the page is read, or it could replace the result of the
  // merge.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return written.load() != -1; }));

  ASSERT_TRUE(receipts_->MarkGroupRead(kGroupID, message->sequence, "dave"));
  Members page;
  ReadMembers(*message, 0, 0, 0, &page);
  // The caller gets the server's page with dave in it; the limit applies to the stored list alone.
  EXPECT_EQ(page.read, (std::vector<std::string>{"dave"}));
  const auto stored = StoredMembers(kGroupID, message->sequence);
  EXPECT_EQ(stored.first.size(), MessageReadReceipt::kStoredMemberLimit);
  EXPECT_EQ(stored.first.back(), "u999");
  EXPECT_TRUE(stored.second.empty());
}

// Checks the pairing of results, the failure of a whole call when one text is missing, and the
// size limit on both sides of its edge.
TEST_F(ReceiptRoadTest, TranslationPairsEachTextAndFailsWhenOneIsMissing) {
  Login("alice");
  auto translate = [&](const std::vector<std::string>& texts, std::map<std::string, std::string>* out,
                       std::string* message) {
    std::atomic<int> code{-1};
    engine_->TranslateText(texts, "", "fr",
                           [&](int32_t c, const std::string& text, const std::map<std::string, std::string>& map) {
                             *out = map;
                             *message = text;
                             code = c;
                             Waiters().Changed();
                           });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    return code.load();
  };
  std::map<std::string, std::string> map;
  std::string message;
  // The repeated "hello" gives one entry, as the result is a map keyed by source text: three texts
  // in, two pairs out.
  EXPECT_EQ(translate({"hello", "world", "hello"}, &map, &message), 0);
  EXPECT_EQ(map, (std::map<std::string, std::string>{{"hello", "fr:hello"}, {"world", "fr:world"}}));
  // No source language: the request leaves field 2 out.
  EXPECT_EQ(translations_->last_body(TranslateService::kTranslateCommand).find("\x12\x02"), std::string::npos);

  translations_->DropText("world");
  EXPECT_EQ(translate({"hello", "world"}, &map, &message), 7012);
  EXPECT_EQ(message, "translate text failed");
  // |map| still held the pairs of the first call, so being empty shows that the failed call handed
  // over no partial result.
  EXPECT_TRUE(map.empty());

  // The limit counts bytes: 16000 are sent, one more is refused here.
  EXPECT_EQ(translate({std::string(15998, 'a'), "\xc3\xa9"}, &map, &message), 0);
  EXPECT_EQ(translate({std::string(15999, 'a'), "\xc3\xa9"}, &map, &message), 6017);
  EXPECT_EQ(message, "The total number of characters in source text list exceeds max limit");
}

// One URL has a text registered with the service, another has none, and two are refused by the
// client. |text| is overwritten on failure too, so a stale answer cannot hide an error.
TEST_F(ReceiptRoadTest, SpeechToTextAnswersTheServersTextForAnAllowedUrl) {
  Login("alice");
  // The query after the extension matters: the format sent must be "m4a", without "?sign=abc".
  const std::string url = "https://objects.example/sound/voice.m4a?sign=abc";
  translations_->SetRecognition(url, "see you at noon");
  auto convert = [&](const std::string& u, std::string* text) {
    std::atomic<int> code{-1};
    engine_->ConvertVoiceToText(u, "en", [&](int32_t c, const std::string&, const std::string& t) {
      *text = t;
      code = c;
      Waiters().Changed();
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return code.load() != -1; }));
    return code.load();
  };
  std::string text;
  EXPECT_EQ(convert(url, &text), 0);
  EXPECT_EQ(text, "see you at noon");
  // 0x1a is the protobuf tag of field 3 with a length, (3 << 3) | 2, followed by the length 3 and
  // the format taken from the URL.
  EXPECT_NE(translations_->last_body(TranslateService::kRecognitionCommand).find("\x1a\x03m4a"), std::string::npos);
  // No text was registered for this URL, so the service answers with its own code, which reaches
  // the caller unchanged.
  EXPECT_EQ(convert("https://objects.example/sound/other.m4a", &text),
            static_cast<int>(TranslateService::kNoSoundCode));
  EXPECT_TRUE(text.empty());
  // Not a web URL: refused before anything is sent.
  EXPECT_EQ(convert("file:///etc/passwd", &text), 6017);
  EXPECT_EQ(convert("", &text), 6017);
}

}  // namespace
}  // namespace road_test
