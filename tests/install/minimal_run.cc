// Runs an app built outside the tree against the installed package (the
// minimal apps, examples/minimal in C++ and examples/objc_minimal in
// Objective-C, or the facade app, tests/install/facade_app) as two users
// against nerova-testserver: alice and bob each log in, send the other a
// text, print the text they receive and log out. The app switches the
// library's console output off, so its standard output must hold its own
// three lines and nothing else. Each copy runs with a home folder of its own
// (home-<user> in the round's folder), where an app that sets no folders
// keeps its files.
//   install_minimal_run [--rounds <n>] [--folder <path>]... <nerova-testserver> <app for alice> <app for bob>
// --rounds: the pair runs <n> times (default 1) against the one service,
// each round in a new folder (round-<i> in the current folder) as on new
// devices: the synchronisation after a later login brings the texts of the
// earlier rounds, the copy's own among them, and the copy must still print
// its peer's text. --folder: after each round, this folder (relative to the
// round's folder, "{user}" standing for the user ID) must hold files for
// each user: where the app's data and log files go.
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// |pattern| under |round| with "{user}" replaced holds at least one file.
bool CheckFolder(const std::filesystem::path& round, std::string pattern, const std::string& user) {
  for (size_t at = pattern.find("{user}"); at != std::string::npos; at = pattern.find("{user}")) {
    pattern.replace(at, 6, user);
  }
  const std::filesystem::path folder = round / pattern;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file()) return true;
  }
  return Fail(user + "'s files are not in " + folder.string());
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1;
  std::vector<std::string> folders;
  int arg = 1;
  for (; arg + 1 < argc && std::string(argv[arg]).rfind("--", 0) == 0; arg += 2) {
    const std::string option = argv[arg];
    if (option == "--rounds") {
      rounds = std::atoi(argv[arg + 1]);
    } else if (option == "--folder") {
      folders.emplace_back(argv[arg + 1]);
    } else {
      arg = argc;
    }
  }
  if (argc - arg != 3 || rounds < 1) {
    std::fprintf(stderr,
                 "usage: install_minimal_run [--rounds <n>] [--folder <path>]... <nerova-testserver> "
                 "<app for alice> <app for bob>\n");
    return 2;
  }
  const std::string alice_app = argv[arg + 1];
  const std::string bob_app = argv[arg + 2];
  nerova::testing::TestServerProcess server(argv[arg]);
  if (!server.Start()) return Fail("nerova-testserver did not start"), 1;
  const std::string alice_sig = RandomSignature();
  const std::string bob_sig = RandomSignature();
  if (!server.AddUser("alice", alice_sig) || !server.AddUser("bob", bob_sig)) return Fail("users not made"), 1;
  const nerova::testing::ServiceEndpoint endpoint = server.endpoint();
  auto args = [&](const std::string& user, const std::string& sig, const std::string& peer) {
    return std::vector<std::string>{std::to_string(endpoint.sdk_app_id), std::to_string(endpoint.sso_port),
                                    endpoint.public_key_hex, user, sig, peer};
  };
  const std::filesystem::path start = std::filesystem::current_path();
  bool ok = true;
  for (int round = 1; round <= rounds; ++round) {
    // The apps keep their files in the current folder or the home folder:
    // both are new each round. The children inherit the current folder.
    const std::filesystem::path folder = rounds == 1 ? start : start / ("round-" + std::to_string(round));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    auto home = [&](const std::string& user) {
      const std::filesystem::path path = folder / ("home-" + user);
      std::filesystem::create_directories(path);
      // Empty XDG homes mean the defaults under HOME, whatever the caller set.
      return std::vector<std::string>{"HOME=" + path.string(), "XDG_DATA_HOME=", "XDG_CACHE_HOME="};
    };
    if (rounds > 1) std::printf("round %d\n", round);
    ChildProcess alice;
    ChildProcess bob;
    if (!alice.Start(alice_app, args("alice", alice_sig, "bob"), home("alice")) ||
        !bob.Start(bob_app, args("bob", bob_sig, "alice"), home("bob"))) {
      return Fail("the app did not start"), 1;
    }
    // Both are checked (and shown) whatever the first one did.
    const bool alice_ok = CheckOutput("alice", "bob", &alice);
    const bool bob_ok = CheckOutput("bob", "alice", &bob);
    ok = ok && alice_ok && bob_ok;
    for (const std::string& pattern : folders) {
      for (const char* user : {"alice", "bob"}) ok = CheckFolder(folder, pattern, user) && ok;
    }
  }
  std::filesystem::current_path(start);
  const bool stopped = server.Stop() || Fail("nerova-testserver did not stop cleanly");
  return ok && stopped ? 0 : 1;
}
