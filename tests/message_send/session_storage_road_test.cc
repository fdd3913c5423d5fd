// Whose files a session's writes land in, through the real engine against
// the local test service: what the modules hand the storage while UnInit
// stops them, and the local storage of another user asked for while a
// session runs. A suite of its own: the engine, the connection and the
// database are process-wide, one client per process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/image_element.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/file_util.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_service.h"
#include "testing/server/test_object_store.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"
#include "tests/message_send/message_center_access.h"

// Named: the sources of a test binary may be compiled as one.
namespace session_storage_test {
namespace {

using nerova::testing::CallEngineAndWait;
using nerova::testing::EngineWaiters;
using nerova::testing::RunOnEngineLogicThread;

im::IMEngine* Engine() { return im::IMEngine::GetInstance(); }

// Every answer of one call: how many came, and the last one's code.
struct Answer {
  std::atomic<int> runs{0};
  std::atomic<int32_t> code{-1};

  im::IMCallback Callback() {
    return [this](int32_t c, const std::string&) {
      code = c;
      ++runs;
      EngineWaiters().Changed();
    };
  }
  im::IMMessageCallback MessageCallback() {
    return [this](int32_t c, const std::string&, std::unique_ptr<im::Message>) {
      code = c;
      ++runs;
      EngineWaiters().Changed();
    };
  }
  bool Wait() {
    return EngineWaiters().WaitUntil([this] { return runs.load() > 0; });
  }
};

std::unique_ptr<im::Message> ToBob(std::unique_ptr<im::MessageBaseElement> element) {
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->receiver_user_id = "bob";
  message->message_elements.push_back(std::move(element));
  return message;
}

std::unique_ptr<im::MessageBaseElement> Text(const std::string& content) {
  auto text = std::make_unique<im::TextElement>();
  text->content = content;
  return text;
}

// The row of the message |key| names, as stored: read with no login time,
// so that a row still "sending" reads as sending, not as a failure of an
// earlier login. Null when there is none.
std::shared_ptr<im::Message> StoredRow(const im::MessageKey& key) {
  std::atomic<bool> done{false};
  std::shared_ptr<im::Message> stored;
  EXPECT_TRUE(RunOnEngineLogicThread(Engine(), [&] {
    std::shared_ptr<MessageStorage> storage = MessageCenterAccess::Current()->storage();
    storage->SetLoginTimeSource([]() -> uint64_t { return 0; });
    storage->GetMessageListByMessageIDKeys(
        {key}, base::BindOnce(
                   [](std::atomic<bool>* done, std::shared_ptr<im::Message>* out, int code, const std::string&,
                      std::vector<std::shared_ptr<im::Message>> messages) {
                     if (code == 0 && !messages.empty()) *out = std::move(messages.front());
                     *done = true;
                     EngineWaiters().Changed();
                   },
                   &done, &stored));
  }));
  EXPECT_TRUE(EngineWaiters().WaitUntil([&] { return done.load(); }));
  EXPECT_TRUE(RunOnEngineLogicThread(Engine(), [] {
    MessageCenterAccess::Current()->storage()->SetLoginTimeSource(
        []() -> uint64_t { return SystemConfig::GetInstance()->GetLoginTimestamp(); });
  }));
  return stored;
}

class SessionStorageRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The factory must be in place before the engine is built; another
    // suite of this binary may have built it already.
    if (MessageCenterAccess::Current() == nullptr) MessageCenterAccess::Install();
    service_ = new nerova::testing::TestService();
    ASSERT_TRUE(service_->Start());
    login_ = new nerova::testing::LoginService(service_, nerova::testing::kTestServerPrivateKeyHex);
    ids_ = new nerova::testing::IDService(service_);
    for (const char* user : {"alice", "bob", "carol"}) {
      ids_->AddUser(user, login_->AddUser(user, std::string(user) + "-sig").tiny_id);
    }
    messages_ = new nerova::testing::MessageService(service_);
    dir_ = new nerova::testing::TempDir();
  }

  static void TearDownTestSuite() {
    service_->object_store().Release();
    service_->Stop();
    delete messages_;
    delete ids_;
    delete login_;
    delete service_;
    delete dir_;
  }

  void SetUp() override { StartEngine(); }
  void TearDown() override { EXPECT_TRUE(nerova::testing::ShutDownEngine(Engine())); }

  static void StartEngine() {
    nerova::testing::InitEngineAgainstService(Engine(), service_->user().sdk_app_id, service_->sso_port(),
                                              dir_->Child("data"), dir_->Child("log"));
  }

  // The folder of |user_id|'s databases: the app ID, then the user ID in
  // lower-case hex.
  static std::filesystem::path UserFolder(const std::string& user_id) {
    std::string hex;
    for (unsigned char c : user_id) {
      char byte[3];
      std::snprintf(byte, sizeof(byte), "%02x", c);
      hex += byte;
    }
    return std::filesystem::path(dir_->Child("data")) / (std::to_string(service_->user().sdk_app_id) + "_" + hex);
  }

  static nerova::testing::TestService* service_;
  static nerova::testing::LoginService* login_;
  static nerova::testing::IDService* ids_;
  static nerova::testing::MessageService* messages_;
  static nerova::testing::TempDir* dir_;
};

nerova::testing::TestService* SessionStorageRoadTest::service_ = nullptr;
nerova::testing::LoginService* SessionStorageRoadTest::login_ = nullptr;
nerova::testing::IDService* SessionStorageRoadTest::ids_ = nullptr;
nerova::testing::MessageService* SessionStorageRoadTest::messages_ = nullptr;
nerova::testing::TempDir* SessionStorageRoadTest::dir_ = nullptr;

// UnInit without a logout: a message whose upload is under way is marked
// failed, and a row handed to the storage in the turn that asked for
// UnInit (queued for the end of that turn) is written by the storage's own
// Uninit. Both land in alice's files, as her next start finds them.
TEST_F(SessionStorageRoadTest, WhatTheModulesHandTheStorageAtUninitLandsInTheUsersFiles) {
  ASSERT_EQ(CallEngineAndWait([](im::IMCallback cb) { Engine()->Login("alice", "alice-sig", std::move(cb)); }), 0);
  const std::string path = dir_->Child("uninit.bin");
  ASSERT_TRUE(base::WriteFile(path, std::string(5000, 'u')));
  service_->object_store().AddFaults(nerova::testing::TestObjectStore::Fault::kStall, 1);
  auto image = std::make_unique<im::ImageElement>();
  image->origin_image_file_path = path;
  Answer sent;
  const im::MessageResult sending = Engine()->SendMessage(ToBob(std::move(image)), nullptr, sent.MessageCallback());
  ASSERT_TRUE(EngineWaiters().WaitUntil([] { return service_->object_store().in_flight() == 1; }));

  // A row of alice's own, as an import stores it, an hour older than the
  // messages the suite sends.
  std::unique_ptr<im::Message> note = ToBob(Text("stored at uninit"));
  note->sender_user_id = "alice";
  note->sender_tiny_id = sending.message_key.sender_tiny_id;
  note->is_message_sender = true;
  note->client_time = sending.message_key.client_time - 3600;
  note->server_time = note->client_time;
  note->random = sending.message_key.random + 1;
  note->message_status = 5;
  ASSERT_TRUE(RunOnEngineLogicThread(Engine(), [&] {
    Engine()->Uninit();
    MessageCenterAccess::Current()->storage()->InsertMessage(note.get(), false);
  }));
  ASSERT_TRUE(nerova::testing::WaitForEngineUninit(Engine()));
  ASSERT_TRUE(sent.Wait());
  EXPECT_EQ(sent.code.load(), 7009);
  service_->object_store().Release();

  StartEngine();
  Answer opened;
  Engine()->InitLocalStorage("alice", opened.Callback());
  ASSERT_TRUE(opened.Wait());
  ASSERT_EQ(opened.code.load(), 0);
  std::shared_ptr<im::Message> failed = StoredRow(sending.message_key);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->message_status, 3);
  EXPECT_NE(StoredRow(note->GetMessageKey()), nullptr);
  EXPECT_EQ(sent.runs.load(), 1);
}

// The local storage of another user opens before a login and after a
// logout, never while a session runs (logging in, logged in, logging out):
// then it is refused with 6015 and the session's writes stay in its user's
// files. Each call is answered once.
TEST_F(SessionStorageRoadTest, AnotherUsersStorageIsRefusedWhileASessionRuns) {
  std::vector<std::unique_ptr<Answer>> answers;
  auto init_local_storage = [&](const std::string& user_id) {
    answers.push_back(std::make_unique<Answer>());
    Engine()->InitLocalStorage(user_id, answers.back()->Callback());
    return answers.back().get();
  };

  Answer* before_login = init_local_storage("bob");
  ASSERT_TRUE(before_login->Wait());
  EXPECT_EQ(before_login->code.load(), 0);
  EXPECT_TRUE(std::filesystem::exists(UserFolder("bob")));

  // Behind the login's first turn: the login is under way.
  Answer logged_in;
  Engine()->Login("alice", "alice-sig", logged_in.Callback());
  Answer* logging_in = init_local_storage("carol");
  ASSERT_TRUE(logged_in.Wait());
  ASSERT_EQ(logged_in.code.load(), 0);
  ASSERT_TRUE(logging_in->Wait());
  EXPECT_EQ(logging_in->code.load(), 6015);

  Answer* other = init_local_storage("carol");
  Answer* own = init_local_storage("alice");
  ASSERT_TRUE(other->Wait());
  ASSERT_TRUE(own->Wait());
  EXPECT_EQ(other->code.load(), 6015);
  EXPECT_EQ(own->code.load(), 0);

  // The session writes on in alice's files.
  Answer sent;
  const im::MessageResult result = Engine()->SendMessage(ToBob(Text("hello")), nullptr, sent.MessageCallback());
  ASSERT_TRUE(sent.Wait());
  EXPECT_EQ(sent.code.load(), 0);
  std::shared_ptr<im::Message> row = StoredRow(result.message_key);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 2);
  EXPECT_FALSE(std::filesystem::exists(UserFolder("carol")));

  Answer logged_out;
  Engine()->Logout(logged_out.Callback());
  Answer* logging_out = init_local_storage("carol");
  ASSERT_TRUE(logged_out.Wait());
  EXPECT_EQ(logged_out.code.load(), 0);
  ASSERT_TRUE(logging_out->Wait());
  EXPECT_EQ(logging_out->code.load(), 6015);
  EXPECT_FALSE(std::filesystem::exists(UserFolder("carol")));

  Answer* after_logout = init_local_storage("carol");
  ASSERT_TRUE(after_logout->Wait());
  EXPECT_EQ(after_logout->code.load(), 0);
  EXPECT_TRUE(std::filesystem::exists(UserFolder("carol")));

  ASSERT_TRUE(RunOnEngineLogicThread(Engine(), [] {}));
  for (const auto& answer : answers) EXPECT_EQ(answer->runs.load(), 1);
}

}  // namespace
}  // namespace session_storage_test
