// What the interface's sends put on the wire, read from the in-process test
// service's store (an app cannot see it): the priority counts for group
// messages only, the platform is the phone's, and an online-only message is
// not stored; the online request names the phone's device code. The send
// road as an app sees it is tested through libnerova.so in tests/api_cpp_app.
//
// The engine is process-wide: each test runs in a process of its own under
// CTest, and the manager is taken before anything else touches the engine.
#include <gtest/gtest.h>

#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>

#include <memory>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"
#include "core/storage/config/system_config.h"
#include "platform/system/device_info.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"
#include "tests/api_cpp/api_test_support.h"

namespace {

using nerova::testing::TestMessage;

constexpr char kGroup[] = "@TGS#api";

// Keeps the one answer of a send.
class SendResult : public V2KEVSendCallback {
 public:
  ~SendResult() override {
    if (calls() > 0 && api_test::HandlersRunElsewhere()) api_test::DrainMainQueue();
  }
  void OnSuccess(const V2KEVMessage& message) override { Finish(0, message.seq); }
  void OnError(int code, const V2KEVString&) override { Finish(code, 0); }
  void OnProgress(uint32_t) override {}

  bool Wait() { return api_test::WaitFor([&] { return calls_ > 0; }); }
  int calls() const {
    std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
    return calls_;
  }
  int code() const {
    std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
    return code_;
  }
  uint64_t seq() const {
    std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
    return seq_;
  }

 private:
  void Finish(int code, uint64_t seq) {
    {
      std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
      ++calls_;
      code_ = code;
      seq_ = seq;
    }
    api_test::Changed().notify_all();
  }
  int calls_ = 0;
  int code_ = -1;
  uint64_t seq_ = 0;
};

class SendWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    login_ = std::make_unique<nerova::testing::LoginService>(&service_, nerova::testing::kTestServerPrivateKeyHex);
    ids_ = std::make_unique<nerova::testing::IDService>(&service_);
    messages_ = std::make_unique<nerova::testing::MessageService>(&service_);
    pushes_ = std::make_unique<nerova::testing::MessagePushService>(&service_, login_.get(), messages_.get());
    for (const char* user : {"alice", "bob"}) {
      ids_->AddUser(user, login_->AddUser(user, std::string(user) + "-sig").tiny_id);
    }
    messages_->groups().AddGroup(kGroup, "Public", {"alice", "bob"});
    pushes_->SetGroupMembers(kGroup, {"alice", "bob"});
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
    im::IMEngine::GetInstance()->SetCustomServerInfo(custom);
    V2KEVSDKConfig config;
    config.initPath = dir_.Child("data").c_str();
    config.logPath = dir_.Child("log").c_str();
    ASSERT_TRUE(manager_->InitSDK(service_.user().sdk_app_id, config));
    api_test::RecordingCallback login;
    manager_->Login("alice", "alice-sig", &login);
    ASSERT_TRUE(api_test::WaitFor([&] { return login.calls() == 1; }));
    ASSERT_EQ(login.code(), 0) << login.desc();
  }

  void TearDown() override {
    manager_->UnInitSDK();
    EXPECT_TRUE(nerova::testing::WaitForEngineUninit(im::IMEngine::GetInstance()));
    api_test::DrainMainQueue();
    service_.Stop();
  }

  // Sends a text and waits for its answer, which must be a success.
  void Send(const char* text, const char* receiver, const char* group, V2KEVMessagePriority priority, bool online,
            SendResult* result) {
    V2KEVMessage message = messages()->CreateTextMessage(text);
    messages()->SendMessage(message, receiver, group, priority, online, V2KEVOfflinePushInfo(), result);
    ASSERT_TRUE(result->Wait());
    ASSERT_EQ(result->code(), 0);
  }

  V2KEVMessageManager* messages() { return manager_->GetMessageManager(); }

  // First, before the engine is touched (see the file comment).
  V2KEVManager* manager_ = V2KEVManager::GetInstance();
  nerova::testing::TestService service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
  std::unique_ptr<nerova::testing::IDService> ids_;
  std::unique_ptr<nerova::testing::MessageService> messages_;
  std::unique_ptr<nerova::testing::MessagePushService> pushes_;
  nerova::testing::TempDir dir_;
};

TEST_F(SendWireTest, PriorityCountsForGroupsOnlyAndOnlineOnlyMessagesAreNotStored) {
  // The group message is the first send after the login, so it may look up
  // its conversation before the conversation module's login step has run.
  SendResult group_sent;
  ASSERT_NO_FATAL_FAILURE(Send("urgent", "", kGroup, V2KEV_PRIORITY_HIGH, false, &group_sent));
  const std::vector<TestMessage> stored_group = messages_->store().GroupBySequence(kGroup, group_sent.seq(), 1);
  ASSERT_EQ(stored_group.size(), 1u);
  EXPECT_EQ(stored_group[0].priority, 1u);
  EXPECT_EQ(stored_group[0].platform, 3u);

  const size_t before = messages_->store().C2CMessageCount("bob");
  SendResult c2c_sent;
  ASSERT_NO_FATAL_FAILURE(Send("urgent too", "bob", "", V2KEV_PRIORITY_HIGH, false, &c2c_sent));
  ASSERT_EQ(messages_->store().C2CMessageCount("bob"), before + 1);
  size_t next = 0;
  const std::vector<TestMessage> stored_c2c = messages_->store().C2CMessagesAfter("bob", before, 1, &next);
  ASSERT_EQ(stored_c2c.size(), 1u);
  EXPECT_EQ(stored_c2c[0].priority, 2u);  // the message's own
  EXPECT_EQ(stored_c2c[0].platform, 3u);

  SendResult online_sent;
  ASSERT_NO_FATAL_FAILURE(Send("only now", "bob", "", V2KEV_PRIORITY_NORMAL, true, &online_sent));
  EXPECT_EQ(messages_->store().C2CMessageCount("bob"), before + 1);

  // The manager's short group send keeps the priority it was given.
  SendResult custom_sent;
  const unsigned char bytes[] = {'a', 0, 'b'};
  manager_->SendGroupCustomMessage(V2KEVBuffer(bytes, sizeof(bytes)), kGroup, V2KEV_PRIORITY_LOW, &custom_sent);
  ASSERT_TRUE(custom_sent.Wait());
  ASSERT_EQ(custom_sent.code(), 0);
  const std::vector<TestMessage> stored = messages_->store().GroupBySequence(kGroup, custom_sent.seq(), 1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].priority, 3u);
}

TEST_F(SendWireTest, OnlineRequestNamesThePhonesDeviceCodeAndTheLoadIsMeasured) {
  const std::vector<nerova::testing::LoginService::Session> sessions = login_->Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].device_code, platform::GetDeviceType());
  // The engine reads the app's load from the interface's providers; a
  // running test process always holds some memory.
  EXPECT_GT(SystemConfig::GetInstance()->GetAppMemoryUsage(), 0.0f);
}

}  // namespace
