// The login module against the local test service over 127.0.0.1: the
// ticket exchange in both key modes, the server's refusals, the checks of
// the parameters, and what a successful login stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/login/login.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "platform/base/file_util.h"
#include "tests/engine/login/login_test_fixture.h"

namespace login_test {
namespace {

// The key mode byte of a ticket-exchange package.
uint8_t KeyMode(const nerova::testing::SsoRequest& request) {
  // The size test keeps index 33 inside the body; a shorter body reads as 0, which matches neither
  // of the modes the tests below expect.
  return request.body.size() > 33 ? static_cast<uint8_t>(request.body[33]) : 0;
}

TEST_F(LoginTest, LoginAgreesAKeyStoresTheTicketAndGoesOnline) {
  // Both server values are set before the login, because the checks further down compare what that
  // login stored with them.
  server_->SetHeartbeatInterval(10);
  server_->SetCustomStatus("busy");
  Done done = LoginAndWait();

  EXPECT_EQ(done.runs, 1);
  EXPECT_EQ(done.code, 0);
  EXPECT_EQ(done.message, "success");
  // The trailing 0 is the observer's same_user flag. Comparing the whole list also proves that no
  // logout was announced on the way.
  EXPECT_EQ(observer_.events, std::vector<std::string>({"complete:0:success:0"}));
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusLogined);
  EXPECT_EQ(login_->GetLoginUserID(), UserId());
  EXPECT_EQ(server_->Sessions().size(), 1u);

  const auto exchanges = Requests(Login::kTicketExchangeCommand);
  ASSERT_EQ(exchanges.size(), 1u);
  EXPECT_EQ(KeyMode(exchanges[0]), 0x01);

  // The transport speaks for the user from now on.
  SystemConfig::TicketPtr ticket = SystemConfig::GetInstance()->GetLoginUserTicket();
  // The assertion stops the test here on a null ticket, before the lines below dereference it.
  ASSERT_NE(ticket, nullptr);
  EXPECT_EQ(ticket->user_id, UserId());
  EXPECT_EQ(ticket->tiny_id, service_.user().tiny_id);
  EXPECT_EQ(ticket->d2, service_.user().d2);
  EXPECT_EQ(ticket->d2_key, service_.user().d2_key);

  // An interval below 30 s is raised to 30.
  auto store = RuntimeInfoStore::GetInstance();
  EXPECT_EQ(store->GetNumber(Login::kStatusKey), Login::kStatusLogined);
  EXPECT_EQ(store->GetNumber(Login::kHeartbeatIntervalKey), 30u);
  EXPECT_EQ(login_->heartbeat_interval_s(), 30u);
  EXPECT_TRUE(login_->IsHeartbeatRunning());
  EXPECT_EQ(store->GetString(Login::kClientIPKey), "127.0.0.1");
  EXPECT_NE(store->GetNumber(Login::kClientPortKey), 0u);
  EXPECT_EQ(store->GetString(Login::kCustomStatusKey), "busy");
  // The division drops the milliseconds, so both sides are whole seconds. The tolerance of 2
  // absorbs a second that ticks over between the online answer and this check.
  const double now_s = static_cast<double>(GetSystemClockMs() / 1000);
  EXPECT_NEAR(static_cast<double>(store->GetNumber(Login::kServerTimeKey)), now_s, 2);
  EXPECT_EQ(store->GetString(Login::kLoginResultKey), "error_code:0|error_message:success");

  const auto events = reports_.im_events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().event_type, 4u);
  EXPECT_EQ(events.back().code, 0);
  // The measured time differs from run to run, so the test looks for the label in front of it and
  // not for the full text.
  EXPECT_NE(events.back().extra_text.find("exchange ticket online cost time:"), std::string::npos);
}

TEST_F(LoginTest, TheServerTimeOffsetFollowsTheOnlineAnswer) {
  // An hour is far outside the 2 s tolerance below, so an offset that was ignored could not pass
  // as one that was applied.
  server_->SetServerTimeOffset(3600);
  LoginAndWait();
  const double now_s = static_cast<double>(GetSystemClockMs() / 1000);
  EXPECT_NEAR(static_cast<double>(GetServerTimeSeconds()), now_s + 3600, 2);
  EXPECT_NEAR(static_cast<double>(RuntimeInfoStore::GetInstance()->GetNumber(Login::kServerTimeKey)), now_s + 3600,
              2);
  // The offset is set through a free function and the fixture's TearDown does not put it back, so
  // each test that changes it restores 0 for the tests that follow in the same process.
  SetServerTimeOffset(0);
}

// An online answer without a server time keeps the offset set before (here
// an hour ahead): read as 0, the missing field would put the server clock,
// and the time stamps of new messages, near 1970 until the next answer.
TEST_F(LoginTest, AnOnlineAnswerWithoutServerTimeKeepsTheOffset) {
  SetServerTimeOffset(3600);
  server_->SetOmitServerTime(true);
  LoginAndWait();
  const double now_s = static_cast<double>(GetSystemClockMs() / 1000);
  // This comparison is exact: the offset has to be the very value set before the login, while the
  // clock readings below get the usual 2 s of slack.
  EXPECT_EQ(GetServerTimeOffset(), 3600);
  EXPECT_NEAR(static_cast<double>(GetServerTimeSeconds()), now_s + 3600, 2);
  EXPECT_NEAR(static_cast<double>(RuntimeInfoStore::GetInstance()->GetNumber(Login::kServerTimeKey)), now_s + 3600,
              2);
  SetServerTimeOffset(0);
}

TEST_F(LoginTest, ABackSignatureDemandFailsTheLoginAndTheNextLoginCarriesIt) {
  // The demand stays switched on for both logins. The same user and signature are used twice, so
  // what the client kept from the first refusal is what turns the key mode from 0x01 into 0x03 and
  // lets the second login succeed.
  server_->SetRequireBacksig(true);

  Done first = LoginAndWait();
  EXPECT_EQ(first.code, 180);
  EXPECT_EQ(first.message, "rollback");
  EXPECT_EQ(observer_.events.back(), "complete:180:rollback:0");
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);

  Done second = LoginAndWait();
  EXPECT_EQ(second.code, 0);
  const auto exchanges = Requests(Login::kTicketExchangeCommand);
  // The count is asserted because the next two lines index both exchanges.
  ASSERT_EQ(exchanges.size(), 2u);
  EXPECT_EQ(KeyMode(exchanges[0]), 0x01);
  EXPECT_EQ(KeyMode(exchanges[1]), 0x03);
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusLogined);
}

TEST_F(LoginTest, ServerRefusalsEndTheLoginWithTheirMappedCodes) {
  using nerova::testing::LoginService;
  // A wrong signature keeps its code; an expired one, told in the ticket
  // answer or by the transport, becomes 6206.
  Done wrong = LoginAndWait(UserId(), "not-the-signature");
  EXPECT_EQ(wrong.code, static_cast<int32_t>(LoginService::kUserSigMismatchCode));
  EXPECT_EQ(wrong.message, "usersig check failed");

  server_->SetUserSigExpired(UserId(), true);
  server_->SetExpiredAnswer(LoginService::ExpiredAnswer::kTicketCode);
  Done in_ticket = LoginAndWait();
  EXPECT_EQ(in_ticket.code, 6206);
  EXPECT_EQ(in_ticket.message, "usersig expired");
  // The expiry was told inside the ticket answer, so the transport's listener has heard nothing
  // yet. The count goes to 1 with the next login, where the transport itself carries the refusal.
  EXPECT_EQ(listener_.sig_expired, 0);

  // The signature is still marked as expired from the step before; just the way the server tells
  // it changes here.
  server_->SetExpiredAnswer(LoginService::ExpiredAnswer::kSsoCode);
  Done by_transport = LoginAndWait();
  EXPECT_EQ(by_transport.code, 6206);
  // The transport reports the expired signature on its own.
  EXPECT_EQ(listener_.sig_expired, 1);

  // The transport's text is taken from the callback, so this checks that observer and caller heard
  // the same message without fixing its wording. All three entries end in 0, as no session was
  // there to be logged in to again.
  EXPECT_EQ(observer_.events, std::vector<std::string>({"complete:70003:usersig check failed:0",
                                                        "complete:6206:usersig expired:0",
                                                        "complete:6206:" + by_transport.message + ":0"}));
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetNumber(Login::kStatusKey), Login::kStatusUnLogined);
  EXPECT_TRUE(login_->GetLoginUserID().empty());
  EXPECT_TRUE(SystemConfig::GetInstance()->GetLoginUserTicket()->user_id.empty());
  std::vector<int32_t> reported;
  for (const auto& event : reports_.im_events()) {
    // Other event types are skipped, which leaves one code per login attempt in the order they
    // were made.
    if (event.event_type == 4) reported.push_back(event.code);
  }
  EXPECT_EQ(reported, std::vector<int32_t>({70003, 6206, 6206}));
}

TEST_F(LoginTest, AnEmptySignatureFailsAfterTheDatabasesOpened) {
  Done done;
  // The request is added directly, because LoginAndWait replaces an empty signature with the
  // service user's valid one and the refusal would never be reached.
  login_->AddLoginRequest(UserId(), "", done.Callback());
  ASSERT_TRUE(WaitFor([&] { return Count("complete") > 0; }));
  EXPECT_EQ(done.runs, 1);
  EXPECT_EQ(done.code, 6017);
  EXPECT_EQ(done.message, "empty userid or empty usersig");
  EXPECT_EQ(observer_.events, std::vector<std::string>({"complete:6017:empty userid or empty usersig:0"}));
  // An open database shows that the signature is checked after the opening step, unlike a bad user
  // id, which the next test sees refused before it.
  EXPECT_TRUE(database_->IsInited());
  EXPECT_EQ(RuntimeInfoStore::GetInstance()->GetString(Login::kLoginResultKey),
            "error_code:6017|error_message:empty userid or empty usersig");
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);
  EXPECT_EQ(server_->ticket_exchanges(), 0u);
}

TEST_F(LoginTest, AUserIdThatWouldLeaveItsFolderIsRefusedBeforeTheDisk) {
  const uint32_t app_id = SystemConfig::GetInstance()->GetSDKAppID();
  // The ids cover a parent path, both kinds of slash, a bare parent name and an embedded NUL. The
  // last needs its explicit length of 3: built from the literal alone, the string would end at the
  // NUL and be a plain "a".
  for (const std::string& user_id : {std::string("../outside"), std::string("a/b"), std::string("a\\b"),
                                     std::string(".."), std::string("a\0b", 3)}) {
    SCOPED_TRACE(user_id);
    Done done;
    login_->AddLoginRequest(user_id, UserSig(), done.Callback());
    // At once, before any task runs.
    EXPECT_EQ(done.runs, 1);
    EXPECT_EQ(done.code, 6017);
    // Tasks that were queued get their chance to run first; otherwise a folder created a little
    // later would escape the check below.
    env_.RunUntilIdle();
    EXPECT_FALSE(base::PathExists(Database::UserDirectory(dir_.path(), app_id, user_id)));
  }
  // Such a refusal reaches the caller's callback alone: the observer hears no completion and no
  // request is left current, whereas an empty signature is reported to both.
  EXPECT_TRUE(observer_.events.empty());
  EXPECT_FALSE(login_->HasCurrentRequest());
  EXPECT_EQ(server_->ticket_exchanges(), 0u);
}

}  // namespace
}  // namespace login_test
