// nerova-objc-chat: the Objective-C interface at work. One user sends a text
// message and the other receives it, each a process of its own (the engine
// is process-wide), against the local test service that this program runs
// on 127.0.0.1:
//   1. the service starts and takes the accounts alice and bob;
//   2. bob and alice start the library and log in;
//   3. alice sends bob a message: her message shows "sending", then the
//      server's answer; bob's simple listener hears the text and his
//      advanced listener the whole message, in that order;
//   4. both log out and exit, the service stops.
// Every line a client prints is shown as it arrives, tagged with its user.
// Exits 0 when every step finished within its deadline.
//
//   nerova-objc-chat                       the whole example
//   nerova-objc-chat --client USER APP PORT KEY   one client (reads commands)
#import <Foundation/Foundation.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "examples/objc_chat/chat_client.h"
#include "platform/system/main_queue_poster.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/sensitive_word_service.h"
#include "testing/server/test_service.h"
#include "testing/support/child_process.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// In a sanitizer build: the Objective-C runtime's and GNUstep's one-time
// tables live until the process ends (as in the interface's tests).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libobjc.so\n"
         "leak:GSObjCAddClassBehavior\n"
         "leak:libgnustep-base.so\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif
#endif

namespace {

using nerova::testing::ChildProcess;

constexpr auto kStepDeadline = std::chrono::seconds(20);

void Say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

std::string RandomSignature() {
  std::random_device random;
  static const char kHex[] = "0123456789abcdef";
  std::string sig;
  for (int i = 0; i < 32; ++i) sig += kHex[random() % 16];
  return sig;
}

// ---- One client ----

// Serves the main queue on this thread until the client is done; the
// commands read from standard input ("login SIG", "send PEER TEXT", "quit")
// are posted to the main queue by a reading thread.
int RunClient(NSString* user, int app_id, int port, NSString* key) {
  auto* queue = platform::MainQueuePoster::GetInstance();
  queue->SetManualMode(true);
  ChatClient* client = [[ChatClient alloc] initWithUserID:user];
  std::thread reader([client, app_id, port, key] {
    std::string line;
    while (std::getline(std::cin, line)) {
      platform::MainQueuePoster::GetInstance()->PostTask([client, app_id, port, key, line] {
        NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
        if (line.rfind("login ", 0) == 0) {
          [client startWithAppID:app_id port:port serverKey:key
                         userSig:[NSString stringWithUTF8String:line.substr(6).c_str()]];
        } else if (line.rfind("send ", 0) == 0) {
          std::string rest = line.substr(5);
          size_t space = rest.find(' ');
          [client sendText:[NSString stringWithUTF8String:rest.substr(space + 1).c_str()]
                        to:[NSString stringWithUTF8String:rest.substr(0, space).c_str()]];
        } else if (line == "quit") {
          [client quit];
        }
        [pool release];
      });
      if (line == "quit") break;
    }
  });
  while (![client done]) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    queue->RunUntilIdle();
    queue->WaitForTask(std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
    [pool release];
  }
  reader.join();
  [client release];
  return 0;
}

// ---- The whole example ----

class Step {
 public:
  bool Check(bool ok, const std::string& what) {
    if (!ok) {
      ++failures_;
      Say("objc chat: FAILED: " + what);
    }
    return ok;
  }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

bool WaitFor(ChildProcess* child, const std::string& pattern, const std::vector<ChildProcess*>& everyone) {
  return child->WaitForLine(std::regex(pattern), std::chrono::duration_cast<std::chrono::milliseconds>(kStepDeadline),
                            everyone)
      .has_value();
}

int RunExample(const char* self) {
  Step step;
  Say("== 1. the service");
  nerova::testing::TestService service;
  if (!step.Check(service.Start(), "the service did not start")) return 1;
  nerova::testing::LoginService login(&service, nerova::testing::kTestServerPrivateKeyHex);
  nerova::testing::IDService ids(&service);
  nerova::testing::MessageService messages(&service);
  nerova::testing::MessagePushService pushes(&service, &login, &messages);
  nerova::testing::RecentContactService contacts(&service, &messages);
  nerova::testing::SensitiveWordService words(&service);
  const std::string alice_sig = RandomSignature();
  const std::string bob_sig = RandomSignature();
  ids.AddUser("alice", login.AddUser("alice", alice_sig).tiny_id);
  ids.AddUser("bob", login.AddUser("bob", bob_sig).tiny_id);
  Say("  service on 127.0.0.1:" + std::to_string(service.sso_port()) + ", accounts alice and bob");

  Say("== 2. bob and alice log in");
  nerova::testing::TempDir alice_home;
  nerova::testing::TempDir bob_home;
  ChildProcess alice;
  ChildProcess bob;
  const std::vector<ChildProcess*> everyone = {&alice, &bob};
  alice.SetLineObserver([](const std::string& line) {
    if (line.rfind("KEV:", 0) != 0) Say("  [alice] " + line);
  });
  bob.SetLineObserver([](const std::string& line) {
    if (line.rfind("KEV:", 0) != 0) Say("  [bob] " + line);
  });
  const std::string app = std::to_string(service.user().sdk_app_id);
  const std::string port = std::to_string(service.sso_port());
  const std::string key = login.public_key_hex();
  // Each client's folders default to the XDG folders under its own $HOME;
  // empty XDG variables mean those defaults.
  const auto home = [](const nerova::testing::TempDir& dir) {
    return std::vector<std::string>{"HOME=" + dir.path(), "XDG_DATA_HOME=", "XDG_CACHE_HOME="};
  };
  bool started = bob.Start(self, {"--client", "bob", app, port, key}, home(bob_home)) &&
                 alice.Start(self, {"--client", "alice", app, port, key}, home(alice_home));
  if (!step.Check(started, "the clients did not start")) return 1;
  // The signatures travel over the pipes only; they are never printed.
  bob.WriteLine("login " + bob_sig);
  alice.WriteLine("login " + alice_sig);
  bool ready = step.Check(WaitFor(&bob, "^ready$", everyone), "bob did not log in") &&
               step.Check(WaitFor(&alice, "^ready$", everyone), "alice did not log in");

  if (ready) {
    Say("== 3. alice sends bob a message");
    alice.WriteLine("send bob hello bob, from the Objective-C interface");
    step.Check(WaitFor(&alice, "^sending with an ID status=1$", everyone), "alice's send did not start");
    step.Check(WaitFor(&alice, "^sent to bob status=2$", everyone), "alice's message was not sent");
    step.Check(WaitFor(&bob, "^text from alice: hello bob, from the Objective-C interface$", everyone),
               "bob's simple listener did not hear the text");
    step.Check(WaitFor(&bob, "^message from alice, first element type 1$", everyone),
               "bob's advanced listener did not hear the message");
  }

  Say("== 4. both log out, the service stops");
  alice.WriteLine("quit");
  bob.WriteLine("quit");
  step.Check(WaitFor(&alice, "^bye$", everyone), "alice did not log out");
  step.Check(WaitFor(&bob, "^bye$", everyone), "bob did not log out");
  for (ChildProcess* child : everyone) {
    child->CloseInput();
    auto status = child->WaitForExit(std::chrono::duration_cast<std::chrono::milliseconds>(kStepDeadline));
    if (!step.Check(status.has_value() && *status == 0, "a client did not exit cleanly")) child->Kill();
  }
  service.Stop();
  Say(step.failures() == 0 ? "objc chat: ok" : "objc chat: " + std::to_string(step.failures()) + " step(s) failed");
  return step.failures() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  int status = 0;
  if (argc == 6 && std::strcmp(argv[1], "--client") == 0) {
    status = RunClient([NSString stringWithUTF8String:argv[2]], std::atoi(argv[3]), std::atoi(argv[4]),
                       [NSString stringWithUTF8String:argv[5]]);
  } else {
    status = RunExample(argv[0]);
  }
  [pool release];
  return status;
}
