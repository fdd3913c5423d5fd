/*
 * Drives a client child process over a line protocol: a method writes one command, then waits for
 * the line starting with "result" and the command's name. Most commands go through ResultCode,
 * which extracts the code; Status and LoginUser read a value instead. Start must succeed before
 * commands are sent, and Init comes before Login. Event lines that no wait has matched stay queued
 * until Settle or Kill discards them.
 */
#include "testing/support/test_client_process.h"

#include <cstdlib>
#include <regex>
#include <utility>

namespace nerova::testing {

TestClientProcess::TestClientProcess(std::string path, std::string name)
    : path_(std::move(path)), name_(std::move(name)) {}

TestClientProcess::~TestClientProcess() { child_.Kill(); }

bool TestClientProcess::Start() {
  if (!child_.Start(path_, {}, {"HOME=" + home_.path()})) return false;
  return Expect("^ready$");
}

std::optional<std::string> TestClientProcess::WaitFor(const std::string& pattern, std::chrono::milliseconds timeout) {
  return child_.WaitForLine(pattern, timeout, also_read_);
}

bool TestClientProcess::Settle() {
  if (!Send("flush") || ResultCode("flush", kDefaultTimeout) != 0) return false;
  // Discarding only after the flush result also drops the events printed ahead of it; done
  // earlier, those could satisfy a later wait.
  child_.DiscardUnconsumed();
  return true;
}

bool TestClientProcess::Init(const ServiceEndpoint& endpoint, const std::string& device_id,
                             const std::string& options) {
  std::string line = "init app=" + std::to_string(endpoint.sdk_app_id) + " port=" + std::to_string(endpoint.sso_port) +
                     " device=" + device_id;
  if (!endpoint.public_key_hex.empty()) line += " key=" + endpoint.public_key_hex;
  if (!options.empty()) line += " " + options;
  if (!Send(line)) return false;
  return ResultCode("init", kDefaultTimeout) == 0;
}

std::optional<int> TestClientProcess::Login(const std::string& user_id, const std::string& user_sig,
                                            std::chrono::milliseconds timeout) {
  if (!Send("login " + user_id + " " + user_sig)) return std::nullopt;
  return ResultCode("login", timeout);
}

std::optional<int> TestClientProcess::Logout(std::chrono::milliseconds timeout) {
  if (!Send("logout")) return std::nullopt;
  return ResultCode("logout", timeout);
}

// A 0 can also mean that the command could not be sent or that the line held no number, so it does
// not prove a status was reported.
int TestClientProcess::Status() {
  if (!Send("status")) return 0;
  const auto line = WaitFor("^result status ");
  std::smatch match;
  if (!line || !std::regex_search(*line, match, std::regex(" value=([0-9]+)"))) return 0;
  return std::atoi(match[1].str().c_str());
}

std::optional<std::string> TestClientProcess::LoginUser() {
  if (!Send("login_user")) return std::nullopt;
  const auto line = WaitFor("^result login_user ");
  if (!line) return std::nullopt;
  const std::string prefix = "result login_user value=";
  std::string value = line->substr(prefix.size());
  // The client prints an empty user as two quote characters; the caller gets an empty string,
  // distinct from the nullopt of a failed query.
  if (value == "\"\"") value.clear();
  return value;
}

void TestClientProcess::Kill() {
  child_.Kill();
  // The next Start waits on the same child object, so leftover lines of the killed run must not
  // answer the new run's waits.
  child_.DiscardUnconsumed();
}

bool TestClientProcess::Quit(std::chrono::milliseconds timeout) {
  const bool said = Send("quit") && ResultCode("quit", timeout) == 0;
  child_.CloseInput();
  // Waits for the exit even when the quit command failed, so the child is either reaped or killed
  // here. A missing status compares unequal to 0 below.
  const std::optional<int> status = child_.WaitForExit(timeout);
  if (!status) child_.Kill();
  return said && status == 0;
}

std::optional<int> TestClientProcess::CodeOf(const std::string& line) {
  std::smatch match;
  // The leading space makes code a whole word: " code=-5" gives -5, while "subcode=7" does not
  // match.
  if (!std::regex_search(line, match, std::regex(" code=(-?[0-9]+)"))) return std::nullopt;
  return std::atoi(match[1].str().c_str());
}

std::optional<int> TestClientProcess::ResultCode(const std::string& name, std::chrono::milliseconds timeout) {
  // The space after the name keeps a wait for "login" from consuming a "result login_user" line.
  const auto line = WaitFor("^result " + name + " ", timeout);
  if (!line) return std::nullopt;
  return CodeOf(*line);
}

}  // namespace nerova::testing
