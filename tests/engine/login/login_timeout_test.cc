// How long a login and a logout take when the server is out of reach, on the
// fake clock: the ticket exchange waits 10 s an attempt, three attempts, for
// a server that refuses every connection; the offline request of a logout
// waits 5 s an attempt, three attempts, on a connection whose peer stopped
// answering without closing it. Each request is answered once, by its own
// time-out, and nothing else stretches the wait.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/storage/config/system_config.h"
#include "tests/engine/login/login_test_fixture.h"

namespace login_test {
namespace {

constexpr int32_t kTimedOutBeforeSent = 9519;
constexpr int32_t kTimedOutWaitingForAck = 9520;

// A loopback port with nothing listening on it (connections are refused).
uint16_t RefusedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  uint16_t port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);  // never listened: the port refuses
  return port;
}

// Runs the fake clock forward |seconds| one second at a time, letting the
// socket work of each second finish (connects refused, bytes written).
void Advance(base::test::TaskEnvironment* env, int seconds) {
  for (int i = 0; i < seconds; ++i) {
    env->FastForwardBy(base::Seconds(1));
    env->RunUntilIdle();
  }
}

TEST_F(LoginTest, ALoginToAnUnreachableServerFailsAfterThreeTicketExchangeTimeOuts) {
  connection_->Close();
  im::ServerInfoSetting custom;
  const uint16_t port = RefusedPort();
  ASSERT_NE(port, 0);
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", port)};
  SystemConfig::GetInstance()->SetCustomServerInfo(custom);
  connection_->Open();

  Done done;
  login_->AddLoginRequest(UserId(), UserSig(), done.Callback());
  Advance(&env_, 29);
  EXPECT_EQ(done.runs, 0);
  Advance(&env_, 1);
  ASSERT_EQ(done.runs, 1);
  EXPECT_EQ(done.code, kTimedOutBeforeSent);
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);
  ASSERT_TRUE(WaitFor([&] { return Count("complete") == 1; }));
  Advance(&env_, 60);
  EXPECT_EQ(done.runs, 1);
  EXPECT_EQ(Count("complete"), 1u);
}

TEST_F(LoginTest, ALogoutOnAConnectionWhosePeerWentSilentAnswersOnceAfterItsOfflineTimeOuts) {
  LoginAndWait();
  service_.SetStall(true);  // reads and drops every frame, answers nothing, keeps the connection
  Done done;
  login_->AddLogoutRequest(done.Callback());
  Advance(&env_, 14);
  EXPECT_EQ(done.runs, 0);
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusLogouting);
  Advance(&env_, 1);
  ASSERT_EQ(done.runs, 1);
  EXPECT_EQ(done.code, kTimedOutWaitingForAck);
  EXPECT_EQ(login_->GetLoginStatus(), Login::kStatusUnLogined);
  EXPECT_TRUE(login_->GetLoginUserID().empty());
  EXPECT_EQ(observer_.events.back(), "logout");
  Advance(&env_, 60);
  EXPECT_EQ(done.runs, 1);
  EXPECT_EQ(Count("logout"), 1u);
}

}  // namespace
}  // namespace login_test
