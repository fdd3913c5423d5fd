/*
 * Builds a logged-out client that is connected to a local service, and supplies the helpers that
 * drive it. Connection events and pushes travel from the listener through the notify center, while
 * login results arrive twice, as text in the observer's list and in the caller's Done. The helpers
 * pump the task environment until a condition on one of these holds. The configuration, the
 * runtime store and the steady clock are shared by the whole process, so setup clears or replaces
 * what an earlier test may have left, and teardown undoes its part after the client objects are
 * gone.
 */
#include "tests/engine/login/login_test_fixture.h"

#include <algorithm>
#include <utility>

#include "core/foundation/runtime/runtime_info_store.h"
#include "core/network/sso/sso_packet.h"
#include "core/foundation/time/time_util.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/network_info.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/support/test_server_key.h"

namespace login_test {

void RecordingObserver::OnKickout(uint32_t kick_offline_type, uint32_t platform) {
  events.push_back("kickout:" + std::to_string(kick_offline_type) + ":" + std::to_string(platform));
}

void RecordingObserver::OnLoginComplete(int32_t code, const std::string& message, bool same_user) {
  events.push_back("complete:" + std::to_string(code) + ":" + message + ":" + (same_user ? "1" : "0"));
}

void RecordingObserver::OnLogout() {
  events.push_back("logout");
  // The event is recorded before the hook runs, so the list already shows the logout to whatever
  // the hook does. An unset hook is skipped, as calling an empty std::function throws.
  if (on_logout) on_logout();
}

void RecordingObserver::OnReconnect() { events.push_back("reconnect"); }

void BusListener::OnConnecting() { NotifyCenter::GetInstance()->Post(10001, false); }

void BusListener::OnConnectSuccess() { NotifyCenter::GetInstance()->Post(10001, true); }

void BusListener::OnReceivePush(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body) {
  NotifyCenter::GetInstance()->Post(10002, command, body);
}

// The callback holds a plain pointer to this Done, which therefore has to stay alive and in place
// until the callback has run. Counting runs lets a test notice a second call as well as a missing
// one.
LoginCallback Done::Callback() {
  return base::BindOnce(
      [](Done* done, int32_t code, const std::string& message) {
        ++done->runs;
        done->code = code;
        done->message = message;
      },
      this);
}

void LoginTest::SetUp() {
  // The fake clock goes in before the connection and the login exist, so they never see real time
  // first.
  SetSteadyClockForTesting(env_.GetMockTickClock());
  ASSERT_TRUE(service_.Start());
  server_ = std::make_unique<nerova::testing::LoginService>(&service_, nerova::testing::kTestServerPrivateKeyHex);
  service_.RegisterHandler("test.echo", [](nerova::testing::SsoRequest& r) {
    return nerova::testing::SsoAnswer{0, "", r.body};
  });

  SystemConfig* config = SystemConfig::GetInstance();
  config->Init(service_.user().sdk_app_id, dir_.path(), false);
  // A ticket left in the process-wide configuration would make the new connection speak for a user
  // of an earlier test.
  config->ClearLoginUserTicket();
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
  config->SetCustomServerInfo(custom);
  im::NetworkInfo network;
  network.network_status = 2;
  config->SetNetworkInfo(network);
  RuntimeInfoStore::GetInstance()->Clear();

  database_ = std::make_unique<Database>();
  connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
  connection_->AddListener(&listener_);
  // Login receives plain pointers to the observer, the connection and the database, so it is
  // created after them and is the first to go in TearDown.
  login_ = std::make_unique<Login>(&observer_, connection_.get(), database_.get());
  login_->Init();
  // Opening waits until the listener is attached and Login is initialised, so the first connection
  // event already has its receivers.
  connection_->Open();
  // The key agreement comes back from the worker: the tests start with it
  // done, so a login sends its ticket exchange at once.
  ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected() && !login_->IsKeyAgreementPending(); }));
}

void LoginTest::TearDown() {
  login_.reset();
  connection_.reset();
  // TearDown also runs when an assertion stopped SetUp early, in which case there may be no
  // database to close.
  if (database_) {
    bool closed = false;
    database_->Uninit(base::BindOnce([](bool* closed, int, const std::string&) { *closed = true; }, &closed));
    // Closing finishes through a callback that writes to a local flag, so the wait keeps both the
    // flag and the database alive until then.
    WaitFor([&] { return closed; });
    database_.reset();
  }
  SystemConfig* config = SystemConfig::GetInstance();
  config->ClearLoginUserTicket();
  config->Reset();
  server_.reset();
  service_.Stop();
  SetSteadyClockForTesting(nullptr);
}

Done LoginTest::LoginAndWait(const std::string& user_id, const std::string& user_sig) {
  Done done;
  // Counting from the present number lets the helper be used repeatedly: with one completion
  // already recorded, it waits for the second.
  const size_t before = Count("complete");
  login_->AddLoginRequest(user_id.empty() ? UserId() : user_id, user_sig.empty() ? UserSig() : user_sig,
                          done.Callback());
  // A non-fatal check is needed here, since gtest's ASSERT macros return without a value and this
  // function returns a Done.
  EXPECT_TRUE(WaitFor([&] { return Count("complete") > before; }));
  return done;
}

Done LoginTest::LogoutAndWait() {
  Done done;
  login_->AddLogoutRequest(done.Callback());
  EXPECT_TRUE(WaitFor([&] { return done.runs > 0; }));
  return done;
}

std::vector<nerova::testing::SsoRequest> LoginTest::Requests(const std::string& command) const {
  std::vector<nerova::testing::SsoRequest> found;
  for (nerova::testing::SsoRequest& request : service_.ReceivedRequests()) {
    if (request.command == command) found.push_back(std::move(request));
  }
  return found;
}

void LoginTest::RoundTrip() {
  bool answered = false;
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand("test.echo");
  packet->SetBody(im::basic::NQCopyOnWriteBuffer("x", 1));
  // The answer's code is ignored, so an error ends the wait just as an echo does.
  connection_->Send(std::move(packet), base::BindOnce([](bool* answered, int32_t, const std::string&,
                                                         im::basic::NQCopyOnWriteBuffer) { *answered = true; },
                                                      &answered));
  EXPECT_TRUE(WaitFor([&] { return answered; }));
}

size_t LoginTest::Count(const std::string& event) const {
  return static_cast<size_t>(std::count_if(observer_.events.begin(), observer_.events.end(), [&](const std::string& e) {
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test: "complete" counts both "complete:0:success:0" and "complete:6206:usersig expired:1".
    return e.rfind(event, 0) == 0;
  }));
}

}  // namespace login_test
