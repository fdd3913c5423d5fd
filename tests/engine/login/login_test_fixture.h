// The fixture of the login module's tests: a Login on the test's own thread
// (a task environment with a fake clock), talking over 127.0.0.1 to the
// local test service through a long connection of its own, with the
// service's login side (keyed with the private half of the built-in server
// key) and a real Database in a temporary folder. A small listener plays the engine's observer proxy: it
// turns connection events and pushes into the event bus events 10001 and
// 10002, as the engine does.
#ifndef TESTS_ENGINE_LOGIN_LOGIN_TEST_FIXTURE_H_
#define TESTS_ENGINE_LOGIN_LOGIN_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/login/login.h"
#include "core/engine/login/login_observer.h"
#include "core/network/connection/long_connection.h"
#include "core/network/connection/long_connection_listener.h"
#include "core/storage/database/database.h"
#include "testing/server/login_service.h"
#include "testing/server/sso_request.h"
#include "testing/server/test_service.h"
#include "testing/support/data_report_recorder.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"

namespace login_test {

// Every observer call, in order, as text: "complete:<code>:<message>:<same
// user 0/1>", "logout", "reconnect", "kickout:<type>:<platform>". OnLogout
// runs |on_logout| too, as the engine stops its modules there.
class RecordingObserver : public LoginObserver {
 public:
  void OnKickout(uint32_t kick_offline_type, uint32_t platform) override;
  void OnLoginComplete(int32_t code, const std::string& message, bool same_user) override;
  void OnLogout() override;
  void OnReconnect() override;

  std::vector<std::string> events;
  std::function<void()> on_logout;
};

class BusListener : public LongConnectionListener {
 public:
  void OnConnecting() override;
  void OnConnectSuccess() override;
  void OnUserSigExpired() override { ++sig_expired; }
  void OnReceivePush(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body) override;

  int sig_expired = 0;
};

// What one login or logout callback heard.
struct Done {
  int runs = 0;
  int32_t code = -1;
  std::string message;
  LoginCallback Callback();
};

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool WaitFor(const std::function<bool()>& condition) { return env_.RunUntil(condition); }
  // Login as |user_id| (default: the service's user) with a signature and
  // waits for the observer's OnLoginComplete.
  Done LoginAndWait(const std::string& user_id = "", const std::string& user_sig = "");
  Done LogoutAndWait();
  size_t Count(const std::string& event) const;
  std::string UserId() const { return service_.user().user_id; }
  std::string UserSig() const { return service_.user().user_sig; }
  // The requests of |command| the service received, oldest first.
  std::vector<nerova::testing::SsoRequest> Requests(const std::string& command) const;
  // A round trip on the connection: every request sent before it has been
  // handled by the service once it returns.
  void RoundTrip();

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  nerova::testing::TestService service_;
  std::unique_ptr<nerova::testing::LoginService> server_;
  nerova::testing::DataReportRecorder reports_;
  std::unique_ptr<Database> database_;
  std::unique_ptr<LongConnection> connection_;
  BusListener listener_;
  RecordingObserver observer_;
  std::unique_ptr<Login> login_;
};

}  // namespace login_test

#endif  // TESTS_ENGINE_LOGIN_LOGIN_TEST_FIXTURE_H_
