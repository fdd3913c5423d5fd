// Shared set-up of the conversation storage tests: a fake-clock task
// environment, a temporary folder with one user's databases (enciphered
// with page cipher 4 unless a test asks for plain files), a UserConfig on
// that database, and a conversation storage over both.
#ifndef NEROVA_TESTS_CONVERSATION_CONVERSATION_TEST_ENV_H_
#define NEROVA_TESTS_CONVERSATION_CONVERSATION_TEST_ENV_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/conversation/store/conversation_storage.h"
#include "core/storage/config/user_config.h"
#include "core/storage/config/user_config_main_database.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace conversation_test {

// One answer of a storage read.
struct Listed {
  bool done = false;
  int32_t code = -1;
  std::string message;
  std::vector<std::shared_ptr<im::Conversation>> list;
  uint64_t next_sequence = 0;
  bool is_finished = false;
};

class StorageTest : public ::testing::Test {
 protected:
  // |cipher|: the page cipher of the files (0: plain, readable by another
  // connection of the test).
  explicit StorageTest(uint32_t cipher = 4) {
    auto env = std::make_shared<DefaultDatabaseEnvironment>();
    env->SetEncryption({cipher, ""});
    database_ = std::make_unique<Database>(env);
    user_config_database_ = std::make_unique<UserConfigMainDatabase>(database_.get());
    user_config_.SetDatabase(user_config_database_.get());
    OpenDatabase();
    NewStorage();
  }
  ~StorageTest() override {
    storage_.reset();
    CloseDatabase();
    user_config_.SetDatabase(nullptr);
  }

  void OpenDatabase() {
    bool done = false;
    int code = -1;
    database_->Init(dir_.path(), 1400000000, "alice",
                    base::BindOnce(
                        [](bool* done, int* out, int code, const std::string&) {
                          *done = true;
                          *out = code;
                        },
                        &done, &code));
    ASSERT_TRUE(env_.RunUntil([&] { return done; }));
    ASSERT_EQ(code, 0);
  }
  void CloseDatabase() {
    bool done = false;
    database_->Uninit(base::BindOnce([](bool* done, int, const std::string&) { *done = true; }, &done));
    EXPECT_TRUE(env_.RunUntil([&] { return done; }));
  }
  // A new storage, as a new login makes one, initialised.
  void NewStorage() {
    storage_ = std::make_shared<ConversationStorage>(database_.get(), &user_config_);
    storage_->Init();
    Drain();
  }
  // Waits until every statement posted so far has run and answered.
  void Drain() {
    Listed probe;
    storage_->GetPinConversationList(Capture(&probe));
    ASSERT_TRUE(env_.RunUntil([&] { return probe.done; }));
    env_.RunUntilIdle();
  }

  static ConversationStorage::ListCallback Capture(Listed* out) {
    return base::BindOnce(
        [](Listed* out, int32_t code, const std::string& message, std::vector<std::shared_ptr<im::Conversation>> list) {
          out->done = true;
          out->code = code;
          out->message = message;
          out->list = std::move(list);
        },
        out);
  }
  static ConversationStorage::FilterCallback CapturePage(Listed* out) {
    return base::BindOnce(
        [](Listed* out, int32_t code, const std::string& message, std::vector<std::shared_ptr<im::Conversation>> list,
           uint64_t next, bool finished) {
          out->done = true;
          out->code = code;
          out->message = message;
          out->list = std::move(list);
          out->next_sequence = next;
          out->is_finished = finished;
        },
        out);
  }
  Listed Wait(Listed* out) {
    EXPECT_TRUE(env_.RunUntil([out] { return out->done; }));
    return std::move(*out);
  }
  Listed Page(const im::ConversationListFilter& filter) {
    Listed out;
    storage_->GetConversationListByFilter(filter, CapturePage(&out));
    return Wait(&out);
  }
  Listed ByKeys(const std::vector<im::ConversationKey>& keys) {
    Listed out;
    storage_->GetConversationList(keys, Capture(&out));
    return Wait(&out);
  }

  static std::shared_ptr<im::Conversation> C2C(const std::string& user, uint64_t active, uint64_t unread = 0) {
    auto c = std::make_shared<im::Conversation>();
    c->SetConversationKey(im::ConversationKey(1, user));
    c->active_time = active;
    c->unread_message_count = unread;
    return c;
  }
  static std::shared_ptr<im::Conversation> Group(const std::string& group, uint64_t active, uint64_t unread = 0) {
    auto c = std::make_shared<im::Conversation>();
    c->SetConversationKey(im::ConversationKey(2, group));
    c->active_time = active;
    c->unread_message_count = unread;
    return c;
  }
  static std::vector<std::string> Ids(const std::vector<std::shared_ptr<im::Conversation>>& list) {
    std::vector<std::string> ids;
    for (const auto& c : list) ids.push_back(c->GetConversationKey().conversation_id);
    return ids;
  }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<UserConfigMainDatabase> user_config_database_;
  UserConfig user_config_;
  std::shared_ptr<ConversationStorage> storage_;
};

}  // namespace conversation_test

#endif  // NEROVA_TESTS_CONVERSATION_CONVERSATION_TEST_ENV_H_
