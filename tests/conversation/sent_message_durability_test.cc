// A sent message and the conversation rows that describe it reach the disk
// in order: the row stored as "sending", then the row that holds the
// server's answer (its time, its sequence, "sent"). The main database
// commits on a timer that may fire right after any of its writes; here a
// commit follows each conversation event at once, and the committed files
// are read right behind it on the database thread by a connection of the
// test's own. What the conversation holds on disk then (its last message,
// the group's latest sequence) must describe a row on disk, in that state
// or a later one, or a process killed at that moment comes back with a
// conversation whose message is missing or contradicts its row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_notify_handler.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/message/codec/message_key_codec.h"
#include "core/message/road/repeat_message_checker.h"
#include "core/message/send/message_sender.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/location.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"
#include "testing/support/service_config.h"
#include "testing/support/task_runner_hold.h"
#include "tests/conversation/conversation_test_env.h"
#include "tests/conversation/fake_providers.h"

namespace conversation_test {
namespace {

constexpr uint64_t kSendTime = 1700000000;

// The sender's view of a group conversation: the cached one, as the engine
// answers it.
class CachedConversations : public ConversationProvider {
 public:
  explicit CachedConversations(ConversationCache* cache) : cache_(cache) {}
  void GetConversation(const im::ConversationKey& key, uint32_t, ConversationCallback callback) override {
    auto found = cache_->GetCachedConversationList({key});
    std::unique_ptr<im::Conversation> copy;
    if (found.count(key) != 0) copy = found[key]->Clone();
    std::move(callback).Run(0, "", std::move(copy));
  }
  void GetConversationListByKeys(const std::vector<im::ConversationKey>&, ConversationListCallback callback) override {
    std::move(callback).Run(0, "", {});
  }

 private:
  ConversationCache* const cache_;
};

// One statement's single row from a committed database file, read by a
// connection of its own; |bind| binds its values. False when there is no row.
bool ReadCommittedRow(const std::string& path, const std::string& sql,
                      const std::function<void(sqlite3_stmt*)>& bind, const std::function<void(sqlite3_stmt*)>& read) {
  sqlite3* db = nullptr;
  bool found = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      bind(statement);
      if (sqlite3_step(statement) == SQLITE_ROW) {
        found = true;
        read(statement);
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return found;
}

// What the committed files say against each other for group |group_id|:
// empty when the conversation describes only rows on disk as they are,
// else what contradicts.
std::string CommittedContradiction(const std::string& folder, const std::string& group_id) {
  uint64_t latest = 0;
  std::vector<uint8_t> key_bytes;
  ReadCommittedRow(
      folder + "im.db", "select group_latest_seq, last_message_key from session where type = 2 and sid = ?",
      [&](sqlite3_stmt* s) { sqlite3_bind_text(s, 1, group_id.c_str(), -1, SQLITE_TRANSIENT); },
      [&](sqlite3_stmt* s) {
        latest = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
        const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(s, 1));
        key_bytes.assign(blob, blob + sqlite3_column_bytes(s, 1));
      });
  std::string contradiction;
  if (!key_bytes.empty()) {
    // The message's row, found by what never changes (its random and client
    // time): the row may be ahead of the conversation (sent, under the
    // server's time and sequence, while the conversation still holds the
    // "sending" key), never behind it.
    const im::MessageKey key = MessageKeyCodec().Decode(key_bytes);
    int status = 0;
    uint64_t sequence = 0;
    uint64_t time = 0;
    const bool row = ReadCommittedRow(
        folder + "msg_0.db",
        "select status, seq, time from message where type = 2 and sid = ? and rand = ? and client_time = ? and "
        "is_self = 1",
        [&](sqlite3_stmt* s) {
          sqlite3_bind_text(s, 1, group_id.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(key.random));
          sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(key.client_time));
        },
        [&](sqlite3_stmt* s) {
          status = sqlite3_column_int(s, 0);
          sequence = static_cast<uint64_t>(sqlite3_column_int64(s, 1));
          time = static_cast<uint64_t>(sqlite3_column_int64(s, 2));
        });
    if (!row) {
      contradiction += "last message " + key.GetMessageUniqueID() + " has no row; ";
    } else if (key.server_time != 0 && (status != 2 || sequence != key.sequence || time != key.server_time)) {
      contradiction += "last message sent (sequence " + std::to_string(key.sequence) + "), its row has status " +
                       std::to_string(status) + " and sequence " + std::to_string(sequence) + "; ";
    }
  }
  if (latest != 0 &&
      !ReadCommittedRow(
          folder + "msg_0.db", "select 1 from message where type = 2 and sid = ? and seq = ? and status = 2",
          [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 1, group_id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 2, static_cast<sqlite3_int64>(latest));
          },
          [](sqlite3_stmt*) {})) {
    contradiction += "latest sequence " + std::to_string(latest) + " has no sent row; ";
  }
  return contradiction.empty() ? "" : group_id + ": " + contradiction;
}

std::unique_ptr<im::Message> GroupText(const std::string& group_id, uint64_t random) {
  auto message = std::make_unique<im::Message>();
  auto text = std::make_unique<im::TextElement>();
  text->content = "hello";
  message->message_elements.push_back(std::move(text));
  message->message_type = 2;
  message->group_id = group_id;
  message->group_type = "Public";
  message->sender_user_id = GetSelfUserID();
  message->is_message_sender = true;
  message->client_time = kSendTime + random;
  message->random = random;
  return message;
}

class SentMessageDurabilityTest : public StorageTest {
 protected:
  SentMessageDurabilityTest()
      : StorageTest(0),
        messages_(std::make_shared<MessageStorage>(database_.get())),
        checker_(std::make_shared<RepeatMessageChecker>()),
        cache_(std::make_shared<ConversationCache>()),
        conversations_(cache_.get()) {}

  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    service_messages_ = std::make_unique<nerova::testing::MessageService>(&service_);
    // The groups the tests send to, with the service's user among the members.
    for (const char* group : {"g", "h"}) service_messages_->groups().AddGroup(group, "Public", {service_.user().user_id});
    nerova::testing::PointConfigAtService(service_);
    saved_status_ = RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeKeyLoginStatus);
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, kLoginStatusLogined);
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    connection_->Open();
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); }));

    messages_->SetSelfUserIDSource(+[] { return std::string("alice"); });
    checker_->SetMessageStorage(messages_);
    checker_->Init(kSendTime);
    cache_->SetConversationStorage(storage_);
    cache_->Init();
    handler_.Init(cache_, {}, storage_);
    sender_ = std::make_unique<MessageSender>(connection_.get());
    sender_->SetConversationProvider(&conversations_);
    sender_->SetBriefUserInfoProvider(&users_);
    sender_->SetMessageStorage(messages_);
    sender_->SetRepeatMessageChecker(checker_);
  }

  void TearDown() override {
    NotifyCenter::GetInstance()->Unregister(ConversationNotifyHandler::kConversationMessageEvent, this);
    sender_->Uninit();
    handler_.Uninit();
    cache_->Uninit();
    checker_->Uninit();
    connection_.reset();
    env_.RunUntilIdle();
    nerova::testing::UnpointConfig();
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, saved_status_);
    service_.Stop();
    service_messages_.reset();
  }

  // Commits both stores and waits.
  void Commit() {
    bool done = false;
    database_->Commit(false, base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    ASSERT_TRUE(env_.RunUntil([&] { return done; }));
  }

  // From now on every conversation event is followed at once, on the
  // database thread, by a commit of the main database and a reading of the
  // committed files of |groups|.
  void ProbeAfterEachConversationEvent(std::vector<std::string> groups) {
    NotifyCenter::GetInstance()->Register(
        ConversationNotifyHandler::kConversationMessageEvent, this,
        base::BindRepeating(
            [](SentMessageDurabilityTest* self, std::vector<std::string> groups, const im::ConversationKey&, uint32_t,
               const std::shared_ptr<im::Message>&) {
              self->database_->Commit(false, {});
              const std::string folder = Database::UserDirectory(self->dir_.path(), 1400000000, "alice");
              self->database_->db_task_runner()->PostTask(
                  FROM_HERE, base::BindOnce(&SentMessageDurabilityTest::ReadCommittedFiles, base::Unretained(self),
                                            folder, groups));
            },
            this, std::move(groups)));
  }

  // On the database thread: what the committed files of |groups| say.
  void ReadCommittedFiles(const std::string& folder, const std::vector<std::string>& groups) {
    std::lock_guard<std::mutex> lock(probes_mutex_);
    ++probes_;
    for (const std::string& group : groups) {
      std::string contradiction = CommittedContradiction(folder, group);
      if (!contradiction.empty()) contradictions_.push_back(contradiction);
    }
  }

  // Completion of a send: its code, once it ran.
  static OwnedMessageCallback Completion(int* code) {
    return base::BindOnce([](int* out, int32_t code, const std::string&, std::unique_ptr<im::Message>) { *out = code; },
                          code);
  }

  nerova::testing::TestService service_;
  std::unique_ptr<nerova::testing::MessageService> service_messages_;
  int64_t saved_status_ = 0;
  std::unique_ptr<LongConnection> connection_;
  std::shared_ptr<MessageStorage> messages_;
  std::shared_ptr<RepeatMessageChecker> checker_;
  std::shared_ptr<ConversationCache> cache_;
  ConversationNotifyHandler handler_;
  CachedConversations conversations_;
  FakeProviders users_;
  std::unique_ptr<MessageSender> sender_;
  std::mutex probes_mutex_;
  int probes_ = 0;
  std::vector<std::string> contradictions_;
};

TEST_F(SentMessageDurabilityTest, TheConversationOnDiskNeverDescribesARowNotOnDisk) {
  // Two group conversations, cached and on disk.
  storage_->InsertConversationList({Group("g", 1), Group("h", 1)}, true);
  Listed stored = ByKeys({im::ConversationKey(2, "g"), im::ConversationKey(2, "h")});
  ASSERT_EQ(stored.list.size(), 2u);
  cache_->UpdateConversationList(stored.list);
  Commit();
  ProbeAfterEachConversationEvent({"g", "h"});

  // The service holds its answer to the first send until the test lets it go.
  std::promise<void> first_stored;
  std::future<void> first_stored_seen = first_stored.get_future();
  std::promise<void> answer;
  std::shared_future<void> answer_released = answer.get_future().share();
  auto held = std::make_shared<bool>(false);
  service_messages_->SetStoredListener([&first_stored, answer_released, held](const nerova::testing::TestMessage&) {
    if (*held) return;
    *held = true;
    first_stored.set_value();
    answer_released.wait();
  });
  struct Release {
    std::promise<void>* answer;
    bool released = false;
    void operator()() {
      if (released) return;
      released = true;
      answer->set_value();
    }
    ~Release() { (*this)(); }
  } release_answer{&answer};

  // The first message is stored as sending and reaches the service.
  int first_code = -1;
  sender_->SendMessage(GroupText("g", 1), {}, Completion(&first_code));
  ASSERT_TRUE(env_.RunUntil(
      [&] { return first_stored_seen.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));

  // While the database thread is held, a second message is sent to another
  // group and the service's answer to the first comes back: the second
  // one's conversation write, once queued, may take in the first one's.
  auto hold = std::make_unique<nerova::testing::TaskRunnerHold>(database_->db_task_runner().get());
  int second_code = -1;
  sender_->SendMessage(GroupText("h", 2), {}, Completion(&second_code));
  env_.RunUntilIdle();
  release_answer();
  ASSERT_TRUE(env_.RunUntil([&] { return sender_->task_count() == 1; }));
  hold->Release();

  ASSERT_TRUE(env_.RunUntil([&] { return first_code != -1 && second_code != -1; }));
  EXPECT_EQ(first_code, 0);
  EXPECT_EQ(second_code, 0);
  Commit();
  {
    std::lock_guard<std::mutex> lock(probes_mutex_);
    // The sending and the sent event of each message.
    EXPECT_GE(probes_, 4);
    EXPECT_TRUE(contradictions_.empty()) << ::testing::PrintToString(contradictions_);
  }
  // Both conversations end on their sent message.
  const std::string folder = Database::UserDirectory(dir_.path(), 1400000000, "alice");
  for (const char* group : {"g", "h"}) EXPECT_EQ(CommittedContradiction(folder, group), "");
  auto cached = cache_->GetCachedConversationList({im::ConversationKey(2, "g"), im::ConversationKey(2, "h")});
  for (const auto& [key, conversation] : cached) {
    SCOPED_TRACE(key.conversation_id);
    ASSERT_TRUE(conversation->last_message);
    EXPECT_EQ(conversation->last_message->message_status, 2);
    EXPECT_EQ(conversation->group_latest_sequence, conversation->last_message->sequence);
  }
}

}  // namespace
}  // namespace conversation_test
