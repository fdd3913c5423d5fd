// nerova-demo: the engine at work, as chat apps run it, against the local
// test service. The engine is process-wide, so every client here is a
// process of its own (nerova-testclient, each with its own home folder),
// and the service runs as nerova-testserver on 127.0.0.1, every server a
// child of this program. Each line a child prints is shown as it arrives,
// tagged with who printed it:
//   1. the server starts (a user's login on a second device kicks out the
//      first) and takes the accounts alice and bob;
//   2. alice logs in on her phone and bob on his: connection, login and
//      synchronisation events;
//   3. alice logs in on her tablet: the phone is kicked out, and the server
//      shows the phone's acknowledgement;
//   4. every client shuts its engine down and exits, then the server stops.
// Prints a summary; exits 0 when every step finished within its deadline, 1
// otherwise.
//
//   nerova-demo [--testserver PATH] [--testclient PATH]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/support/child_process.h"
#include "testing/support/test_client_process.h"
#include "testing/support/test_server_process.h"

namespace {

using nerova::testing::ChildProcess;
using nerova::testing::TestClientProcess;
using nerova::testing::TestServerProcess;

constexpr auto kStepDeadline = std::chrono::seconds(10);

void Say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// A fresh signature per run; it goes to the server and the client over
// their pipes and is never printed.
std::string RandomSignature() {
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string sig;
  for (int i = 0; i < 32; ++i) sig += kHex[random() % 16];
  return sig;
}

// Whether the server shows alice's acknowledgement of the kick-out. The
// client sends it just after the offline request that ends the kick-out, so
// it may reach the server a moment after the client's event: between two
// questions the demo waits on a round trip to the kicked client.
bool AckArrives(TestServerProcess* server, TestClientProcess* kicked) {
  const auto deadline = std::chrono::steady_clock::now() + kStepDeadline;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto answer = server->Command("acks", "acks count=");
    if (!answer) return false;
    if (*answer != "acks count=0") return *answer == "acks count=1 alice";
    if (!kicked->Settle()) return false;
  }
  return false;
}

class Step {
 public:
  explicit Step(int* failures) : failures_(failures) {}
  // Counts a failure of |what| when |ok| is false; returns |ok|.
  bool Check(bool ok, const std::string& what) {
    if (!ok) {
      ++*failures_;
      Say("demo: FAILED: " + what);
    }
    return ok;
  }

 private:
  int* const failures_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string server_path = NEROVA_TESTSERVER_PATH;
  std::string client_path = NEROVA_TESTCLIENT_PATH;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--testserver") == 0) server_path = argv[i + 1];
    if (std::strcmp(argv[i], "--testclient") == 0) client_path = argv[i + 1];
  }
  int failures = 0;
  Step step(&failures);

  Say("== 1. the server");
  TestServerProcess server(server_path, {"--single-device"});
  TestClientProcess alice_phone(client_path, "alice@phone");
  TestClientProcess bob_phone(client_path, "bob@phone");
  TestClientProcess alice_tablet(client_path, "alice@tablet");
  const std::vector<TestClientProcess*> clients = {&alice_phone, &bob_phone, &alice_tablet};
  std::vector<ChildProcess*> everyone = {&server.process()};
  for (TestClientProcess* client : clients) everyone.push_back(&client->process());

  // Every line of every child is shown as soon as any wait reads it.
  server.process().SetLineObserver([](const std::string& line) { Say("  [server] " + line); });
  for (TestClientProcess* client : clients) {
    const std::string tag = "  [" + client->name() + "] ";
    client->process().SetLineObserver([tag](const std::string& line) { Say(tag + line); });
    client->SetAlsoRead(everyone);
  }
  server.SetAlsoRead(everyone);

  if (!step.Check(server.Start(), "nerova-testserver did not start (" + server_path + ")")) return 1;
  const std::string alice_sig = RandomSignature();
  const std::string bob_sig = RandomSignature();
  if (!step.Check(server.AddUser("alice", alice_sig) && server.AddUser("bob", bob_sig), "accounts not added")) {
    return 1;
  }

  Say("== 2. alice and bob log in on their phones");
  auto start = [&](TestClientProcess* client, const std::string& device) {
    return step.Check(client->Start() && client->Init(server.endpoint(), device) &&
                          client->Expect("^event connect_success$", kStepDeadline),
                      client->name() + " did not start and connect");
  };
  auto log_in = [&](TestClientProcess* client, const std::string& user, const std::string& sig) {
    return step.Check(client->Login(user, sig, kStepDeadline) == 0 &&
                          client->Expect("^event sync_finish code=0 ", kStepDeadline),
                      client->name() + " did not log in");
  };
  bool ok = start(&alice_phone, "phone") && log_in(&alice_phone, "alice", alice_sig);
  ok = ok && start(&bob_phone, "phone") && log_in(&bob_phone, "bob", bob_sig);

  if (ok) {
    Say("== 3. alice logs in on her tablet; the phone is kicked out");
    ok = start(&alice_tablet, "tablet") && log_in(&alice_tablet, "alice", alice_sig);
    ok = ok && step.Check(alice_phone.Expect("^event kicked_offline ", kStepDeadline), "alice@phone not kicked out");
    ok = ok && step.Check(AckArrives(&server, &alice_phone), "the server has no acknowledgement of the kick-out");
    ok = ok && step.Check(alice_phone.Status() == 3 && alice_tablet.Status() == 1 && bob_phone.Status() == 1,
                          "login states after the kick-out");
    ok = ok && step.Check(server.Command("sessions", "sessions count=2").has_value(), "sessions after the kick-out");
  }

  Say("== 4. shutting down");
  int clean = 0;
  for (TestClientProcess* client : clients) {
    if (!client->process().running()) continue;
    clean += step.Check(client->Quit(kStepDeadline), client->name() + " did not shut down cleanly") ? 1 : 0;
  }
  const bool server_stopped = step.Check(server.Stop(), "nerova-testserver did not stop cleanly");

  Say("");
  Say("demo summary:");
  Say("  clients run, each in its own process: 3");
  Say(std::string("  logins: alice@phone, bob@phone, alice@tablet: ") + (ok ? "ok" : "FAILED"));
  Say(std::string("  alice@phone kicked out by alice@tablet, acknowledged to the server: ") + (ok ? "yes" : "no"));
  Say("  clients shut down cleanly: " + std::to_string(clean) + " of 3; server stopped: " +
      (server_stopped ? "yes" : "no"));
  Say(failures == 0 ? "demo: ok" : "demo: " + std::to_string(failures) + " step(s) failed");
  return failures == 0 ? 0 : 1;
}
