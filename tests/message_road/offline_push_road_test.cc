// Offline push through the real engine against the local test service: the
// token, configuration and app-state requests reach the service as the
// user's; a reconnection repeats the last background report only while a
// token is set and the app is in the background, also after a report whose
// answer failed; answers say "OK", never the server's text.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <tuple>

#include "core/engine/push/offline_push_manager.h"
#include "core/storage/notify/notify_center.h"
#include "testing/server/offline_push_service.h"
#include "tests/message_road/message_road_fixture.h"

namespace road_test {
namespace {

using nerova::testing::OfflinePushService;

// Each test drives the engine through the blocking helpers here and then reads what the local
// service recorded for the user. The last background parameters stay in the fixture, so every
// report sent through Background carries what that call wrote.
class OfflinePushRoadTest : public MessageRoadTest {
 protected:
  void SetUp() override {
    MessageRoadTest::SetUp();
    // The push service is built on the base fixture's service_, so the base SetUp has to run
    // first.
    push_ = std::make_unique<OfflinePushService>(service_.get());
  }
  void TearDown() override {
    // The base is torn down first, so push_ still exists while the base fixture shuts down.
    MessageRoadTest::TearDown();
    push_.reset();
  }

  // Blocks until the engine's callback has run and returns its code. The business ID is fixed at
  // 77, which the first test looks for on the service side.
  int32_t SetToken(const std::string& bytes) {
    im::OfflinePushToken token;
    token.device_token = bytes;
    token.business_id = 77;
    return nerova::testing::CallEngineAndWait(
        [&](im::IMCallback cb) { engine_->SetOfflinePushToken(token, std::move(cb)); });
  }
  int32_t Background(uint32_t unread, uint32_t brand) {
    last_.unread_message_count = unread;
    last_.device_brand = brand;
    return nerova::testing::CallEngineAndWait(
        [&](im::IMCallback cb) { engine_->DoEnterBackground(last_, std::move(cb)); });
  }

  std::unique_ptr<OfflinePushService> push_;
  im::EnterBackgroundParam last_;
};

TEST_F(OfflinePushRoadTest, AReconnectionRepeatsTheBackgroundReportOnlyWithATokenWhileInTheBackground) {
  Login("alice");
  ASSERT_EQ(SetToken("device-token"), 0);
  EXPECT_EQ(push_->StateOf("alice").device_token, "device-token");
  EXPECT_EQ(push_->StateOf("alice").business_id, 77u);
  ASSERT_EQ(Background(4, 3), 0);

  // The event is posted on the logic thread and has no callback, so the test can only wait for the
  // service's counter: one report from Background plus one repeat gives 2.
  OnLogicThread([] { NotifyCenter::GetInstance()->Post(OfflinePushManager::kReconnectedEvent); });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return push_->StateOf("alice").background_reports == 2; }));
  EXPECT_EQ(push_->StateOf("alice").unread_count, 4u);
  EXPECT_EQ(push_->StateOf("alice").background_brand, 3u);

  // In the foreground: nothing is repeated.
  ASSERT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->DoEnterForeground(im::EnterForegroundParam(), std::move(cb)); }),
            0);
  OnLogicThread([] { NotifyCenter::GetInstance()->Post(OfflinePushManager::kReconnectedEvent); });
  // This second foreground request serves as a barrier. A repeat wrongly caused by the event above
  // gets the time of a full round trip to reach the service before the counter is read.
  ASSERT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->DoEnterForeground(im::EnterForegroundParam(), std::move(cb)); }),
            0);
  EXPECT_EQ(push_->StateOf("alice").background_reports, 2u);

  // A report whose answer failed still counts as sent.
  push_->SetFailure(70001);
  // The service does not count the failed report: the counter stays at 2, and the repeat after the
  // next reconnection makes it 3. The unread count of 9 then shows that the repeat carries the
  // failed report's parameters, not the earlier 4.
  EXPECT_EQ(Background(9, 3), 70001);
  push_->SetFailure(0);
  OnLogicThread([] { NotifyCenter::GetInstance()->Post(OfflinePushManager::kReconnectedEvent); });
  ASSERT_TRUE(Waiters().WaitUntil([&] { return push_->StateOf("alice").background_reports == 3; }));
  EXPECT_EQ(push_->StateOf("alice").unread_count, 9u);

  // An empty token is still registered and stops the repeats.
  ASSERT_EQ(SetToken(""), 0);
  EXPECT_EQ(push_->StateOf("alice").token_requests, 2u);
  EXPECT_TRUE(push_->StateOf("alice").device_token.empty());
  OnLogicThread([] { NotifyCenter::GetInstance()->Post(OfflinePushManager::kReconnectedEvent); });
  // Setting the empty token again is a third token request, used as a barrier like the second
  // foreground call above.
  ASSERT_EQ(SetToken(""), 0);
  EXPECT_EQ(push_->StateOf("alice").background_reports, 3u);
}

TEST_F(OfflinePushRoadTest, TheConfigurationIsWrittenAndReadBackWithOK) {
  Login("alice");
  im::OfflinePushConfig config;
  config.open_offline_push = 1;
  config.sound_setting_2 = "bell";
  ASSERT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->SetOfflinePushConfig(config, std::move(cb)); }),
            0);
  // The callback shares ownership of the promise, because a timeout below leaves the test while
  // the engine may still hold the callback.
  auto answer = std::make_shared<std::promise<std::tuple<int32_t, std::string, im::OfflinePushConfig>>>();
  engine_->GetOfflinePushConfig([answer](int32_t code, const std::string& message, const im::OfflinePushConfig& c) {
    answer->set_value({code, message, c});
  });
  auto future = answer->get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto [code, message, read] = future.get();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "OK");
  EXPECT_EQ(read.open_offline_push, 1);
  EXPECT_EQ(read.sound_setting_2, "bell");

  // The service's failure code must come back to the caller unchanged.
  push_->SetFailure(70002);
  EXPECT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->SetOfflinePushConfig(config, std::move(cb)); }),
            70002);
}

}  // namespace
}  // namespace road_test
