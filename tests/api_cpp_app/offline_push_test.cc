// The offline push manager after login: the device's registration and the
// app's background and foreground reports as the test service stored them.
#include <nerova/V2KEVOfflinePushManager.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

class OfflinePushTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
  }

  V2KEVOfflinePushManager* push_ = manager_->GetOfflinePushManager();
};

TEST_F(OfflinePushTest, RegistrationAndAppStateReachTheServiceAfterLogin) {
    V2KEVOfflinePushConfig config;
  config.token = Buffer(std::string(32, '\0'));
  config.businessID = 7;
  config.isKelvoToken = 1;
  V2KEVOfflinePushConfig no_business = config;
  no_business.businessID = 0;  // registers the empty token, not refused
  // What the service stored, token bytes counted, brand of this device.
  const std::vector<std::pair<const V2KEVOfflinePushConfig*, std::string>> registrations = {
      {&config, "token_size=32 business=7 brand=1000 kind=1 "},
      {&no_business, "token_size=0 business=0 brand=1000 kind=0 "},
  };
  for (const auto& [registration, stored] : registrations) {
    RecordingCallback set;
    push_->SetOfflinePushConfig(*registration, &set);
    ASSERT_TRUE(set.Wait());
    EXPECT_EQ(set.code(), 0) << set.desc();
    EXPECT_TRUE(set.all_on_main_queue());
    const std::optional<std::string> state = Server("push_state alice", "push_state");
    ASSERT_TRUE(state.has_value());
    EXPECT_NE(state->find(stored), std::string::npos) << *state;
  }
  RecordingCallback background;
  push_->DoBackground(0, &background);  // a count of 0 is sent, not skipped
  ASSERT_TRUE(background.Wait());
  EXPECT_EQ(background.code(), 0) << background.desc();
  std::optional<std::string> state = Server("push_state alice", "push_state");
  ASSERT_TRUE(state.has_value());
  EXPECT_NE(state->find("background=1 unread=0 backgrounds=1"), std::string::npos) << *state;
  RecordingCallback foreground;
  push_->DoForeground(&foreground);
  ASSERT_TRUE(foreground.Wait());
  EXPECT_EQ(foreground.code(), 0) << foreground.desc();
  state = Server("push_state alice", "push_state");
  ASSERT_TRUE(state.has_value());
  EXPECT_NE(state->find("background=0"), std::string::npos) << *state;
  EXPECT_NE(state->find("foregrounds=1"), std::string::npos) << *state;
}

}  // namespace
}  // namespace app_test
