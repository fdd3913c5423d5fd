// The manager's lifecycle against the local test service: InitSDK and
// UnInitSDK, login and logout with the SDK listener's connection events, the
// log listener, and listeners that remove themselves during a delivery.
#include <gtest/gtest.h>

#include <nerova/V2KEVManager.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"
#include "testing/server/login_service.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"
#include "tests/api_cpp/api_test_support.h"

namespace {

using api_test::RecordingCallback;
using api_test::RecordingSDKListener;
using api_test::WaitFor;

class CountingLogListener : public V2KEVLogListener {
 public:
  void OnLog(int, const V2KEVString&) override {
    if (!api_test::OnMainQueue()) off_main_queue = true;
    ++lines;
    api_test::Changed().notify_all();
  }
  std::atomic<int> lines{0};
  std::atomic<bool> off_main_queue{false};
};

class ManagerLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    login_service_ = std::make_unique<nerova::testing::LoginService>(&service_,
                                                                     nerova::testing::kTestServerPrivateKeyHex);
    login_service_->AddUser("alice", "alice-sig");
    PointAtService();
    config_.initPath = dir_.Child("data").c_str();
    config_.logPath = dir_.Child("log").c_str();
  }

  // Only the test harness reaches past the public headers, to point the
  // library at the local service (an uninitialisation forgets it).
  void PointAtService() {
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
    im::IMEngine::GetInstance()->SetCustomServerInfo(custom);
  }

  // The listeners of a test live on its stack: a listener's own members are
  // gone before its base unregisters it, so none may be destroyed while the
  // main queue could still be delivering to it. Stop the events, then let
  // every delivery already queued finish.
  void StopBeforeListenersGo() {
    manager_->UnInitSDK();
    api_test::DrainMainQueue();
  }

  void TearDown() override {
    manager_->UnInitSDK();
    EXPECT_TRUE(nerova::testing::WaitForEngineUninit(im::IMEngine::GetInstance()));
    service_.Stop();
  }

  nerova::testing::TestService service_;
  std::unique_ptr<nerova::testing::LoginService> login_service_;
  nerova::testing::TempDir dir_;
  V2KEVSDKConfig config_;
  V2KEVManager* manager_ = V2KEVManager::GetInstance();
};

TEST_F(ManagerLoginTest, InitLoginLogoutAndUninit) {
  EXPECT_FALSE(manager_->InitSDK(0, config_));
  RecordingSDKListener listener;
  manager_->AddSDKListener(&listener);
  manager_->AddSDKListener(&listener);  // one registration
  CountingLogListener log_listener;
  config_.logListener = &log_listener;
  ASSERT_TRUE(manager_->InitSDK(service_.user().sdk_app_id, config_));
  EXPECT_TRUE(manager_->InitSDK(service_.user().sdk_app_id + 1, config_));  // "already init"
  ASSERT_TRUE(WaitFor([&] { return listener.Saw("connected"); }));
  EXPECT_EQ(listener.events().front(), "connecting");
  EXPECT_TRUE(WaitFor([&] { return log_listener.lines.load() > 0; }));
  EXPECT_FALSE(log_listener.off_main_queue.load());

  EXPECT_EQ(manager_->GetLoginStatus(), V2KEV_STATUS_LOGOUT);
  RecordingCallback login;
  manager_->Login("alice", "alice-sig", &login);
  ASSERT_TRUE(WaitFor([&] { return login.calls() == 1; }));
  EXPECT_EQ(login.code(), 0) << login.desc();
  EXPECT_TRUE(login.on_main_queue());
  EXPECT_EQ(manager_->GetLoginUser(), V2KEVString("alice"));
  EXPECT_EQ(manager_->GetLoginStatus(), V2KEV_STATUS_LOGINED);

  RecordingCallback logout;
  manager_->Logout(&logout);
  ASSERT_TRUE(WaitFor([&] { return logout.calls() == 1; }));
  EXPECT_EQ(logout.code(), 0);
  EXPECT_TRUE(manager_->GetLoginUser().Empty());
  EXPECT_EQ(manager_->GetLoginStatus(), V2KEV_STATUS_LOGOUT);

  const std::vector<std::string> events = listener.events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "connected"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "off the main queue"), 0);

  // UnInitSDK drops every listener: a new start reports to nobody.
  manager_->UnInitSDK();
  PointAtService();
  config_.logListener = nullptr;
  ASSERT_TRUE(manager_->InitSDK(service_.user().sdk_app_id, config_));
  RecordingSDKListener witness;
  manager_->AddSDKListener(&witness);
  ASSERT_TRUE(WaitFor([&] { return witness.Saw("connected"); }));
  EXPECT_EQ(listener.events().size(), events.size());
  StopBeforeListenersGo();
}

TEST_F(ManagerLoginTest, ListenersRemovedOrDestroyedDuringADelivery) {
  // |leaving| removes itself at the first event; |victim| is destroyed by
  // |remover| at the first event. Whoever is called first, neither of them
  // hears anything after that event, and the others hear everything.
  RecordingSDKListener leaving;
  RecordingSDKListener remover;
  RecordingSDKListener witness;
  auto victim = std::make_unique<RecordingSDKListener>();
  leaving.on_event = [&](const std::string&) { manager_->RemoveSDKListener(&leaving); };
  std::atomic<bool> victim_destroyed{false};
  remover.on_event = [&](const std::string&) {
    if (!victim_destroyed.exchange(true)) victim.reset();
  };
  manager_->AddSDKListener(&leaving);
  manager_->AddSDKListener(&remover);
  manager_->AddSDKListener(&witness);
  manager_->AddSDKListener(victim.get());
  ASSERT_TRUE(manager_->InitSDK(service_.user().sdk_app_id, config_));
  // Both: the listeners are not called in the order they were added, so the
  // witness may hear an event before the remover does.
  ASSERT_TRUE(WaitFor([&] { return witness.Saw("connected") && remover.Saw("connected"); }));
  EXPECT_EQ(leaving.events(), (std::vector<std::string>{"connecting"}));
  EXPECT_EQ(witness.events(), (std::vector<std::string>{"connecting", "connected"}));
  EXPECT_EQ(remover.events(), (std::vector<std::string>{"connecting", "connected"}));
  EXPECT_TRUE(victim_destroyed.load());
  StopBeforeListenersGo();
}

}  // namespace
