/*
 * Brings a test's two clients and their server up and down. SetUp starts the server and fills the
 * config paths; a test then calls Init, LogIn and, for a second user, StartPeer. Commands to the
 * peer travel as lines on its input, and answers are picked from its output by regular expression.
 * TearDown stops the library first, the peer next and the server last, so both clients still have
 * a server while they shut down.
 */
#include "tests/api_cpp_app/app_fixture.h"

#include <cstdlib>
#include <regex>
#include <vector>

namespace app_test {

AppTest::AppTest() = default;
AppTest::~AppTest() = default;

void AppTest::SetUp() {
  ClearSharedLog();
  server_ = std::make_unique<nerova::testing::TestServerProcess>(NEROVA_TESTSERVER_PATH);
  ASSERT_TRUE(server_->Start());
  for (const char* user : {"alice", "bob", "carol"}) ASSERT_TRUE(server_->AddUser(user, Sig(user)));
  ASSERT_TRUE(Server(std::string("add_group ") + kGroup + " Public alice bob", "add_group ok"));
  config_.initPath = dir_.Child("data").c_str();
  config_.logPath = dir_.Child("log").c_str();
}

void AppTest::TearDown() {
  // Stop the events, then let every delivery already queued finish before
  // the test's listeners and callbacks go.
  manager_->UnInitSDK();
  EXPECT_TRUE(DrainMainQueue());
  if (peer_ && peer_->running()) {
    // The peer runs sanitized as well: its exit status carries its findings.
    EXPECT_EQ(Peer("quit"), 0);
    EXPECT_EQ(peer_->WaitForExit(kPeerDeadline), std::optional<int>(0));
  }
  if (server_) server_->Stop();
}

bool AppTest::Init() {
  const nerova::testing::ServiceEndpoint endpoint = server_->endpoint();
  const V2KEVString json(("{\"longconnectionAddressList\":[{\"ip\":\"127.0.0.1\",\"port\":" +
                          std::to_string(endpoint.sso_port) + "}],\"serverPublicKey\":\"" +
                          endpoint.public_key_hex + "\"}")
                             .c_str());
  RecordingValueCallback<V2KEVBaseObject> set;
  manager_->CallExperimentalAPI("setCustomServerInfo", &json, &set);
  if (set.calls() != 1 || set.code() != 0) return false;  // answered at once
  return manager_->InitSDK(endpoint.sdk_app_id, config_);
}

bool AppTest::LogIn(const std::string& user) {
  RecordingCallback login;
  manager_->Login(user.c_str(), Sig(user).c_str(), &login);
  if (!login.Wait()) return false;
  EXPECT_EQ(login.code(), 0) << login.desc();
  EXPECT_TRUE(login.all_on_main_queue());
  return login.code() == 0;
}

bool AppTest::StartPeer(const std::string& user, const std::string& first) {
  // A directory of its own keeps the peer's files apart from this process's, which live under
  // dir_.
  peer_home_ = std::make_unique<nerova::testing::TempDir>();
  peer_ = std::make_unique<nerova::testing::ChildProcess>();
  std::vector<std::string> arguments = {"--peer"};
  if (!first.empty()) arguments.push_back("--first=" + first);
  if (!peer_->Start(NEROVA_APP_TEST_PATH, arguments, {"HOME=" + peer_home_->path()})) return false;
  // An unknown |first| makes the process exit with 2 before it prints this line, so the start
  // fails here.
  if (!PeerSaw("^ready$")) return false;
  const nerova::testing::ServiceEndpoint endpoint = server_->endpoint();
  return Peer("start port=" + std::to_string(endpoint.sso_port) + " key=" + endpoint.public_key_hex +
              " app=" + std::to_string(endpoint.sdk_app_id) + " home=" + peer_home_->path()) == 0 &&
         Peer("login " + user + " " + Sig(user)) == 0;
}

std::optional<int> AppTest::Peer(const std::string& command) {
  if (!peer_ || !peer_->WriteLine(command)) return std::nullopt;
  const std::string name = command.substr(0, command.find(' '));
  // The send commands are all answered as "send": "send_c2c bob hi" waits for "result send code=".
  const std::string result = name.rfind("send_", 0) == 0 ? "send" : name;
  auto line = peer_->WaitForLine(std::regex("^(result " + result + " code=|error )"), kPeerDeadline);
  // An "error" line, the answer to an unknown command, also gives nullopt, without waiting for the
  // deadline.
  if (!line || line->rfind("error ", 0) == 0) return std::nullopt;
  // Skips the five characters of "code="; atoi then stops at the first non-digit, so "result kick
  // code=0 results=1" gives 0.
  return std::atoi(line->c_str() + line->find("code=") + 5);
}

bool AppTest::PeerSaw(const std::string& pattern) {
  return peer_ && peer_->WaitForLine(std::regex(pattern), kPeerDeadline).has_value();
}

std::optional<std::string> AppTest::Server(const std::string& command, const std::string& answer_prefix) {
  return server_->Command(command, answer_prefix);
}

}  // namespace app_test
