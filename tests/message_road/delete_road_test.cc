// Message delete through the real engine and message center against the
// local test service: local delete (and the conversation's new last
// message), cloud delete of C2C and group messages (only the user's own
// copy on the server; the local-only ones never sent), a refused cloud
// delete that keeps the local rows, the local clear of a time range, and
// the cloud clears of a C2C and a group history.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/record/c2c_unread_info.h"
#include "core/foundation/time/time_util.h"
#include "core/message/delete/message_delete.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "core/storage/notify/notify_center.h"
#include "testing/server/delete_service.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::DeleteService;
using nerova::testing::TestMessage;
using nerova::testing::TestMessageKey;

// Runs each delete or clear through the engine and checks it from three sides: the local row's
// status, the copies the test service holds for alice and bob, and the notifications posted on the
// way. Bob's messages are pushed to alice first, and the fixture turns the same TestMessage into a
// local key or a server key, so both sides are asked about one message. Notifications become text
// lines in an EventLog, which a test has to start with ListenToEvents before the operation it
// watches. Storage reads and registrations run on the logic thread, while the test thread waits on
// Waiters().
constexpr char kGroup[] = "@TGS#delete";

// The wall clock shifted by whole seconds on demand: a test moves the
// server time to its next second without waiting for it.
std::atomic<int64_t> g_clock_shift_ms{0};
// A plain function, since its address is handed to SetSystemClockForTesting; the shift therefore
// lives in a global, atomic because the clock can be read on other threads.
uint64_t ShiftedClockMs() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() +
                               g_clock_shift_ms.load());
}

// What the delete posted for the conversation module, one line per event.
class EventLog {
 public:
  // The waiters are woken after the inner block has released the mutex, because their conditions
  // call Has, which takes the same mutex.
  void Add(std::string line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(std::move(line));
    }
    Waiters().Changed();
  }
  // Returns a copy, so callers can walk the lines while new ones are still being added.
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  // Compares whole lines: "10004 bob" does not match "10004 bob null".
  bool Has(const std::string& line) const {
    for (const std::string& l : lines()) {
      if (l == line) return true;
    }
    return false;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// Keeps a missing message ("null") apart from one without a leading text element (an empty
// string), so a line shows whether the conversation has a last message left.
std::string FirstTextOrNull(const std::shared_ptr<im::Message>& m) {
  if (!m) return "null";
  if (m->message_elements.empty()) return "";
  auto* text = dynamic_cast<const im::TextElement*>(m->message_elements[0].get());
  return text ? text->content : "";
}

// The set is ordered, so the text is too: {7, 5} gives "5,7".
std::string Sequences(const std::set<uint64_t>& sequences) {
  std::string out;
  for (uint64_t s : sequences) out += (out.empty() ? "" : ",") + std::to_string(s);
  return out;
}

// Adds the delete service and the event log to the message road fixture, with a group that holds
// alice and bob.
class DeleteRoadTest : public MessageRoadTest {
 protected:
  // The base comes first because the delete service is built on its service_ and messages_.
  void SetUp() override {
    MessageRoadTest::SetUp();
    deletes_ = std::make_unique<DeleteService>(service_.get(), messages_.get());
    messages_->groups().AddGroup(kGroup, "Public", {"alice", "bob"});
  }
  // The real clock comes back first. The observers are removed on the logic thread, where they
  // were registered, and before the base is torn down, since their callbacks point into events_.
  // The delete service is released only after the base's teardown.
  void TearDown() override {
    SetSystemClockForTesting(nullptr);
    if (listening_) {
      OnLogicThread([this] {
        for (int32_t event : {10004, 10006, 10013, 10016, 10017, 10019}) {
          NotifyCenter::GetInstance()->Unregister(event, this);
        }
      });
    }
    MessageRoadTest::TearDown();
    deletes_.reset();
  }

  // Registers one callback per event under this as the owner, the pair TearDown uses to
  // unregister. An event added here has to be added to the list there as well.
  void ListenToEvents() {
    listening_ = true;
    EventLog* log = &events_;
    OnLogicThread([this, log] {
      NotifyCenter* center = NotifyCenter::GetInstance();
      center->Register(10004, this,
                       base::BindRepeating(
                           [](EventLog* log, const im::ConversationKey& key, uint32_t reason,
                              const std::shared_ptr<im::Message>& m) {
                             // Changes of the last message for other reasons, such as an arriving
                             // message, are left out, so a 10004 line always comes from a delete.
                             if (reason == MessageDelete::kDeleteReason) {
                               log->Add("10004 " + key.conversation_id + " " + FirstTextOrNull(m));
                             }
                           },
                           log));
      center->Register(10006, this,
                       base::BindRepeating(
                           [](EventLog* log, const std::vector<C2CUnreadInfo>& infos) {
                             for (const C2CUnreadInfo& info : infos) {
                               // One line per user, for example "10006 bob unread=0 read"; the
                               // last word appears only when a read timestamp is set.
                               log->Add("10006 " + info.user_id + " unread=" +
                                        std::to_string(info.unread_message_count) +
                                        (info.message_read_timestamp > 0 ? " read" : ""));
                             }
                           },
                           log));
      center->Register(10013, this,
                       base::BindRepeating(
                           [](EventLog* log, const std::string& group_id, bool all,
                              const std::vector<im::MessageKey>& keys) {
                             log->Add("10013 " + group_id + (all ? " all " : " some ") + std::to_string(keys.size()));
                           },
                           log));
      center->Register(10016, this,
                       base::BindRepeating(
                           [](EventLog* log, const std::string& group_id, const std::set<uint64_t>& sequences) {
                             // The sequences share one field, separated by commas, as in "10016
                             // @TGS#delete 5,7".
                             log->Add("10016 " + group_id + " " + Sequences(sequences));
                           },
                           log));
      center->Register(10017, this,
                       base::BindRepeating(
                           [](EventLog* log, const std::string& group_id, uint64_t sequence) {
                             log->Add("10017 " + group_id + " " + std::to_string(sequence));
                           },
                           log));
      center->Register(10019, this,
                       base::BindRepeating(
                           [](EventLog* log, const std::string& peer, const std::vector<im::MessageKey>& keys) {
                             std::string ids;
                             // Sequences are kept in the order they were posted, so a test that
                             // matches the line checks the order as well.
                             for (const im::MessageKey& key : keys) ids += " " + std::to_string(key.sequence);
                             log->Add("10019 " + peer + ids);
                           },
                           log));
    });
  }

  // The local key of a delivered message, with type 2 for a group and 1 for C2C. The caller says
  // through self whether the logged-in user sent it; for bob's messages to alice it is false.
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

  // The server's key has no user IDs or times, and its sequence is 32 bits wide, hence the cast.
  static TestMessageKey ServerKey(const TestMessage& m) {
    TestMessageKey key;
    key.sender_tiny_id = m.sender_tiny_id;
    key.receiver_tiny_id = m.receiver_tiny_id;
    key.sequence = static_cast<uint32_t>(m.sequence);
    key.random = m.random;
    return key;
  }

  // The stored status of |key|; -1 when there is no row.
  int StoredStatus(const im::MessageKey& key) {
    // Starts at -2, meaning not answered yet, which is distinct from -1 for a failed read or a
    // missing row. If the wait runs out, the expectation fails and -2 is returned.
    std::atomic<int> status{-2};
    OnLogicThread([&] {
      center_->storage()->GetMessage(key, base::BindOnce(
                                              [](std::atomic<int>* status, int code, const std::string&,
                                                 std::shared_ptr<im::Message> m) {
                                                *status = code == 0 && m ? m->message_status : -1;
                                                Waiters().Changed();
                                              },
                                              &status));
    });
    EXPECT_TRUE(Waiters().WaitUntil([&] { return status.load() != -2; }));
    return status.load();
  }

  // Delivers bob's messages to alice (C2C at |times|) and waits for them.
  std::vector<TestMessage> FromBob(const std::vector<uint32_t>& times) {
    std::vector<TestMessage> out;
    // Counted before anything is delivered, so messages received earlier can't satisfy the wait:
    // with 2 already there and 3 times given, it waits for 5.
    const size_t before = app_->received_count();
    for (uint32_t time : times) {
      out.push_back(C2CText("bob", "alice", now_ + time, "bob " + std::to_string(time)));
      pushes_->DeliverC2C(out.back());
    }
    EXPECT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() >= before + times.size(); }));
    return out;
  }

  TestMessage GroupFromBob(uint32_t time) {
    const size_t before = app_->received_count();
    TestMessage m = GroupText("bob", kGroup, now_ + time, "group " + std::to_string(time));
    // The sequence is given out by the delivery and written back into the message; without it
    // neither KeyOf nor the expected event lines would name the stored row.
    m.sequence = pushes_->DeliverGroup(m, {"alice", "bob"});
    EXPECT_TRUE(Waiters().WaitUntil([&] { return app_->received_count() > before; }));
    return m;
  }

  // Stores a message that never reached the server (imported, status 5)
  // from alice to bob; its key.
  im::MessageKey InsertImported(uint32_t time, uint64_t sequence) {
    auto imported = std::make_unique<im::Message>();
    imported->message_type = 1;
    imported->message_status = 5;
    imported->sender_user_id = "alice";
    imported->receiver_user_id = "bob";
    imported->is_message_sender = true;
    imported->client_time = now_ + time;
    imported->server_time = now_ + time;
    imported->sequence = sequence;
    // Derived from the sequence so that imports with different sequences also differ here: 4242
    // gives 4243.
    imported->random = sequence + 1;
    // Taken before the message is moved into the insert, which leaves the pointer empty.
    const im::MessageKey key = imported->GetMessageKey();
    EXPECT_EQ(InsertLocal(std::move(imported)), 0);
    // Confirms the starting status, so that a later 4 is known to come from the delete.
    EXPECT_EQ(StoredStatus(key), 5);
    return key;
  }

  // Moves the server time on by a second: a cloud delete accepted before
  // no longer counts against the next one.
  void AdvanceServerSecond() {
    // The shift adds up: a second call puts the clock two seconds ahead. It is raised before the
    // clock is installed, so the first shifted reading is already ahead.
    g_clock_shift_ms += 1000;
    SetSystemClockForTesting(&ShiftedClockMs);
  }

  // Reads |key| until its status is |status|; false at the deadline.
  bool EventuallyStatus(const im::MessageKey& key, int status) {
    // For rows that change only after the operation has answered. There is no sleep in the loop,
    // because each read already waits for an answer from storage.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (StoredStatus(key) == status) return true;
    }
    return false;
  }

  // Blocks until the engine calls back and returns the code it gave.
  int32_t Call(const std::function<void(im::IMCallback)>& operation) {
    return nerova::testing::CallEngineAndWait(operation);
  }

  std::unique_ptr<DeleteService> deletes_;
  EventLog events_;
  bool listening_ = false;
};

TEST_F(DeleteRoadTest, LocalDeleteMarksTheRowAndGivesTheConversationItsNewLastMessage) {
  Login("alice");
  ListenToEvents();
  const std::vector<TestMessage> c2c = FromBob({10, 20});
  const TestMessage group = GroupFromBob(30);

  // The newer message goes first, so the older one must take over as last message: the line reads
  // "10004 bob bob 10", the conversation followed by the text.
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->DeleteLocalMessage(KeyOf(c2c[1], false), std::move(cb)); }), 0);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return events_.Has("10004 bob bob 10"); }));
  // A single delete keeps the row and marks it 4; the untouched neighbour stays at 2.
  EXPECT_EQ(StoredStatus(KeyOf(c2c[1], false)), 4);
  EXPECT_EQ(StoredStatus(KeyOf(c2c[0], false)), 2);
  // With both messages marked, nothing is left to show, and the conversation gets a null last
  // message although its rows still exist.
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->DeleteLocalMessage(KeyOf(c2c[0], false), std::move(cb)); }), 0);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return events_.Has("10004 bob null"); }));

  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->DeleteLocalMessage(KeyOf(group, false), std::move(cb)); }), 0);
  // A group delete also posts the sequence it removed, besides the new last message.
  EXPECT_TRUE(Waiters().WaitUntil(
      [&] { return events_.Has(std::string("10016 ") + kGroup + " " + std::to_string(group.sequence)); }));
  ASSERT_TRUE(Waiters().WaitUntil([&] { return events_.Has(std::string("10004 ") + kGroup + " null"); }));
  EXPECT_EQ(StoredStatus(KeyOf(group, false)), 4);
  // Only this device: the server still holds them for alice.
  EXPECT_EQ(deletes_->requests(), 0u);
  TestMessage kept;
  ASSERT_TRUE(messages_->store().FindC2C("alice", ServerKey(c2c[1]), &kept));
  // State 0 means the server's copy was not marked deleted.
  EXPECT_EQ(kept.state, 0u);
}

TEST_F(DeleteRoadTest, CloudDeleteOfC2CMessagesTakesOnlyTheUsersCopyAndKeepsLocalOnesOffTheServer) {
  Login("alice");
  ListenToEvents();
  const std::vector<TestMessage> received = FromBob({10, 20});
  // Placed at 15, between the two received messages at 10 and 20, so the list mixes both kinds.
  const im::MessageKey imported = InsertImported(15, 4242);

  // The first received message named twice: deleted once, told once.
  const std::vector<im::MessageKey> keys = {KeyOf(received[0], false), imported, KeyOf(received[0], false),
                                            KeyOf(received[1], false)};
  // Four keys name three rows, and two of those are known to the server; they must go out in a
  // single request.
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->DeleteCloudMessageList(keys, std::move(cb)); }), 0);
  EXPECT_EQ(deletes_->requests(), 1u);
  for (const TestMessage& m : received) {
    TestMessage at_alice, at_bob;
    ASSERT_TRUE(messages_->store().FindC2C("alice", ServerKey(m), &at_alice));
    ASSERT_TRUE(messages_->store().FindC2C("bob", ServerKey(m), &at_bob));
    // The server keeps a separate copy per user: alice's is marked deleted while bob's stays at
    // state 0.
    EXPECT_EQ(at_alice.state, TestMessage::kStateDeleted);
    EXPECT_EQ(at_bob.state, 0u);
    EXPECT_EQ(StoredStatus(KeyOf(m, false)), 4);
  }
  // The imported row is marked as well, although it was not part of the request.
  EXPECT_EQ(StoredStatus(imported), 4);
  int received_events = 0;
  // rfind with position 0 tests for a prefix, and each match adds 1 to the count.
  for (const std::string& line : events_.lines()) received_events += line.rfind("10019 ", 0) == 0;
  EXPECT_EQ(received_events, 1);
  // Each received sequence appears once, in list order. A repeated key or the imported 4242 would
  // change the line and fail the match.
  EXPECT_TRUE(events_.Has("10019 bob " + std::to_string(received[0].sequence) + " " +
                          std::to_string(received[1].sequence)))
      << ::testing::PrintToString(events_.lines());

  // Only messages that never reached the server: deleted here, nothing sent.
  AdvanceServerSecond();
  const im::MessageKey second_import = InsertImported(25, 4343);
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->DeleteCloudMessageList({second_import}, std::move(cb)); }), 0);
  EXPECT_EQ(StoredStatus(second_import), 4);
  // Still the one request from the first delete.
  EXPECT_EQ(deletes_->requests(), 1u);

  // Refused by the server: the local row stays as it was.
  AdvanceServerSecond();
  const TestMessage kept = FromBob({30}).front();
  // Set after the message has arrived, so that the refusal meets the delete. The server's code
  // 20010 must reach the caller unchanged.
  deletes_->SetFailure(20010, "busy");
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->DeleteCloudMessageList({KeyOf(kept, false)}, std::move(cb)); }),
            20010);
  // The row keeps status 2, so the local mark must depend on the server's acceptance and not come
  // before it.
  EXPECT_EQ(StoredStatus(KeyOf(kept, false)), 2);
  TestMessage at_alice;
  ASSERT_TRUE(messages_->store().FindC2C("alice", ServerKey(kept), &at_alice));
  EXPECT_EQ(at_alice.state, 0u);
}

TEST_F(DeleteRoadTest, CloudDeleteOfGroupMessagesIsRecordedForTheUserAndDropsTheSequences) {
  Login("alice");
  ListenToEvents();
  const TestMessage first = GroupFromBob(10);
  const TestMessage second = GroupFromBob(20);
  // Deletes the newer of the two, so that the older one has to become the last message.
  EXPECT_EQ(Call([&](im::IMCallback cb) {
              engine_->DeleteCloudMessageList({KeyOf(second, false)}, std::move(cb));
            }),
            0);
  // The server records the deleted sequence under alice's name; bob's record for the same group
  // stays empty.
  EXPECT_EQ(deletes_->DeletedGroupSequences("alice", kGroup), std::set<uint64_t>{second.sequence});
  EXPECT_TRUE(deletes_->DeletedGroupSequences("bob", kGroup).empty());
  EXPECT_EQ(StoredStatus(KeyOf(second, false)), 4);
  EXPECT_EQ(StoredStatus(KeyOf(first, false)), 2);
  EXPECT_TRUE(events_.Has(std::string("10016 ") + kGroup + " " + std::to_string(second.sequence)));
  // Waited for, unlike the 10016 line above it, which must already be logged when the call
  // answers.
  ASSERT_TRUE(Waiters().WaitUntil([&] { return events_.Has(std::string("10004 ") + kGroup + " group 10"); }));
}

TEST_F(DeleteRoadTest, LocalClearTakesTheRowsOfTheTimeRangeOnly) {
  Login("alice");
  const std::vector<TestMessage> c2c = FromBob({10, 20, 30});
  EXPECT_EQ(Call([&](im::IMCallback cb) {
              // The range from 15 to 25 holds only the message at 20; those at 10 and 30 lie
              // outside it.
              engine_->ClearLocalHistoryMessage(im::ConversationKey(1, "bob"), now_ + 15, now_ + 25, std::move(cb));
            }),
            0);
  EXPECT_EQ(StoredStatus(KeyOf(c2c[0], false)), 2);
  // A clear removes the row, so the read gives -1, where a single delete would leave it with
  // status 4.
  EXPECT_EQ(StoredStatus(KeyOf(c2c[1], false)), -1);
  EXPECT_EQ(StoredStatus(KeyOf(c2c[2], false)), 2);
  EXPECT_EQ(Call([&](im::IMCallback cb) {
              // Zero for both ends takes the whole history, including the two rows the first range
              // left behind.
              engine_->ClearLocalHistoryMessage(im::ConversationKey(1, "bob"), 0, 0, std::move(cb));
            }),
            0);
  EXPECT_EQ(StoredC2CCount("bob"), 0u);
  // The server's copies are not touched.
  EXPECT_EQ(deletes_->requests(), 0u);
}

TEST_F(DeleteRoadTest, CloudClearsEmptyTheHistoryOnTheServerAndThenHere) {
  Login("alice");
  ListenToEvents();
  const std::vector<TestMessage> c2c = FromBob({10, 20});
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->ClearC2CCloudMessage("bob", std::move(cb)); }), 0);
  // Checked without waiting: both events must be logged by the time the call answers.
  EXPECT_TRUE(events_.Has("10006 bob unread=0 read"));
  EXPECT_TRUE(events_.Has("10004 bob null"));
  // The rows may go later than the answer, so the first check polls; once one row is gone, the
  // other must be gone too.
  ASSERT_TRUE(EventuallyStatus(KeyOf(c2c[1], false), -1));
  EXPECT_EQ(StoredStatus(KeyOf(c2c[0], false)), -1);
  for (const TestMessage& m : c2c) {
    TestMessage at_alice, at_bob;
    ASSERT_TRUE(messages_->store().FindC2C("alice", ServerKey(m), &at_alice));
    ASSERT_TRUE(messages_->store().FindC2C("bob", ServerKey(m), &at_bob));
    EXPECT_EQ(at_alice.state, TestMessage::kStateDeleted);
    EXPECT_EQ(at_bob.state, 0u);
  }
  // An empty user ID is refused with 6017.
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->ClearC2CCloudMessage("", std::move(cb)); }), 6017);

  // A group whose conversation the lookup does not find: the server clears,
  // nothing is posted and the rows stay.
  const TestMessage group = GroupFromBob(30);
  // Emptied before the clear, so the check for no events below covers the group clear alone and
  // not the C2C lines above.
  events_.Clear();
  TestConversations::Clear();
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->ClearGroupCloudMessage(kGroup, std::move(cb)); }), 0);
  // The server records the clear up to the sequence of the group's latest message.
  EXPECT_EQ(deletes_->GroupClearedAt("alice", kGroup), group.sequence);
  // An empty task that waits its turn on the logic thread, so work queued there before it has run
  // by the time the row and the log are checked.
  OnLogicThread([] {});
  EXPECT_EQ(StoredStatus(KeyOf(group, false)), 2);
  EXPECT_TRUE(events_.lines().empty()) << ::testing::PrintToString(events_.lines());

  // Makes the lookup find the conversation with zero values; the same clear now posts its events
  // and removes the row.
  TestConversations::Set(0, 0, 0);
  EXPECT_EQ(Call([&](im::IMCallback cb) { engine_->ClearGroupCloudMessage(kGroup, std::move(cb)); }), 0);
  ASSERT_TRUE(EventuallyStatus(KeyOf(group, false), -1));
  // The trailing 0 is the posted sequence. In the 10013 line it is the number of keys, since a
  // full clear is flagged "all" and lists none.
  EXPECT_TRUE(events_.Has(std::string("10017 ") + kGroup + " 0"));
  EXPECT_TRUE(events_.Has(std::string("10013 ") + kGroup + " all 0"));
  EXPECT_TRUE(events_.Has(std::string("10004 ") + kGroup + " null"));
  // The conversations are static and outlive the fixture, so they are emptied for the next test.
  TestConversations::Clear();
}

}  // namespace
}  // namespace road_test
