// Runs an app built outside the tree against the installed package (the
// minimal apps, examples/minimal in C++ and examples/objc_minimal in
// Objective-C, or the facade app, tests/install/facade_app) as two users
// against nerova-testserver: alice and bob each log in, send the other a
// text, print the text they receive and log out. The app switches the
// library's console output off, so its standard output must hold its own
// three lines and nothing else. Each copy runs with a home folder of its own
// (home-<user> in the current folder), where an app that sets no folders
// keeps its files.
//   install_minimal_run <nerova-testserver> <app for alice> <app for bob>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/support/child_process.h"
#include "testing/support/test_server_process.h"

namespace {

using nerova::testing::ChildProcess;

std::string RandomSignature() {
  std::random_device random;
  std::string sig;
  for (int i = 0; i < 32; ++i) sig += "0123456789abcdef"[random() % 16];
  return sig;
}

bool Fail(const std::string& what) {
  std::fprintf(stderr, "install_minimal_run: %s\n", what.c_str());
  return false;
}

// The app's whole output, line by line, as the test expects it.
bool CheckOutput(const std::string& user, const std::string& peer, ChildProcess* app) {
  const std::vector<std::string> expected = {"logged in as " + user,
                                             "received from " + peer + ": hello " + user + ", this is " + peer,
                                             "logged out"};
  const std::optional<int> status = app->WaitForExit(std::chrono::seconds(90));
  std::string seen;
  for (const std::string& line : app->lines()) seen += "\n  " + line;
  if (status != 0) {
    return Fail(user + "'s app ended with " + (status ? std::to_string(*status) : "no exit") + ":" + seen);
  }
  if (app->lines() != expected) return Fail(user + "'s app printed other lines than its own:" + seen);
  std::printf("%s:%s\n", user.c_str(), seen.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: install_minimal_run <nerova-testserver> <app for alice> <app for bob>\n");
    return 2;
  }
  nerova::testing::TestServerProcess server(argv[1]);
  if (!server.Start()) return Fail("nerova-testserver did not start"), 1;
  const std::string alice_sig = RandomSignature();
  const std::string bob_sig = RandomSignature();
  if (!server.AddUser("alice", alice_sig) || !server.AddUser("bob", bob_sig)) return Fail("users not made"), 1;
  const nerova::testing::ServiceEndpoint endpoint = server.endpoint();
  auto args = [&](const std::string& user, const std::string& sig, const std::string& peer) {
    return std::vector<std::string>{std::to_string(endpoint.sdk_app_id), std::to_string(endpoint.sso_port),
                                    endpoint.public_key_hex, user, sig, peer};
  };
  auto home = [](const std::string& user) {
    const std::filesystem::path path = std::filesystem::current_path() / ("home-" + user);
    std::filesystem::create_directories(path);
    // Empty XDG homes mean the defaults under HOME, whatever the caller set.
    return std::vector<std::string>{"HOME=" + path.string(), "XDG_DATA_HOME=", "XDG_CACHE_HOME="};
  };
  ChildProcess alice;
  ChildProcess bob;
  if (!alice.Start(argv[2], args("alice", alice_sig, "bob"), home("alice")) ||
      !bob.Start(argv[3], args("bob", bob_sig, "alice"), home("bob"))) {
    return Fail("the app did not start"), 1;
  }
  // Both are checked (and shown) whatever the first one did.
  const bool alice_ok = CheckOutput("alice", "bob", &alice);
  const bool bob_ok = CheckOutput("bob", "alice", &bob);
  const bool stopped = server.Stop() || Fail("nerova-testserver did not stop cleanly");
  return alice_ok && bob_ok && stopped ? 0 : 1;
}
