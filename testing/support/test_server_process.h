// TestServerProcess: a ServiceHost that runs nerova-testserver as a child
// process (with --commands) and drives it over its standard input: the
// service the demo uses, seen exactly as a separate server. Start reads the
// ports, app ID and public key it prints; every other call writes one
// command and waits (with a deadline) for its one answer line.
//
// The child is stopped with "quit" (or killed at the deadline) by Stop and
// by the destructor. Used from the owner's thread.
#ifndef NEROVA_TESTING_SUPPORT_TEST_SERVER_PROCESS_H_
#define NEROVA_TESTING_SUPPORT_TEST_SERVER_PROCESS_H_

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/support/child_process.h"
#include "testing/support/service_host.h"

namespace nerova::testing {

class TestServerProcess : public ServiceHost {
 public:
  // Every wait is on a line the server prints; generous, as the client's.
  static constexpr std::chrono::milliseconds kAnswerTimeout{30000};

  // |path|: the nerova-testserver executable. |extra_args| go after
  // --commands (e.g. "--single-device").
  explicit TestServerProcess(std::string path, std::vector<std::string> extra_args = {});
  ~TestServerProcess() override;

  ChildProcess& process() { return child_; }
  // Children whose output is read while an answer is awaited (their line
  // observers hear their lines as they come).
  void SetAlsoRead(std::vector<ChildProcess*> others) { also_read_ = std::move(others); }
  // Sends "quit" and waits for the exit; kills the child at the deadline.
  // True when it exited by itself with status 0.
  bool Stop();
  // Writes |command| and returns the answer line that begins with
  // |answer_prefix|; nullopt at the deadline.
  std::optional<std::string> Command(const std::string& command, const std::string& answer_prefix);

  // ServiceHost.
  bool Start() override;
  ServiceEndpoint endpoint() const override { return endpoint_; }
  bool AddUser(const std::string& user_id, const std::string& user_sig) override;
  bool SetSingleDevice(bool on) override;
  bool SetUserSigExpired(const std::string& user_id, bool on) override;
  bool ResetConnections() override;
  std::vector<std::string> Sessions() override;
  std::vector<std::string> KickoutAcks() override;
  std::vector<std::string> Offlines() override;
  std::optional<std::string> MessageCommand(const std::string& line) override;

 private:
  // The words after "<name> count=<n>" of the answer to |name|.
  std::vector<std::string> List(const std::string& name);

  const std::string path_;
  const std::vector<std::string> extra_args_;
  ChildProcess child_;
  std::vector<ChildProcess*> also_read_;
  ServiceEndpoint endpoint_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_TEST_SERVER_PROCESS_H_
