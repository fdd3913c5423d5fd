/*
 * Runs the test server as a child process and turns each query into one command line and one
 * answer line. Start reads the endpoint from the "key=value" lines printed before "ready". After
 * that the setters, List and MessageCommand all go through Command, which returns nullopt for an
 * error, a failed write or a timeout; callers turn that into false or an empty list. Commands are
 * strictly one at a time, since an "error" answer does not say which command it belongs to.
 */
#include "testing/support/test_server_process.h"

#include <cstdlib>
#include <regex>
#include <utility>

#include "testing/support/line_command.h"

namespace nerova::testing {

TestServerProcess::TestServerProcess(std::string path, std::vector<std::string> extra_args)
    : path_(std::move(path)), extra_args_(std::move(extra_args)) {}

TestServerProcess::~TestServerProcess() { Stop(); }

bool TestServerProcess::Start() {
  std::vector<std::string> args = {"--commands"};
  args.insert(args.end(), extra_args_.begin(), extra_args_.end());
  if (!child_.Start(path_, args)) return false;
  if (!child_.WaitForLine(std::regex("^ready$"), kAnswerTimeout, also_read_)) return false;
  // Everything before "ready" is "key=value".
  for (const std::string& line : child_.lines()) {
    // Splits at the first equals sign, so a value may contain more of them: "sso_port=5000" gives
    // the key sso_port and the value 5000. Unknown keys are ignored.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "sso_port") endpoint_.sso_port = static_cast<uint16_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (key == "sdk_app_id") endpoint_.sdk_app_id = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (key == "public_key") endpoint_.public_key_hex = value;
  }
  // strtoul yields 0 for text that is not a number, so a malformed port fails here just like a
  // missing one.
  return endpoint_.sso_port != 0 && !endpoint_.public_key_hex.empty();
}

bool TestServerProcess::Stop() {
  // A server that has already exited makes Stop return false, so a test that checks the result
  // notices an early death.
  if (!child_.running()) return false;
  child_.WriteLine("quit");
  child_.CloseInput();
  const std::optional<int> status = child_.WaitForExit(kAnswerTimeout);
  if (!status) child_.Kill();
  return status == 0;
}

std::optional<std::string> TestServerProcess::Command(const std::string& command, const std::string& answer_prefix) {
  if (!child_.WriteLine(command)) return std::nullopt;
  // The answer is the server's next line: "error" stands for any command.
  const std::string escaped = std::regex_replace(answer_prefix, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  // The prefix is matched literally: escaping turns "a.b" into "a\.b". The group makes the caret
  // apply to both alternatives; without it, "error" anywhere in a line would count as the answer.
  auto line = child_.WaitForLine(std::regex("^(" + escaped + "|error)"), kAnswerTimeout, also_read_);
  if (!line || line->rfind("error", 0) == 0) return std::nullopt;
  return line;
}

bool TestServerProcess::AddUser(const std::string& user_id, const std::string& user_sig) {
  return Command("add_user " + user_id + " " + user_sig, "user ").has_value();
}

bool TestServerProcess::SetSingleDevice(bool on) {
  return Command(std::string("single_device ") + (on ? "on" : "off"), "ok single_device").has_value();
}

bool TestServerProcess::SetUserSigExpired(const std::string& user_id, bool on) {
  return Command("expire " + user_id + (on ? " on" : " off"), "ok expire").has_value();
}

bool TestServerProcess::ResetConnections() { return Command("reset", "ok reset").has_value(); }

std::vector<std::string> TestServerProcess::List(const std::string& name) {
  // An empty result means either that nothing was recorded or that the command failed; callers
  // cannot tell the two apart.
  const std::optional<std::string> line = Command(name, name + " count=");
  if (!line) return {};
  LineCommand answer = LineCommand::Parse(*line);
  std::vector<std::string> items(answer.words().begin(), answer.words().end());
  // For "sessions count=2 alice@phone bob@pad" the name is sessions and the words start with
  // count=2, which is dropped to leave the two sessions.
  if (!items.empty()) items.erase(items.begin());  // count=<n>
  return items;
}

std::vector<std::string> TestServerProcess::Sessions() { return List("sessions"); }

std::vector<std::string> TestServerProcess::KickoutAcks() { return List("acks"); }

std::vector<std::string> TestServerProcess::Offlines() { return List("offlines"); }

// The added space stops a longer name with the same beginning from matching.
std::optional<std::string> TestServerProcess::MessageCommand(const std::string& line) {
  // Every answer of the message world begins with the command's name.
  return Command(line, LineCommand::Parse(line).name() + " ");
}

}  // namespace nerova::testing
