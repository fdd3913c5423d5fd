// TestClientProcess: one scriptable client (nerova-testclient) run as a
// child process with a home folder of its own (a temporary folder, its
// HOME), so that two or three clients of one test are three separate
// installs of the library. The test writes commands and waits for the
// lines they and the engine's events print, each wait with a deadline.
//
//   TestClientProcess alice(kClientPath, "alice");
//   ASSERT_TRUE(alice.Start());
//   ASSERT_TRUE(alice.Init(host.endpoint(), "phone"));
//   EXPECT_EQ(alice.Login("alice", "alice-sig"), 0);
//   EXPECT_TRUE(alice.Expect("^event sync_finish code=0"));
//
// Waits match ECMAScript regular expressions against whole lines and
// consume the line they match (see ChildProcess::WaitForLine). The child is
// killed by the destructor when it has not quit. Used from the owner's
// thread.
#ifndef NEROVA_TESTING_SUPPORT_TEST_CLIENT_PROCESS_H_
#define NEROVA_TESTING_SUPPORT_TEST_CLIENT_PROCESS_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "testing/support/child_process.h"
#include "testing/support/service_endpoint.h"
#include "testing/support/temp_dir.h"

namespace nerova::testing {

class TestClientProcess {
 public:
  // Every wait is on a line the client prints, so the deadline only bounds
  // a failure: generous, for a busy two-core machine running sanitized
  // clients side by side.
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  // |path|: the nerova-testclient executable; |name| labels the client in
  // messages (and the demo's output).
  TestClientProcess(std::string path, std::string name);
  TestClientProcess(const TestClientProcess&) = delete;
  TestClientProcess& operator=(const TestClientProcess&) = delete;
  ~TestClientProcess();

  // Starts the client and waits until it reads commands.
  bool Start();

  const std::string& name() const { return name_; }
  const std::string& home() const { return home_.path(); }
  ChildProcess& process() { return child_; }
  // Children whose output is read while this client is waited on (their
  // line observers hear their lines as they come).
  void SetAlsoRead(std::vector<ChildProcess*> others) { also_read_ = std::move(others); }

  bool Send(const std::string& line) { return child_.WriteLine(line); }
  // The first unconsumed line that |pattern| finds; nullopt at the
  // deadline or when the client ended.
  std::optional<std::string> WaitFor(const std::string& pattern, std::chrono::milliseconds timeout = kDefaultTimeout);
  bool Expect(const std::string& pattern, std::chrono::milliseconds timeout = kDefaultTimeout) {
    return WaitFor(pattern, timeout).has_value();
  }

  // Waits until the engine has run everything queued ("flush"), reads what
  // the client printed until then and consumes it, so that later waits see
  // only what happens afterwards. False at the deadline.
  bool Settle();
  // "init" against |endpoint| as device |device_id|, with |options| (more
  // "key=value" words of the init line, e.g. shorter waits) when given;
  // true on "result init code=0".
  bool Init(const ServiceEndpoint& endpoint, const std::string& device_id, const std::string& options = "");
  // Sends the command and waits for its result line: the code it carries,
  // nullopt at the deadline.
  std::optional<int> Login(const std::string& user_id, const std::string& user_sig,
                           std::chrono::milliseconds timeout = kDefaultTimeout);
  std::optional<int> Logout(std::chrono::milliseconds timeout = kDefaultTimeout);
  // The login status number ("status"); 0 at the deadline.
  int Status();
  // The logged-in user ("login_user"); nullopt at the deadline.
  std::optional<std::string> LoginUser();
  // Ends the client at once with SIGKILL, as a crash or the system would,
  // and forgets the lines it left unread; Start runs it again over the same
  // home folder.
  void Kill();
  // "quit": the engine shuts down and the client exits. True when it said
  // so and exited with status 0 before the deadline (else it is killed).
  bool Quit(std::chrono::milliseconds timeout = kDefaultTimeout);

  // The code=<n> of a result line; nullopt when it has none.
  static std::optional<int> CodeOf(const std::string& line);

 private:
  std::optional<int> ResultCode(const std::string& name, std::chrono::milliseconds timeout);

  const std::string path_;
  const std::string name_;
  TempDir home_;
  ChildProcess child_;
  std::vector<ChildProcess*> also_read_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_TEST_CLIENT_PROCESS_H_
