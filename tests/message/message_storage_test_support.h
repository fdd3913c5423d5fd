// A message database in a temporary folder, enciphered (AES pages), opened
// for "alice" through a Database of the test's own, and a MessageStorage on
// it; helpers that make messages and wait for the storage's answers.
#ifndef NEROVA_TESTS_MESSAGE_MESSAGE_STORAGE_TEST_SUPPORT_H_
#define NEROVA_TESTS_MESSAGE_MESSAGE_STORAGE_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "testing/support/task_environment.h"
#include "testing/support/task_runner_hold.h"
#include "testing/support/temp_dir.h"

namespace message_test {

inline constexpr uint64_t kLoginTime = 1000;

struct Result {
  bool done = false;
  int code = -1;
  std::string message;
  std::vector<std::shared_ptr<im::Message>> messages;
  std::shared_ptr<im::Message> one;
  uint64_t count = 0;
  bool exists = false;
};

inline std::unique_ptr<im::Message> Text(const std::string& text) {
  auto message = std::make_unique<im::Message>();
  auto element = std::make_unique<im::TextElement>();
  element->content = text;
  message->message_elements.push_back(std::move(element));
  message->message_status = 2;
  return message;
}

// A C2C message between alice and |peer|; |from_peer| makes it received.
inline std::unique_ptr<im::Message> C2C(const std::string& peer, uint64_t time, uint64_t seq, uint64_t rand,
                                        bool from_peer = true, const std::string& text = "hello") {
  auto message = Text(text);
  message->message_type = 1;
  message->is_message_sender = !from_peer;
  message->sender_user_id = from_peer ? peer : "alice";
  message->receiver_user_id = from_peer ? "alice" : peer;
  message->server_time = time;
  message->client_time = time;
  message->sequence = seq;
  message->random = rand;
  return message;
}

inline std::unique_ptr<im::Message> Group(const std::string& group, uint64_t seq, uint64_t time, uint64_t rand,
                                          const std::string& sender = "bob", const std::string& text = "hello") {
  auto message = Text(text);
  message->message_type = 2;
  message->is_message_sender = sender == "alice";
  message->sender_user_id = sender;
  message->group_id = group;
  message->server_time = time;
  message->client_time = time;
  message->sequence = seq;
  message->random = rand;
  return message;
}

inline std::string TextOf(const im::Message& message) {
  for (const auto& element : message.message_elements) {
    if (element->element_type == im::kElementTypeText) return static_cast<im::TextElement*>(element.get())->content;
  }
  return "";
}

class MessageStorageTestBase : public ::testing::Test {
 protected:
  MessageStorageTestBase() : environment_(std::make_shared<DefaultDatabaseEnvironment>()) {
    environment_->SetEncryption({4, ""});
    db_ = std::make_unique<Database>(environment_);
    Open();
  }
  ~MessageStorageTestBase() override {
    storage_.reset();
    Close();
  }

  void Open() {
    Result opened;
    db_->Init(dir_.path(), 1400000000, "alice", Done(&opened));
    Wait(&opened);
    ASSERT_EQ(opened.code, 0);
    storage_ = std::make_unique<MessageStorage>(db_.get());
    storage_->SetSelfUserIDSource(+[] { return std::string("alice"); });
    storage_->SetLoginTimeSource(+[] { return kLoginTime; });
  }
  void Close() {
    Result closed;
    db_->Uninit(Done(&closed));
    Wait(&closed);
  }
  // Closes the files and opens them again with a new storage.
  void Reopen() {
    storage_.reset();
    Close();
    Open();
  }

  base::OnceCallback<void(int, const std::string&)> Done(Result* r) {
    return base::BindOnce(
        [](Result* r, int code, const std::string& message) {
          r->done = true;
          r->code = code;
          r->message = message;
        },
        r);
  }
  MessageStorage::MessageListCallback List(Result* r) {
    return base::BindOnce(
        [](Result* r, int code, const std::string& message, std::vector<std::shared_ptr<im::Message>> list) {
          r->done = true;
          r->code = code;
          r->message = message;
          r->messages = std::move(list);
        },
        r);
  }
  MessageStorage::MessageCallback One(Result* r) {
    return base::BindOnce(
        [](Result* r, int code, const std::string& message, std::shared_ptr<im::Message> one) {
          r->done = true;
          r->code = code;
          r->message = message;
          r->one = std::move(one);
        },
        r);
  }
  MessageStorage::CountCallback Count(Result* r) {
    return base::BindOnce(
        [](Result* r, int code, const std::string& message, uint64_t count) {
          r->done = true;
          r->code = code;
          r->message = message;
          r->count = count;
        },
        r);
  }
  MessageStorage::ExistCallback Exists(Result* r) {
    return base::BindOnce(
        [](Result* r, int code, const std::string& message, bool exists) {
          r->done = true;
          r->code = code;
          r->message = message;
          r->exists = exists;
        },
        r);
  }
  void Wait(Result* r) { ASSERT_TRUE(task_env_.RunUntil([r] { return r->done; })); }

  // Stores |message| (replace) and waits.
  void Store(im::Message* message, bool replace = true) {
    Result r;
    storage_->InsertMessage(message, replace, Done(&r));
    Wait(&r);
    ASSERT_EQ(r.code, 0) << r.message;
  }
  std::shared_ptr<im::Message> Get(const im::MessageKey& key) {
    Result r;
    storage_->GetMessage(key, One(&r));
    Wait(&r);
    return r.one;
  }
  // Rows of a raw statement, for what the storage does not read back.
  base::Value Raw(const std::string& sql) {
    Result r;
    base::Value rows;
    db_->AdvanceSelect(sql, base::Value(base::Value::Type::LIST),
                       base::BindOnce(
                           [](Result* r, base::Value* out, int code, const std::string&, base::Value rows) {
                             r->done = true;
                             r->code = code;
                             *out = std::move(rows);
                           },
                           &r, &rows),
                       true);
    Wait(&r);
    return rows;
  }
  // Holds "db_thread" until the returned hold is released: statements
  // queued meanwhile wait behind it.
  std::unique_ptr<nerova::testing::TaskRunnerHold> BlockDatabaseThread() {
    return std::make_unique<nerova::testing::TaskRunnerHold>(db_->db_task_runner().get());
  }

  base::test::TaskEnvironment task_env_;
  nerova::testing::TempDir dir_;
  std::shared_ptr<DefaultDatabaseEnvironment> environment_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<MessageStorage> storage_;
};

}  // namespace message_test

#endif  // NEROVA_TESTS_MESSAGE_MESSAGE_STORAGE_TEST_SUPPORT_H_
