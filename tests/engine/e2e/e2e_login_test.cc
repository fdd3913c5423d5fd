// End to end: clients of the real engine, each in a process and home folder
// of its own (nerova-testclient), log in to the local test service over
// loopback. Every test runs twice: against the service in the test's own
// process and against nerova-testserver as a separate process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "testing/support/in_process_service_host.h"
#include "testing/support/service_host.h"
#include "testing/support/test_client_process.h"
#include "testing/support/test_server_process.h"

namespace e2e_test {
namespace {

using nerova::testing::InProcessServiceHost;
using nerova::testing::ServiceHost;
using nerova::testing::TestClientProcess;
using nerova::testing::TestServerProcess;
using Strings = std::vector<std::string>;

enum class Host { kInProcess, kServerProcess };

constexpr int kLogined = 1;
constexpr int kUnLogined = 3;

Strings Sorted(Strings items) {
  std::sort(items.begin(), items.end());
  return items;
}

class EndToEndLoginTest : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override {
    if (GetParam() == Host::kInProcess) {
      host_ = std::make_unique<InProcessServiceHost>();
    } else {
      host_ = std::make_unique<TestServerProcess>(NEROVA_TESTSERVER_PATH);
    }
    ASSERT_TRUE(host_->Start());
    ASSERT_TRUE(host_->AddUser("alice", "alice-sig"));
    ASSERT_TRUE(host_->AddUser("bob", "bob-sig"));
  }

  // Every client shuts its engine down and exits by itself, logged in or
  // not.
  void TearDown() override {
    for (auto& client : clients_) {
      EXPECT_TRUE(client->Quit()) << client->name();
      if (!HasFailure()) continue;
      std::string printed;
      for (const std::string& line : client->process().lines()) printed += "  " + line + "\n";
      ADD_FAILURE() << client->name() << " printed:\n" << printed;
    }
  }

  // A client started and initialised as |device|, its connection up.
  TestClientProcess* StartClient(const std::string& device) {
    clients_.push_back(std::make_unique<TestClientProcess>(NEROVA_TESTCLIENT_PATH, device));
    TestClientProcess* client = clients_.back().get();
    EXPECT_TRUE(client->Start()) << device;
    EXPECT_TRUE(client->Init(host_->endpoint(), device)) << device;
    EXPECT_TRUE(client->Expect("^event connecting$")) << device;
    EXPECT_TRUE(client->Expect("^event connect_success$")) << device;
    return client;
  }

  // Logs |user| in with its signature; the synchronisation after the login
  // runs and ends well.
  void LogIn(TestClientProcess* client, const std::string& user) {
    EXPECT_EQ(client->Login(user, user + "-sig"), 0) << client->name();
    EXPECT_TRUE(client->Expect("^event sync_start$")) << client->name();
    EXPECT_TRUE(client->Expect("^event sync_finish code=0 ")) << client->name();
  }

  // Whether |client| printed a line that |pattern| finds, up to a flush.
  static bool Printed(TestClientProcess* client, const std::string& pattern) {
    EXPECT_TRUE(client->Settle());
    const std::regex re(pattern);
    const Strings& lines = client->process().lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_search(l, re); });
  }

  // Whether the service recorded |count| kick-out acknowledgements, all of
  // |user|, before the deadline. The login module sends the acknowledgement
  // after the offline request whose answer ends the kick-out, so no client
  // line follows it: between reads of the service the test waits on a round
  // trip to |client|'s process, never on a timer.
  bool AcksArrive(size_t count, const std::string& user, TestClientProcess* client) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      const Strings acks = host_->KickoutAcks();
      if (acks.size() >= count) return acks == Strings(count, user);
      if (!client->Settle()) return false;
    }
    return false;
  }

  std::unique_ptr<ServiceHost> host_;
  std::vector<std::unique_ptr<TestClientProcess>> clients_;
};

TEST_P(EndToEndLoginTest, TwoUsersLogInEachInAProcessOfItsOwn) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");

  // A wrong signature is refused with the server's code; nothing is online.
  EXPECT_EQ(bob->Login("bob", "not-bobs-sig"), 70003);
  EXPECT_EQ(bob->Status(), kUnLogined);

  LogIn(alice, "alice");
  LogIn(bob, "bob");
  EXPECT_EQ(alice->Status(), kLogined);
  EXPECT_EQ(alice->LoginUser(), "alice");
  EXPECT_EQ(bob->Status(), kLogined);
  EXPECT_EQ(bob->LoginUser(), "bob");
  EXPECT_EQ(Sorted(host_->Sessions()), Strings({"alice@phone-a", "bob@phone-b"}));
  EXPECT_FALSE(Printed(alice, "kicked_offline"));
  EXPECT_FALSE(Printed(bob, "kicked_offline"));
}

TEST_P(EndToEndLoginTest, ALoginOnASecondDeviceKicksTheFirstOut) {
  ASSERT_TRUE(host_->SetSingleDevice(true));
  TestClientProcess* phone = StartClient("phone");
  LogIn(phone, "alice");
  TestClientProcess* tablet = StartClient("tablet");
  LogIn(tablet, "alice");

  // The service pushed the kick-out to the phone, which acknowledged it,
  // went offline with the kick flag and told the app.
  EXPECT_TRUE(phone->Expect("^event kicked_offline type=1 platform=0$"));
  EXPECT_EQ(phone->Status(), kUnLogined);
  EXPECT_EQ(phone->LoginUser(), "");
  EXPECT_TRUE(AcksArrive(1, "alice", phone));
  EXPECT_EQ(host_->Offlines(), Strings({"alice@phone:1"}));
  EXPECT_EQ(host_->Sessions(), Strings({"alice@tablet"}));
  EXPECT_EQ(tablet->Status(), kLogined);
  EXPECT_FALSE(Printed(tablet, "kicked_offline"));

  // The phone comes back: now the tablet is the one kicked out.
  LogIn(phone, "alice");
  EXPECT_TRUE(tablet->Expect("^event kicked_offline type=1 platform=0$"));
  EXPECT_EQ(tablet->Status(), kUnLogined);
  EXPECT_EQ(phone->Status(), kLogined);
  EXPECT_EQ(host_->Sessions(), Strings({"alice@phone"}));
  EXPECT_TRUE(AcksArrive(2, "alice", tablet));
}

TEST_P(EndToEndLoginTest, LogoutThenLogInAgainAndSwitchUsers) {
  TestClientProcess* client = StartClient("phone");
  LogIn(client, "alice");
  EXPECT_EQ(client->Logout(), 0);
  EXPECT_EQ(client->Status(), kUnLogined);
  EXPECT_EQ(client->LoginUser(), "");
  EXPECT_TRUE(host_->Sessions().empty());
  EXPECT_EQ(host_->Offlines(), Strings({"alice@phone:0"}));

  LogIn(client, "alice");
  EXPECT_EQ(host_->Sessions(), Strings({"alice@phone"}));

  // Another user on the same client: alice goes offline first.
  LogIn(client, "bob");
  EXPECT_EQ(client->LoginUser(), "bob");
  EXPECT_EQ(host_->Sessions(), Strings({"bob@phone"}));
  EXPECT_EQ(host_->Offlines(), Strings({"alice@phone:0", "alice@phone:0"}));
}

TEST_P(EndToEndLoginTest, AnExpiredSignatureIsRefusedAndTheAppIsToldToMakeANewOne) {
  TestClientProcess* client = StartClient("phone");
  ASSERT_TRUE(host_->SetUserSigExpired("alice", true));
  EXPECT_EQ(client->Login("alice", "alice-sig"), 6206);
  EXPECT_TRUE(client->Expect("^event user_sig_expired$"));
  EXPECT_EQ(client->Status(), kUnLogined);
  EXPECT_TRUE(host_->Sessions().empty());

  // A new signature (here: the old one accepted again) logs in.
  ASSERT_TRUE(host_->SetUserSigExpired("alice", false));
  LogIn(client, "alice");
  EXPECT_EQ(host_->Sessions(), Strings({"alice@phone"}));
}

TEST_P(EndToEndLoginTest, ANetworkDropTakesEverySessionOnlineAgain) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  ASSERT_TRUE(alice->Settle());
  ASSERT_TRUE(bob->Settle());

  ASSERT_TRUE(host_->ResetConnections());
  // Each engine connects again, goes online again, synchronises and posts
  // its re-online event.
  for (TestClientProcess* client : {alice, bob}) {
    EXPECT_TRUE(client->Expect("^event connecting$")) << client->name();
    EXPECT_TRUE(client->Expect("^event connect_success$")) << client->name();
    EXPECT_TRUE(client->Expect("^event sync_start$")) << client->name();
    EXPECT_TRUE(client->Expect("^event sync_finish code=0 ")) << client->name();
    EXPECT_TRUE(client->Expect("^event reconnected$")) << client->name();
    EXPECT_EQ(client->Status(), kLogined) << client->name();
  }
  EXPECT_EQ(Sorted(host_->Sessions()), Strings({"alice@phone-a", "bob@phone-b"}));

  // The session taken online again is a working one.
  EXPECT_EQ(alice->Logout(), 0);
  EXPECT_EQ(host_->Sessions(), Strings({"bob@phone-b"}));
}

TEST(EndToEndClientTest, CommandsThatCannotRunAreAnsweredAndTheClientStillQuitsCleanly) {
  TestClientProcess client(NEROVA_TESTCLIENT_PATH, "client");
  ASSERT_TRUE(client.Start());
  client.Send("send_rocket");
  EXPECT_TRUE(client.Expect("^error unknown command name=send_rocket$"));
  client.Send("init app=1 port=");
  EXPECT_TRUE(client.Expect("^error usage: init "));
  client.Send("init app=1 port=4000 host=192.0.2.1");
  EXPECT_TRUE(client.Expect("^error not a loopback address host=192.0.2.1$"));
  client.Send("login alice");
  EXPECT_TRUE(client.Expect("^error usage: login "));
  // Before init the engine itself refuses.
  EXPECT_EQ(client.Login("alice", "alice-sig"), 6013);
  EXPECT_EQ(client.Logout(), 6013);
  EXPECT_EQ(client.Status(), kUnLogined);
  EXPECT_EQ(client.LoginUser(), "");
  // Quit answers last, after the answer still due.
  client.Send("login bob bob-sig");
  EXPECT_TRUE(client.Quit());
  const Strings& lines = client.process().lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "result login code=6013 message=\"not initialized\"");
  EXPECT_EQ(lines.back(), "result quit code=0");
}

INSTANTIATE_TEST_SUITE_P(Hosts, EndToEndLoginTest, ::testing::Values(Host::kInProcess, Host::kServerProcess),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           return info.param == Host::kInProcess ? "InProcess" : "ServerProcess";
                         });

}  // namespace
}  // namespace e2e_test
