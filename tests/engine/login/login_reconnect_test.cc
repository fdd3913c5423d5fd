// The login module when the network comes and goes, and its request driver
// under load: going online again (with its bounded retries), the full queue,
// the throttle, and Uninit with requests waiting.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/login/login.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "testing/server/login_bodies.h"
#include "tests/engine/login/login_test_fixture.h"

namespace login_test {
namespace {

using nerova::testing::LoginBodies;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;

class LoginReconnectTest : public LoginTest {
 protected:
  void NetworkChanged(bool connected) { NotifyCenter::GetInstance()->Post(10001, connected); }

  // Replaces the service's online handler: the first |refusals| online
  // requests are answered 1002 (replaced by another device), later ones and
  // every offline request are accepted.
  void RefuseOnline(int refusals) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      refusals_ = refusals;
    }
    service_.RegisterHandler(Login::kOnlineCommand, [this](SsoRequest& request) {
      nerova::testing::OnlineRequest online;
      LoginBodies::ReadOnlineRequest(request.body, &online);
      nerova::testing::OnlineAnswer answer;
      std::lock_guard<std::mutex> lock(mutex_);
      if (online.online) {
        online_tiny_ids_.push_back(online.tiny_id);
        if (refusals_-- > 0) {
          answer.result = 1002;
          answer.message = "logged in on another device";
        }
      } else {
        offline_kick_flags_.push_back(online.kick_flag);
      }
      answer.heartbeat_interval = 30;
      return SsoAnswer{0, "", LoginBodies::WriteOnlineAnswer(answer)};
    });
  }

  size_t OnlineRequests() const { return Requests(Login::kOnlineCommand).size(); }
  size_t OnlineSeen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return online_tiny_ids_.size();
  }
  std::vector<bool> OfflineKickFlags() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return offline_kick_flags_;
  }

  // Written on the service's thread.
  mutable std::mutex mutex_;
  int refusals_ = 0;
  std::vector<uint64_t> online_tiny_ids_;
  std::vector<bool> offline_kick_flags_;
};

TEST_F(LoginReconnectTest, TheNetworkComingBackTakesTheSessionOnlineAgain) {
  LoginAndWait();
  NetworkChanged(false);
  EXPECT_FALSE(login_->IsHeartbeatRunning());
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusLogined);

  NetworkChanged(true);
  ASSERT_TRUE(WaitFor([&] { return Count("reconnect") == 1; }));
  const auto online = Requests(Login::kOnlineCommand);
  ASSERT_EQ(online.size(), 1u);
  nerova::testing::OnlineRequest request;
  ASSERT_TRUE(LoginBodies::ReadOnlineRequest(online[0].body, &request));
  EXPECT_TRUE(request.online);
  EXPECT_EQ(request.tiny_id, service_.user().tiny_id);
  EXPECT_TRUE(login_->IsHeartbeatRunning());
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusLogined);

  // Logged out, the network's changes do nothing.
  LogoutAndWait();
  NetworkChanged(true);
  env_.RunUntilIdle();
  EXPECT_FALSE(login_->HasCurrentRequest());
  EXPECT_EQ(OnlineRequests(), 1u + 1u);  // the re-online and the offline
}

TEST_F(LoginReconnectTest, ARefusedReOnlineIsTriedAgainAfterABackOff) {
  LoginAndWait();
  RefuseOnline(2);
  NetworkChanged(false);
  NetworkChanged(true);
  ASSERT_TRUE(WaitFor([&] { return login_->IsReOnlineRetryPending(); }));
  EXPECT_EQ(Count("reconnect"), 0u);
  EXPECT_FALSE(login_->IsHeartbeatRunning());

  env_.FastForwardBy(base::Seconds(2));
  ASSERT_TRUE(WaitFor([&] { return OnlineRequests() == 2 && login_->IsReOnlineRetryPending(); }));
  // The back-off doubles.
  env_.FastForwardBy(base::Seconds(3));
  RoundTrip();
  EXPECT_EQ(OnlineRequests(), 2u);
  env_.FastForwardBy(base::Seconds(1));
  ASSERT_TRUE(WaitFor([&] { return Count("reconnect") == 1; }));
  EXPECT_EQ(OnlineRequests(), 3u);
  EXPECT_TRUE(login_->IsHeartbeatRunning());
  EXPECT_FALSE(login_->IsReOnlineRetryPending());
  const auto logs = reports_.log_events();
  size_t failures = 0;
  for (const auto& log : logs) failures += log.text.rfind("re-online failed|", 0) == 0 ? 1 : 0;
  EXPECT_EQ(failures, 2u);
}

TEST_F(LoginReconnectTest, WhenEveryRetryFailsTheSessionEndsAsAKickOut) {
  LoginAndWait();
  RefuseOnline(100);
  NetworkChanged(false);
  NetworkChanged(true);
  ASSERT_TRUE(WaitFor([&] { return login_->IsReOnlineRetryPending(); }));
  for (uint32_t retry = 0; retry < Login::kMaxReOnlineRetries; ++retry) {
    const size_t before = OnlineRequests();
    env_.FastForwardBy(base::Seconds(Login::kReOnlineRetryFirstDelayS << retry));
    ASSERT_TRUE(WaitFor([&] { return OnlineRequests() > before; })) << retry;
    if (retry + 1 < Login::kMaxReOnlineRetries) {
      ASSERT_TRUE(WaitFor([&] { return login_->IsReOnlineRetryPending(); })) << retry;
    }
  }
  ASSERT_TRUE(WaitFor([&] { return Count("kickout") == 1; }));
  EXPECT_EQ(observer_.events, std::vector<std::string>({"complete:0:success:0", "logout", "kickout:0:0"}));
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);
  EXPECT_EQ(OnlineSeen(), 1u + Login::kMaxReOnlineRetries);
  // The server said the session was taken: the offline says so too.
  EXPECT_EQ(OfflineKickFlags(), std::vector<bool>({true}));
  EXPECT_TRUE(SystemConfig::GetInstance()->GetLoginUserTicket()->user_id.empty());
  // Nothing is tried any more.
  env_.FastForwardBy(base::Seconds(120));
  RoundTrip();
  EXPECT_EQ(OnlineSeen(), 1u + Login::kMaxReOnlineRetries);
}

TEST_F(LoginReconnectTest, ANetworkLossStopsThePendingRetry) {
  LoginAndWait();
  RefuseOnline(1);
  NetworkChanged(false);
  NetworkChanged(true);
  ASSERT_TRUE(WaitFor([&] { return login_->IsReOnlineRetryPending(); }));
  NetworkChanged(false);
  EXPECT_FALSE(login_->IsReOnlineRetryPending());
  // The next recovery starts over and succeeds.
  NetworkChanged(true);
  ASSERT_TRUE(WaitFor([&] { return Count("reconnect") == 1; }));
}

TEST_F(LoginReconnectTest, AReOnlineThatFailsWhileTheConnectionIsDownWaitsForItsReturn) {
  LoginAndWait();
  RefuseOnline(100);
  NetworkChanged(false);
  NetworkChanged(true);
  // The connection goes away again before the re-online's answer comes.
  NetworkChanged(false);
  ASSERT_TRUE(WaitFor([&] { return OnlineSeen() == 1 && !login_->HasCurrentRequest(); }));

  // Its failure is not retried while the connection is down, so a long
  // outage does not use up the retries and end the session.
  EXPECT_FALSE(login_->IsReOnlineRetryPending());
  env_.FastForwardBy(base::Seconds(120));
  RoundTrip();
  EXPECT_EQ(OnlineSeen(), 1u);
  EXPECT_EQ(Count("kickout"), 0u);
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusLogined);

  // Its return goes online again.
  RefuseOnline(0);
  NetworkChanged(true);
  ASSERT_TRUE(WaitFor([&] { return Count("reconnect") == 1; }));
  EXPECT_TRUE(login_->IsHeartbeatRunning());
}

TEST_F(LoginReconnectTest, AFullQueueDropsItsOldestWith7009) {
  // The login is in flight; eleven logouts arrive before it ends.
  Done login;
  login_->AddLoginRequest(UserId(), UserSig(), login.Callback());
  std::vector<std::unique_ptr<Done>> logouts;
  for (int i = 0; i < 11; ++i) {
    logouts.push_back(std::make_unique<Done>());
    login_->AddLogoutRequest(logouts.back()->Callback());
  }
  EXPECT_EQ(logouts[0]->runs, 1);
  EXPECT_EQ(logouts[0]->code, 7009);
  EXPECT_EQ(logouts[0]->message, "Logout interrupted by following task");
  EXPECT_EQ(login_->WaitingRequestCount(), 10u);

  // Everything else runs in order, each answered once.
  ASSERT_TRUE(WaitFor([&] { return logouts.back()->runs > 0; }));
  EXPECT_EQ(login.code, 0);
  for (const auto& done : logouts) EXPECT_EQ(done->runs, 1);
  EXPECT_EQ(logouts[1]->code, 0);
  EXPECT_EQ(server_->offlines().size(), 1u);
  EXPECT_FALSE(login_->HasCurrentRequest());
}

TEST_F(LoginReconnectTest, TheTwelfthStartInTenSecondsWaitsForTheWindow) {
  // Eleven requests taken from the queue (the first request of each burst
  // starts directly and does not count).
  Done first;
  login_->AddLoginRequest(UserId(), UserSig(), first.Callback());
  std::vector<std::unique_ptr<Done>> queued;
  for (int i = 0; i < 10; ++i) {
    queued.push_back(std::make_unique<Done>());
    login_->AddLogoutRequest(queued.back()->Callback());
  }
  ASSERT_TRUE(WaitFor([&] { return queued.back()->runs > 0; }));

  Done second;
  login_->AddLoginRequest(UserId(), UserSig(), second.Callback());
  Done eleventh;
  Done twelfth;
  login_->AddLogoutRequest(eleventh.Callback());
  login_->AddLogoutRequest(twelfth.Callback());
  ASSERT_TRUE(WaitFor([&] { return eleventh.runs > 0; }));
  env_.RunUntilIdle();
  EXPECT_EQ(twelfth.runs, 0);
  EXPECT_TRUE(login_->HasCurrentRequest());
  EXPECT_EQ(login_->WaitingRequestCount(), 1u);

  env_.FastForwardBy(base::Milliseconds(9999));
  EXPECT_EQ(twelfth.runs, 0);
  env_.FastForwardBy(base::Milliseconds(1));
  EXPECT_EQ(twelfth.runs, 1);
  EXPECT_EQ(twelfth.code, 0);
  EXPECT_FALSE(login_->HasCurrentRequest());
}

TEST_F(LoginReconnectTest, UninitAnswersEveryRequestAndRefusesNewOnes) {
  Done running;
  Done waiting;
  login_->AddLoginRequest(UserId(), UserSig(), running.Callback());
  login_->AddLogoutRequest(LoginCallback());
  login_->AddLogoutRequest(waiting.Callback());
  login_->Uninit();

  EXPECT_EQ(running.runs, 1);
  EXPECT_EQ(running.code, 6013);
  EXPECT_EQ(running.message, "Login interrupted by uninit");
  EXPECT_EQ(waiting.runs, 1);
  EXPECT_EQ(waiting.message, "Logout interrupted by uninit");
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);

  Done after;
  login_->AddLoginRequest(UserId(), UserSig(), after.Callback());
  EXPECT_EQ(after.runs, 1);
  EXPECT_EQ(after.code, 6013);

  // The late answer of the dropped exchange changes nothing.
  ASSERT_TRUE(WaitFor([&] { return server_->ticket_exchanges() == 1; }));
  RoundTrip();
  env_.RunUntilIdle();
  EXPECT_TRUE(observer_.events.empty());
  EXPECT_EQ(running.runs, 1);

  // Initialised again, the module logs in as before.
  login_->Init();
  EXPECT_EQ(LoginAndWait().code, 0);
}

TEST_F(LoginReconnectTest, DestroyingTheModuleAnswersItsRequests) {
  Done running;
  Done waiting;
  login_->AddLoginRequest(UserId(), UserSig(), running.Callback());
  login_->AddLogoutRequest(waiting.Callback());
  login_.reset();
  EXPECT_EQ(running.runs, 1);
  EXPECT_EQ(running.code, 6013);
  EXPECT_EQ(waiting.runs, 1);
  EXPECT_EQ(waiting.code, 6013);
  // The answers still on their way find nobody.
  ASSERT_TRUE(WaitFor([&] { return server_->ticket_exchanges() == 1; }));
  RoundTrip();
  env_.RunUntilIdle();
  EXPECT_TRUE(observer_.events.empty());
}

}  // namespace
}  // namespace login_test
