/*
 * Drives client processes by text lines: a command is written to a client, a line matching a
 * regular expression is awaited, and its key=value words become a map that tests read. SetUp
 * starts the service before any client, because StartClient and Restart take the default endpoint
 * from it. Clients started here are held in clients_ until TearDown asks them to quit, while the
 * service is still up. Most waits end at kLongWait and then yield an empty or negative result, so
 * it is the caller's checks that turn a silent client into a failure.
 */
#include "tests/engine/e2e/e2e_message_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "testing/support/in_process_service_host.h"
#include "testing/support/test_server_process.h"

namespace e2e_message_test {

std::string HostName(const ::testing::TestParamInfo<Host>& info) {
  return info.param == Host::kInProcess ? "InProcess" : "ServerProcess";
}

// The marker keeps a missing field apart from one that is present but empty, and a comparison on
// it fails with a readable value where at() would throw.
std::string Field(const Fields& fields, const std::string& key) {
  auto found = fields.find(key);
  return found != fields.end() ? found->second : "<none>";
}

std::string KeyOf(const Fields& message) {
  return message.at("sender") + ":" + message.at("seq") + ":" + message.at("random");
}

// The awaited name is the command up to its first space: "group_create Public team" waits for
// "^result group_create ". A command without a space is its own name, as find gives npos and
// substr then takes it all.
Fields RunCommand(TestClientProcess* client, const std::string& command) {
  if (!client->Send(command)) return {};
  const std::string name = command.substr(0, command.find(' '));
  const std::optional<std::string> line = client->WaitFor("^result " + name + " ", kLongWait);
  return line ? ParseFields(*line) : Fields();
}

// Looks only at lines already read from the client, without a round trip. A test that expects no
// further lines should call Settle first.
size_t Count(TestClientProcess* client, const std::string& prefix) {
  size_t count = 0;
  for (const std::string& line : client->process().lines()) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

// The entries come as separate lines closed by one result line, so the pattern accepts both kinds
// and the result line ends the loop. A deadline midway returns the entries gathered up to then.
std::map<std::string, ListedConversation> ListConversations(TestClientProcess* client) {
  std::map<std::string, ListedConversation> list;
  if (!client->Send("conversations")) return list;
  while (true) {
    const std::optional<std::string> line = client->WaitFor("^(conversation |result conversations )", kLongWait);
    if (!line || line->rfind("result ", 0) == 0) return list;
    const Fields fields = ParseFields(*line);
    list[Field(fields, "key")] =
        ListedConversation{std::atol(Field(fields, "unread").c_str()), Field(fields, "name"), Field(fields, "last")};
  }
}

long UnreadTotal(TestClientProcess* client) {
  const Fields fields = RunCommand(client, "unread_total");
  return Field(fields, "code") == "0" ? std::atol(Field(fields, "value").c_str()) : -1;
}

// One pass with a single index. For result login code=6013 message="not initialized" the first two
// words have no "=" and are dropped, then code gives 6013 and message gives the text without its
// quotes. A key that occurs twice keeps its last value.
Fields ParseFields(const std::string& line) {
  Fields fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t word = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '=') ++i;
    if (i >= line.size() || line[i] != '=') {
      while (i < line.size() && line[i] != ' ') ++i;
      continue;
    }
    const std::string key = line.substr(word, i - word);
    ++i;
    std::string value;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // A backslash takes the next character with it, so an escaped quote joins the value
        // instead of ending it.
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char c = line[++i];
          value += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
        } else {
          value += line[i];
        }
      }
      // Steps over the closing quote. If the quote was missing, the index ends one past the size,
      // which the "<" tests of the loops still treat as the end.
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ') value += line[i++];
    }
    fields[key] = value;
  }
  return fields;
}

Strings SplitKeys(const std::string& text, char separator) {
  Strings keys;
  std::stringstream stream(text);
  std::string item;
  while (std::getline(stream, item, separator)) {
    // Empty items are dropped, so "a,,b" gives two keys and an empty text gives none.
    if (!item.empty()) keys.push_back(item);
  }
  return keys;
}

void MessageEndToEndTest::SetUp() {
  if (GetParam() == Host::kInProcess) {
    host_ = std::make_unique<nerova::testing::InProcessServiceHost>();
  } else {
    host_ = std::make_unique<nerova::testing::TestServerProcess>(NEROVA_TESTSERVER_PATH);
  }
  ASSERT_TRUE(host_->Start());
  // The signature is the user name plus "-sig", the same rule LogIn uses; a user outside this list
  // must be added to the host before logging in.
  for (const char* user : {"alice", "bob", "carol"}) ASSERT_TRUE(host_->AddUser(user, std::string(user) + "-sig"));
}

void MessageEndToEndTest::TearDown() {
  for (auto& client : clients_) {
    EXPECT_TRUE(client->Quit(kLongWait)) << client->name();
    // HasFailure covers the whole test, so a failure in one client also prints those that quit
    // after it, which helps when the cause lies with the other side.
    if (!HasFailure()) continue;
    std::string printed;
    const Strings& lines = client->process().lines();
    // The last lines say most; a run of hundreds of messages is cut.
    for (size_t i = lines.size() > 80 ? lines.size() - 80 : 0; i < lines.size(); ++i) printed += "  " + lines[i] + "\n";
    ADD_FAILURE() << client->name() << " printed (last lines):\n" << printed;
  }
}

TestClientProcess* MessageEndToEndTest::StartClient(const std::string& device,
                                                    const std::optional<nerova::testing::ServiceEndpoint>& endpoint) {
  // The vector holds pointers, so the client returned here stays at its address when later clients
  // make the vector grow.
  clients_.push_back(std::make_unique<TestClientProcess>(NEROVA_TESTCLIENT_PATH, device));
  TestClientProcess* client = clients_.back().get();
  EXPECT_TRUE(client->Start()) << device;
  // client_options_ is read at this moment; a test must set it before starting the client it is
  // meant for.
  EXPECT_TRUE(client->Init(endpoint.value_or(host_->endpoint()), device, client_options_)) << device;
  EXPECT_TRUE(client->Expect("^event connect_success$", kLongWait)) << device;
  return client;
}

void MessageEndToEndTest::LogIn(TestClientProcess* client, const std::string& user) {
  EXPECT_EQ(client->Login(user, user + "-sig", kLongWait), 0) << client->name();
  EXPECT_TRUE(client->Expect("^event sync_finish code=0 ", kLongWait)) << client->name();
}

std::pair<TestClientProcess*, TestClientProcess*> MessageEndToEndTest::LogInPair(const std::string& group) {
  // The group exists before either user logs in, so no client has to learn of it while running.
  World("add_group " + group + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  return {alice, bob};
}

// Reuses the client object already in clients_, so earlier pointers stay good. A failed ASSERT
// leaves only this method, and the calling test goes on.
void MessageEndToEndTest::Restart(TestClientProcess* client, const std::string& device, const std::string& user,
                                  const std::optional<nerova::testing::ServiceEndpoint>& endpoint) {
  ASSERT_TRUE(client->Start()) << device;
  ASSERT_TRUE(client->Init(endpoint.value_or(host_->endpoint()), device, client_options_)) << device;
  ASSERT_TRUE(client->Expect("^event connect_success$", kLongWait)) << device;
  LogIn(client, user);
}

std::string MessageEndToEndTest::World(const std::string& line) {
  std::optional<std::string> answer = host_->MessageCommand(line);
  EXPECT_TRUE(answer.has_value()) << line;
  return answer.value_or("");
}

long MessageEndToEndTest::Number(const std::string& line, const std::string& key) {
  std::smatch match;
  // The key must follow a space or the line's start: "failed" finds 2 in "asked=3 failed=2" but
  // nothing in "not_failed=2". The digits are the second group, as the first is that separator.
  if (!std::regex_search(line, match, std::regex("(^| )" + key + "=([0-9]+)"))) return -1;
  return std::atol(match[2].str().c_str());
}

Fields MessageEndToEndTest::SendAndWait(TestClientProcess* client, const std::string& command) {
  if (!client->Send(command)) return {};
  const std::optional<std::string> line = client->WaitFor("^result send ", kLongWait);
  return line ? ParseFields(*line) : Fields();
}

std::vector<Fields> MessageEndToEndTest::SendAll(TestClientProcess* client, const Strings& commands) {
  // All commands are written before any result is awaited, so the sends can overlap. A deadline
  // cuts the list short, which callers notice by comparing its size with the number of commands.
  for (const std::string& command : commands) EXPECT_TRUE(client->Send(command));
  std::vector<Fields> results;
  for (size_t i = 0; i < commands.size(); ++i) {
    const std::optional<std::string> line = client->WaitFor("^result send ", kLongWait);
    if (!line) break;
    results.push_back(ParseFields(*line));
  }
  return results;
}

Fields MessageEndToEndTest::NextMessage(TestClientProcess* client, std::chrono::milliseconds timeout) {
  // Group tips are printed as messages too, so a test may have to take a join tip before the text
  // it waits for.
  const std::optional<std::string> line = client->WaitFor("^event message ", timeout);
  return line ? ParseFields(*line) : Fields();
}

Strings MessageEndToEndTest::StoredKeys(TestClientProcess* client, const std::string& type, const std::string& peer) {
  if (!client->Send("stored " + type + " " + peer)) return {};
  const std::optional<std::string> line = client->WaitFor("^result stored ", kLongWait);
  if (!line) return {};
  const Fields fields = ParseFields(*line);
  // An error answer fails the test but does not stop it; without a keys field the list is empty.
  EXPECT_EQ(fields.count("code") ? fields.at("code") : "", "0") << *line;
  return fields.count("keys") ? SplitKeys(fields.at("keys"), ',') : Strings();
}

bool MessageEndToEndTest::Eventually(TestClientProcess* client, const std::function<bool()>& done) {
  // A look costs the client and the service work (a query of the store, a
  // world command). Looked for without a pause through a wait of seconds (a
  // back-off, a deadline, a slow link), the looks would keep the processor
  // from the work they wait for and from the tests beside: each look after
  // the first waits a little longer than the one before, up to kMaxPause,
  // or until the client prints a line.
  constexpr std::chrono::milliseconds kMaxPause{50};
  std::chrono::milliseconds pause{1};
  const auto deadline = std::chrono::steady_clock::now() + kLongWait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    // A round trip to the client's logic thread: no timer, and the client
    // gets on with what it was doing meanwhile.
    if (!client->Send("flush") || !client->WaitFor("^result flush ", kLongWait)) return false;
    nerova::testing::ChildProcess::Pump({&client->process()}, pause);
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms, as 64 is capped.
    pause = std::min(pause * 2, kMaxPause);
  }
  // One last look, since the condition may have come true during the final pause.
  return done();
}

std::string MessageEndToEndTest::WriteFile(const std::string& name, size_t size, char fill) {
  std::string bytes;
  bytes.reserve(size);
  // Every 97th byte is a digit that counts up: with 200 bytes, offsets 0, 97 and 194 hold 0, 1 and
  // 2. Blocks that are lost or swapped in a transfer thus tend to show in a comparison.
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(i % 97 == 0 ? '0' + (i / 97) % 10 : fill);
  const std::string path = files_.Child(name);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string MessageEndToEndTest::ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace e2e_message_test
