// End to end on the message road: clients of the real engine, each in a
// process and home folder of its own (nerova-testclient), send and receive
// through the local test service's message world. Each test runs against
// the service in the test's own process and against nerova-testserver as a
// separate process (ServiceHost::MessageCommand drives both the same way).
#ifndef NEROVA_TESTS_ENGINE_E2E_E2E_MESSAGE_FIXTURE_H_
#define NEROVA_TESTS_ENGINE_E2E_E2E_MESSAGE_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/support/service_host.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_client_process.h"

namespace e2e_message_test {

using nerova::testing::TestClientProcess;
using Fields = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

enum class Host { kInProcess, kServerProcess };

// Each test source's cases make a suite of their own (a class derived from
// MessageEndToEndTest, instantiated as "Hosts" for both hosts): CTest runs
// each suite as a process of its own, so that no one of them lasts minutes
// and the suites spread over the cores.
inline auto BothHosts() { return ::testing::Values(Host::kInProcess, Host::kServerProcess); }
// The host in a case's name: "InProcess" or "ServerProcess".
std::string HostName(const ::testing::TestParamInfo<Host>& info);

constexpr std::chrono::milliseconds kLongWait{30000};

// Service commands whose answers tests hold ("hold_answers <command> on"):
// the friend details a new C2C conversation waits for and the C2C
// synchronisation's page.
inline constexpr char kFriendDetails[] = "Sns.FriendGetSpecified_PB";
inline constexpr char kSyncPage[] = "im_open_msg.msg_sync";

// The key=value fields of a client's line; quoted values unescaped, words
// without "=" skipped.
Fields ParseFields(const std::string& line);
// "<sender>:<sequence>:<random>" items of a "keys=" or "acked" list.
Strings SplitKeys(const std::string& text, char separator);
// The value of |key| in |fields|, or "<none>".
std::string Field(const Fields& fields, const std::string& key);
// "<sender>:<sequence>:<random>" of a message line, as SplitKeys gives them.
std::string KeyOf(const Fields& message);
// Sends |command| and returns the fields of its "result <name>" line (empty
// at the deadline).
Fields RunCommand(TestClientProcess* client, const std::string& command);
// The lines |client| has printed so far that start with |prefix|.
size_t Count(TestClientProcess* client, const std::string& prefix);

// One conversation of a client's list ("conversations").
struct ListedConversation {
  long unread = -1;
  std::string name;
  // The ID of its last message, "-" when it has none.
  std::string last;
};
// |client|'s conversation list by key; empty at the deadline.
std::map<std::string, ListedConversation> ListConversations(TestClientProcess* client);
// |client|'s total unread count ("unread_total"); -1 on an error or at the
// deadline.
long UnreadTotal(TestClientProcess* client);

class MessageEndToEndTest : public ::testing::TestWithParam<Host> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A client started and initialised as |device|, its connection up; it
  // reaches the service at |endpoint| when given (a relay in between).
  TestClientProcess* StartClient(const std::string& device,
                                 const std::optional<nerova::testing::ServiceEndpoint>& endpoint = std::nullopt);
  // Logs |user| in and waits for the end of the synchronisation after it.
  void LogIn(TestClientProcess* client, const std::string& user);
  // Alice and Bob, each in a process of their own, logged in and both
  // members of the public group |group|.
  std::pair<TestClientProcess*, TestClientProcess*> LogInPair(const std::string& group);
  // (Re)starts |client| over its home folder and logs |user| in.
  void Restart(TestClientProcess* client, const std::string& device, const std::string& user,
               const std::optional<nerova::testing::ServiceEndpoint>& endpoint = std::nullopt);

  // A message world command; fails the test on an error answer.
  std::string World(const std::string& line);
  // The number after "<key>=" in |line|; -1 when absent.
  static long Number(const std::string& line, const std::string& key);

  // Sends |command| ("send ...") and returns the fields of its result
  // (empty at the deadline).
  Fields SendAndWait(TestClientProcess* client, const std::string& command);
  // Writes every command, then waits for as many send results; the fields
  // of each, in the order the results came.
  std::vector<Fields> SendAll(TestClientProcess* client, const Strings& commands);
  // The fields of the next received message (empty at the deadline).
  Fields NextMessage(TestClientProcess* client, std::chrono::milliseconds timeout = kLongWait);
  // The keys of |client|'s stored conversation ("stored" command).
  Strings StoredKeys(TestClientProcess* client, const std::string& type, const std::string& peer);
  // Waits, taking a round trip to |client| between looks and then a pause
  // (growing to 50 ms, cut short when the client prints), until |done|
  // holds; false at the deadline.
  bool Eventually(TestClientProcess* client, const std::function<bool()>& done);

  // A file of |size| bytes (|fill| repeated, with a counter so no two are
  // alike) in the test's folder.
  std::string WriteFile(const std::string& name, size_t size, char fill);
  static std::string ReadFile(const std::string& path);

  std::unique_ptr<nerova::testing::ServiceHost> host_;
  // More words of every client's init line (settings, e.g. shorter waits).
  std::string client_options_;
  std::vector<std::unique_ptr<TestClientProcess>> clients_;
  nerova::testing::TempDir files_;
};

}  // namespace e2e_message_test

#endif  // NEROVA_TESTS_ENGINE_E2E_E2E_MESSAGE_FIXTURE_H_
