// Received messages and the conversation row that describes them reach the
// disk in order. The main database commits on a timer that may fire between
// any two tasks of the database thread; whenever it does, the group's latest
// sequence on disk must not pass the message rows on disk, or a process
// killed then never fetches the missing messages again after its restart.
// The database thread is stopped at chosen places in its queue, one of
// them right behind a commit made before the logic thread's next task, and
// the files are read there by a connection of the test's own, which sees
// only what was committed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <memory>
#include <string>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_notify_handler.h"
#include "core/message/road/message_dispatcher.h"
#include "core/message/road/repeat_message_checker.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "platform/base/location.h"
#include "testing/support/task_runner_hold.h"
#include "tests/conversation/conversation_test_env.h"

namespace conversation_test {
namespace {

constexpr uint64_t kLoginTime = 1700000000;

// Stops the database thread at its place in the queue: WaitReached returns
// once every task posted before it has run; the tasks after it wait until
// Open.
class DatabaseGate {
 public:
  explicit DatabaseGate(base::TaskRunner* runner) : reached_future_(reached_.get_future()) {
    runner->PostTask(FROM_HERE, base::BindOnce(
                                    [](std::promise<void>* reached, std::shared_future<void> open) {
                                      reached->set_value();
                                      open.wait();
                                    },
                                    &reached_, open_.get_future().share()));
  }
  DatabaseGate(const DatabaseGate&) = delete;
  DatabaseGate& operator=(const DatabaseGate&) = delete;
  ~DatabaseGate() { Open(); }

  void WaitReached() { reached_future_.wait(); }
  void Open() {
    if (opened_) return;
    opened_ = true;
    open_.set_value();
  }

 private:
  std::promise<void> reached_;
  std::future<void> reached_future_;
  std::promise<void> open_;
  bool opened_ = false;
};

// One number read from a committed database file.
uint64_t ReadCommittedNumber(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  uint64_t value = 0;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = static_cast<uint64_t>(sqlite3_column_int64(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

std::shared_ptr<im::Message> ReceivedGroupMessage(uint64_t sequence) {
  auto message = std::make_shared<im::Message>();
  auto text = std::make_unique<im::TextElement>();
  text->content = "hello";
  message->message_elements.push_back(std::move(text));
  message->message_type = 2;
  message->message_sub_type = 6;
  message->message_status = 2;
  message->group_id = "g";
  message->group_type = "Public";
  message->sender_user_id = "bob";
  message->client_time = kLoginTime + sequence;
  message->server_time = kLoginTime + sequence;
  message->sequence = sequence;
  message->random = sequence;
  return message;
}

class ReceivedMessageDurabilityTest : public StorageTest {
 protected:
  ReceivedMessageDurabilityTest()
      : StorageTest(0),
        messages_(std::make_shared<MessageStorage>(database_.get())),
        checker_(std::make_shared<RepeatMessageChecker>()),
        cache_(std::make_shared<ConversationCache>()) {
    messages_->SetSelfUserIDSource(+[] { return std::string("alice"); });
    checker_->SetMessageStorage(messages_);
    checker_->Init(kLoginTime);
    dispatcher_.SetMessageStorage(messages_);
    dispatcher_.SetRepeatMessageChecker(checker_);
    dispatcher_.Init();
    cache_->SetConversationStorage(storage_);
    cache_->Init();
    handler_.Init(cache_, {}, storage_);
  }
  ~ReceivedMessageDurabilityTest() override {
    handler_.Uninit();
    cache_->Uninit();
    dispatcher_.Uninit();
    checker_->Uninit();
  }

  // Commits both stores and waits.
  void Commit() {
    bool done = false;
    database_->Commit(false, base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    ASSERT_TRUE(env_.RunUntil([&] { return done; }));
  }

  struct OnDisk {
    uint64_t latest_sequence = 0;
    // Rows of the group up to that sequence.
    uint64_t rows = 0;
  };
  OnDisk ReadDisk() const {
    const std::string folder = Database::UserDirectory(dir_.path(), 1400000000, "alice");
    OnDisk disk;
    disk.latest_sequence =
        ReadCommittedNumber(folder + "im.db", "select group_latest_seq from session where type = 2 and sid = 'g'");
    disk.rows = ReadCommittedNumber(
        folder + "msg_0.db",
        "select count(*) from message where type = 2 and sid = 'g' and seq <= " + std::to_string(disk.latest_sequence));
    return disk;
  }

  std::shared_ptr<MessageStorage> messages_;
  std::shared_ptr<RepeatMessageChecker> checker_;
  std::shared_ptr<ConversationCache> cache_;
  MessageDispatcher dispatcher_;
  ConversationNotifyHandler handler_;
};

TEST_F(ReceivedMessageDurabilityTest, TheLatestSequenceOnDiskNeverPassesTheRowsOnDisk) {
  // The group's row, cached and on disk.
  storage_->InsertConversationList({Group("g", 1)}, true);
  const im::ConversationKey group(2, "g");
  Listed stored = ByKeys({group});
  ASSERT_EQ(stored.list.size(), 1u);
  cache_->UpdateConversationList(stored.list);
  Commit();
  ASSERT_EQ(ReadDisk().latest_sequence, 0u);

  base::TaskRunner* db_thread = database_->db_task_runner().get();
  auto hold = std::make_unique<nerova::testing::TaskRunnerHold>(db_thread);
  dispatcher_.Dispatch(ReceivedGroupMessage(1), kMessageSourceGroupSync);
  // The timer commits before the logic thread's next task has queued the row.
  database_->Commit(false, {});
  DatabaseGate before_rows(db_thread);
  env_.RunUntilIdle();
  // The next message's row and conversation update, queued while the first
  // ones still wait for the database thread.
  DatabaseGate between_messages(db_thread);
  dispatcher_.Dispatch(ReceivedGroupMessage(2), kMessageSourceGroupSync);
  env_.RunUntilIdle();
  hold->Release();
  for (DatabaseGate* gate : {&before_rows, &between_messages}) {
    gate->WaitReached();
    const OnDisk disk = ReadDisk();
    EXPECT_EQ(disk.rows, disk.latest_sequence);
    gate->Open();
  }
  // Both rows written, the conversation takes both messages.
  ASSERT_TRUE(env_.RunUntil(
      [&] { return cache_->GetCachedConversationList({group})[group]->group_latest_sequence == 2; }));
  Commit();
  const OnDisk disk = ReadDisk();
  EXPECT_EQ(disk.latest_sequence, 2u);
  EXPECT_EQ(disk.rows, 2u);
}

}  // namespace
}  // namespace conversation_test
