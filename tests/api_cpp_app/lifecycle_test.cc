// Init and uninit, login and logout with the SDK listener's events, and
// listeners that leave or are destroyed while an event is delivered.
#include <atomic>
#include <memory>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

class CountingLogListener : public V2KEVLogListener {
 public:
  void OnLog(int, const V2KEVString&) override {
    Update([&] {
      ++lines;
      if (!OnMainQueue()) off_main_queue = true;
    });
  }
  int lines = 0;
  bool off_main_queue = false;
};

using LifecycleTest = AppTest;

TEST_F(LifecycleTest, InitLoginLogoutAndUninit) {
  EXPECT_FALSE(manager_->InitSDK(0, config_));
  SDKRecorder listener;
  manager_->AddSDKListener(&listener);
  manager_->AddSDKListener(&listener);  // one registration
  CountingLogListener log_listener;
  config_.logListener = &log_listener;
  ASSERT_TRUE(Init());
  EXPECT_TRUE(manager_->InitSDK(server_->endpoint().sdk_app_id + 1, config_));  // already running
  ASSERT_TRUE(WaitFor([&] { return listener.Saw("connected"); }));
  EXPECT_EQ(listener.events().front(), "connecting");
  EXPECT_TRUE(WaitFor([&] { return log_listener.lines > 0; }));

  EXPECT_EQ(manager_->GetLoginStatus(), V2KEV_STATUS_LOGOUT);
  EXPECT_TRUE(manager_->GetLoginUser().Empty());
  ASSERT_TRUE(LogIn("alice"));
  EXPECT_EQ(Text(manager_->GetLoginUser()), "alice");
  EXPECT_EQ(manager_->GetLoginStatus(), V2KEV_STATUS_LOGINED);
  EXPECT_GT(manager_->GetServerTime(), 0);

  RecordingCallback logout;
  manager_->Logout(&logout);
  ASSERT_TRUE(logout.Wait());
  EXPECT_EQ(logout.code(), 0);
  EXPECT_TRUE(logout.all_on_main_queue());
  EXPECT_TRUE(manager_->GetLoginUser().Empty());
  EXPECT_EQ(manager_->GetLoginStatus(), V2KEV_STATUS_LOGOUT);

  const std::vector<std::string> events = listener.events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "connected"), 1);
  {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    EXPECT_FALSE(log_listener.off_main_queue);
  }

  // UnInitSDK drops every listener: a new start reports to nobody of before.
  manager_->UnInitSDK();
  config_.logListener = nullptr;
  // Added before the start: the connection may be made before Init returns.
  SDKRecorder witness;
  manager_->AddSDKListener(&witness);
  ASSERT_TRUE(Init());
  ASSERT_TRUE(WaitFor([&] { return witness.Saw("connected"); }));
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(listener.events(), events);
  // And a new login works on the restarted library.
  ASSERT_TRUE(LogIn("alice"));
}

TEST_F(LifecycleTest, SDKListenersRemovedOrDestroyedDuringADelivery) {
  // |leaving| removes itself at its first event; |remover| destroys |victim|
  // at its first event. Whoever is called first, neither hears anything
  // after that, and the others hear everything.
  SDKRecorder leaving;
  SDKRecorder remover;
  SDKRecorder witness;
  auto victim = std::make_unique<SDKRecorder>();
  leaving.on_event = [&](const std::string&) { manager_->RemoveSDKListener(&leaving); };
  std::atomic<bool> victim_destroyed{false};
  remover.on_event = [&](const std::string&) {
    if (!victim_destroyed.exchange(true)) victim.reset();
  };
  for (SDKRecorder* listener : {&leaving, &remover, &witness, victim.get()}) manager_->AddSDKListener(listener);
  ASSERT_TRUE(Init());
  ASSERT_TRUE(WaitFor([&] { return witness.Saw("connected") && remover.Saw("connected"); }));
  EXPECT_EQ(leaving.events(), (std::vector<std::string>{"connecting"}));
  EXPECT_EQ(witness.events(), (std::vector<std::string>{"connecting", "connected"}));
  EXPECT_EQ(remover.events(), witness.events());
  EXPECT_TRUE(victim_destroyed.load());
}

}  // namespace
}  // namespace app_test
