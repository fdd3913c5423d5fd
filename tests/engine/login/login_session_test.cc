// The login module's session over 127.0.0.1: the heartbeat at the server's
// interval on the fake clock, logout (offline first), user switch, the same
// user again, a failed re-login, the server's kick-out push, and what a
// request of the session still pending at its end hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/login/login.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/server/login_bodies.h"
#include "tests/engine/log_lines.h"
#include "tests/engine/login/login_test_fixture.h"

namespace login_test {
namespace {

using nerova::testing::LoginService;

TEST_F(LoginTest, TheHeartbeatFollowsTheServersInterval) {
  server_->SetHeartbeatInterval(30);
  LoginAndWait();
  EXPECT_EQ(server_->heartbeats(), 0u);

  // The first heartbeat goes out one period after the online answer; its
  // answer raises the interval and restarts the timer.
  server_->SetHeartbeatInterval(60);
  env_.FastForwardBy(base::Seconds(30));
  ASSERT_TRUE(WaitFor([&] { return login_->heartbeat_interval_s() == 60; }));
  EXPECT_EQ(server_->heartbeats(), 1u);
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetNumber(Login::kHeartbeatIntervalKey), 60u);

  env_.FastForwardBy(base::Seconds(59));
  RoundTrip();
  EXPECT_EQ(server_->heartbeats(), 1u);
  env_.FastForwardBy(base::Seconds(1));
  ASSERT_TRUE(WaitFor([&] { return server_->heartbeats() == 2; }));
  RoundTrip();

  // The same interval again leaves the period alone.
  env_.FastForwardBy(base::Seconds(60));
  ASSERT_TRUE(WaitFor([&] { return server_->heartbeats() == 3; }));
}

// A heartbeat interval past the maximum, in the online answer or in a
// heartbeat answer, is the maximum: the heartbeat still goes out, and the
// connection's silence detector, which reads the same stored value, still
// notices a dead link.
TEST_F(LoginTest, AHugeHeartbeatIntervalIsKeptAtTheMaximum) {
  constexpr uint32_t kMax = Login::kMaxHeartbeatIntervalS;
  LogLines lines;
  server_->SetHeartbeatInterval(UINT32_MAX);
  LoginAndWait();
  EXPECT_EQ(lines.Count("server value out of range|name:heartbeat interval|value:4294967295|min:30|max:600|used:600"),
            1);
  EXPECT_EQ(login_->heartbeat_interval_s(), kMax);
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetNumber(Login::kHeartbeatIntervalKey), kMax);

  env_.FastForwardBy(base::Seconds(kMax));
  ASSERT_TRUE(WaitFor([&] { return server_->heartbeats() == 1; }));
  RoundTrip();
  EXPECT_EQ(login_->heartbeat_interval_s(), kMax);
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetNumber(Login::kHeartbeatIntervalKey), kMax);
  // The heartbeat answer's interval kept the period.
  env_.FastForwardBy(base::Seconds(kMax));
  ASSERT_TRUE(WaitFor([&] { return server_->heartbeats() == 2; }));
}

TEST_F(LoginTest, LogoutGoesOfflineFirstAndForgetsTheTicket) {
  LoginAndWait();
  Done done;
  size_t events_at_callback = 0;
  login_->AddLogoutRequest(base::BindOnce(
      [](Done* done, size_t* events_at_callback, std::vector<std::string>* events, int32_t code,
         const std::string& message) {
        ++done->runs;
        done->code = code;
        done->message = message;
        *events_at_callback = events->size();
      },
      &done, &events_at_callback, &observer_.events));
  ASSERT_TRUE(WaitFor([&] { return done.runs > 0; }));

  EXPECT_EQ(done.code, 0);
  // The observer hears of the logout before the caller.
  EXPECT_EQ(observer_.events, std::vector<std::string>({"complete:0:success:0", "logout"}));
  EXPECT_EQ(events_at_callback, 2u);
  const auto offlines = server_->offlines();
  ASSERT_EQ(offlines.size(), 1u);
  EXPECT_EQ(offlines[0].user_id, UserId());
  EXPECT_FALSE(offlines[0].kick_flag);
  EXPECT_TRUE(server_->Sessions().empty());

  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);
  EXPECT_FALSE(login_->IsHeartbeatRunning());
  EXPECT_TRUE(login_->GetLoginUserID().empty());
  auto store = RuntimeInfoStore::GetInstance();
  EXPECT_EQ(store->GetNumber(Login::kStatusKey), Login::kStatusUnLogined);
  EXPECT_EQ(store->GetNumber(Login::kServerTimeKey), 0u);
  EXPECT_EQ(reports_.im_events().back().event_type, 5u);

  // Nothing goes out under the old user's ticket any more.
  EXPECT_TRUE(SystemConfig::GetInstance()->GetLoginUserTicket()->user_id.empty());
  RoundTrip();
  EXPECT_TRUE(Requests("test.echo").back().d2.empty());
}

TEST_F(LoginTest, ARequestCutByTheLogoutSaysTheTicketWasCleared) {
  LoginAndWait();
  // A request of the session still waits for its answer when the session
  // ends: it is cut, and its text does not speak of a new login.
  service_.HoldAnswers("test.echo", true);
  int32_t code = 0;
  std::string message;
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand("test.echo");
  connection_->Send(std::move(packet),
                    base::BindOnce(
                        [](int32_t* code, std::string* message, int32_t answer_code, const std::string& answer,
                           im::basic::NQCopyOnWriteBuffer) {
                          *code = answer_code;
                          *message = answer;
                        },
                        &code, &message));
  EXPECT_EQ(LogoutAndWait().code, 0);
  EXPECT_EQ(code, 7009);
  EXPECT_EQ(message, "send packet interrupt because the login ticket is cleared");
  service_.HoldAnswers("test.echo", false);
}

TEST_F(LoginTest, LogoutWhileLoggedOutFinishesAtOnce) {
  Done done;
  login_->AddLogoutRequest(done.Callback());
  EXPECT_EQ(done.runs, 1);
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(done.message, "");
  EXPECT_EQ(observer_.events, std::vector<std::string>({"logout"}));
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetNumber(Login::kStatusKey), Login::kStatusUnLogined);
  EXPECT_TRUE(server_->offlines().empty());
  // No callback at all is fine too.
  login_->AddLogoutRequest(LoginCallback());
  EXPECT_EQ(Count("logout"), 2u);
}

TEST_F(LoginTest, AnotherUserLogsInAfterTheFirstWentOffline) {
  LoginAndWait();
  const nerova::testing::TestUser bob = server_->AddUser("bob", "bob-sig");
  Done done = LoginAndWait("bob", "bob-sig");

  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(observer_.events,
            std::vector<std::string>({"complete:0:success:0", "logout", "complete:0:success:0"}));
  const auto offlines = server_->offlines();
  ASSERT_EQ(offlines.size(), 1u);
  EXPECT_EQ(offlines[0].user_id, UserId());

  // The offline request came before bob's exchange, and bob's exchange did
  // not carry the first user's ticket.
  std::vector<std::string> commands;
  for (const auto& request : service_.ReceivedRequests()) {
    if (request.command == Login::kOnlineCommand || request.command == Login::kTicketExchangeCommand) {
      commands.push_back(request.command);
    }
  }
  EXPECT_EQ(commands, std::vector<std::string>({Login::kTicketExchangeCommand, Login::kOnlineCommand,
                                                Login::kTicketExchangeCommand}));
  EXPECT_TRUE(Requests(Login::kTicketExchangeCommand).back().d2.empty());

  EXPECT_EQ(login_->GetLoginUserID(), "bob");
  EXPECT_EQ(SystemConfig::GetInstance()->GetLoginUserTicket()->tiny_id, bob.tiny_id);
  EXPECT_TRUE(server_->IsOnline("bob", SystemConfig::GetInstance()->GetDeviceID()));
  EXPECT_TRUE(login_->IsHeartbeatRunning());
}

// The first user's session has the database until it ends: what its
// modules write as they stop (OnLogout) goes to the first user's files, and
// the second user's files open only after that.
TEST_F(LoginTest, AnotherUsersDatabaseOpensOnlyOnceTheFirstUsersSessionHasEnded) {
  LoginAndWait();
  server_->AddUser("bob", "bob-sig");
  int written = -1;
  observer_.on_logout = [&] {
    base::Value values(base::Value::Type::LIST);
    values.Append("written at the end of the session");
    database_->AdvanceExecuteOne("insert into session (type, sid) values (1, ?);", std::move(values),
                                 base::BindOnce([](int* written, int code, const std::string&) { *written = code; },
                                                &written),
                                 false);
  };
  ASSERT_EQ(LoginAndWait("bob", "bob-sig").code, 0);
  observer_.on_logout = nullptr;
  ASSERT_TRUE(WaitFor([&] { return written != -1; }));
  EXPECT_EQ(written, 0);

  // The conversation rows of the files of the user logged in.
  auto rows = [&] {
    std::vector<std::string> sids;
    bool done = false;
    database_->AdvanceSelect("select sid from session;", base::Value(base::Value::Type::LIST),
                             base::BindOnce(
                                 [](std::vector<std::string>* sids, bool* done, int, const std::string&,
                                    base::Value rows) {
                                   for (const base::Value& row : rows.GetList()) {
                                     sids->push_back(*row.FindStringKey("sid"));
                                   }
                                   *done = true;
                                 },
                                 &sids, &done),
                             false);
    EXPECT_TRUE(WaitFor([&] { return done; }));
    return sids;
  };
  EXPECT_TRUE(rows().empty()) << "bob's files";
  ASSERT_EQ(LoginAndWait().code, 0);
  EXPECT_EQ(rows(), std::vector<std::string>({"written at the end of the session"}));
}

TEST_F(LoginTest, TheSameUserAgainKeepsTheSessionAndSaysSo) {
  LoginAndWait();
  Done done = LoginAndWait();
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(observer_.events, std::vector<std::string>({"complete:0:success:0", "complete:0:success:1"}));
  EXPECT_TRUE(server_->offlines().empty());
  EXPECT_EQ(server_->ticket_exchanges(), 2u);
  EXPECT_TRUE(login_->IsHeartbeatRunning());
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusLogined);
}

TEST_F(LoginTest, AFailedReLoginOfTheSameUserEndsTheSession) {
  LoginAndWait();
  server_->SetUserSigExpired(UserId(), true);
  server_->SetExpiredAnswer(LoginService::ExpiredAnswer::kTicketCode);
  Done done = LoginAndWait();

  EXPECT_EQ(done.code, 6206);
  EXPECT_EQ(observer_.events,
            std::vector<std::string>({"complete:0:success:0", "logout", "complete:6206:usersig expired:1"}));
  EXPECT_FALSE(login_->IsHeartbeatRunning());
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);
  EXPECT_TRUE(SystemConfig::GetInstance()->GetLoginUserTicket()->user_id.empty());
  // Nothing more goes out: no heartbeat after its period.
  env_.FastForwardBy(base::Seconds(Login::kDefaultHeartbeatIntervalS));
  RoundTrip();
  EXPECT_EQ(server_->heartbeats(), 0u);
}

TEST_F(LoginTest, AKickOutPushIsAcknowledgedAndLogsTheUserOut) {
  LoginAndWait();
  const uint32_t value = server_->KickOut(UserId(), "", 2, 3);
  ASSERT_NE(value, 0u);
  ASSERT_TRUE(WaitFor([&] { return Count("kickout") > 0; }));

  EXPECT_EQ(observer_.events, std::vector<std::string>({"complete:0:success:0", "logout", "kickout:2:3"}));
  ASSERT_TRUE(WaitFor([&] { return !server_->acks().empty(); }));
  const auto acks = server_->acks();
  EXPECT_EQ(acks[0].value, value);
  EXPECT_EQ(acks[0].field_2, 1u);
  const auto offlines = server_->offlines();
  ASSERT_EQ(offlines.size(), 1u);
  EXPECT_TRUE(offlines[0].kick_flag);
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetNumber(Login::kServerTimeKey), 0u);
  EXPECT_FALSE(login_->IsHeartbeatRunning());
}

TEST_F(LoginTest, AKickOutPushWhileLoggedOutIsOnlyAcknowledged) {
  // A logged-out client cannot read the server's enciphered pushes, so the
  // push comes through the event bus as the engine would hand it on.
  const std::string push = nerova::testing::LoginBodies::KickoutPush(9, 1, 2);
  NotifyCenter::GetInstance()->Post(10002, std::string(Login::kKickoutCommand),
                                    im::basic::NQCopyOnWriteBuffer(push.data(), push.size()));
  ASSERT_TRUE(WaitFor([&] { return !server_->acks().empty(); }));
  EXPECT_EQ(server_->acks()[0].value, 9u);
  EXPECT_TRUE(observer_.events.empty());
  EXPECT_TRUE(server_->offlines().empty());
  EXPECT_FALSE(login_->HasCurrentRequest());
}

}  // namespace
}  // namespace login_test
