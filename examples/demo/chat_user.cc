/*
 * Drives one chat process through line commands and regular-expression waits on its output. Start
 * must succeed before other commands, since it waits for the child's "ready" and starts the
 * library, and Quit comes last.
 */
#include "chat_user.h"

#include <cstdlib>
#include <regex>
#include <utility>

ChatUser::ChatUser(std::string chat_path, std::string name)
    : chat_path_(std::move(chat_path)), name_(std::move(name)) {}

bool ChatUser::Start(const nerova::testing::ServiceEndpoint& endpoint) {
  if (!child_.Start(chat_path_, {}, {"HOME=" + home_.path()})) return false;
  if (!Expect("^ready$")) return false;
  const std::string command = "start port=" + std::to_string(endpoint.sso_port) + " key=" + endpoint.public_key_hex +
                              " app=" + std::to_string(endpoint.sdk_app_id) + " home=" + home_.path();
  return Run(command) == 0 && Expect("^event connected$");
}

std::optional<int> ChatUser::Run(const std::string& command, std::string* line) {
  if (!child_.WriteLine(command)) return std::nullopt;
  // Without a space, find gives npos and substr keeps the whole command, as for "quit". The word
  // goes into the pattern unescaped, so it must hold no regex characters.
  const std::string name = command.substr(0, command.find(' '));
  // A command the client does not take is answered "error ..." at once.
  auto result = WaitFor("^(result " + name + " code=|error )");
  if (!result || result->compare(0, 6, "error ") == 0) return std::nullopt;
  if (line != nullptr) *line = *result;
  // The match guarantees "code=" is there: "result login code=0" gives 0.
  const size_t at = result->find("code=") + 5;
  return std::atoi(result->c_str() + at);
}

std::optional<std::string> ChatUser::WaitFor(const std::string& pattern) {
  return child_.WaitForLine(std::regex(pattern), kDeadline, also_read_);
}

bool ChatUser::Quit() {
  if (!child_.running()) return false;
  // A nullopt also differs from 0, so a missed deadline fails here too.
  if (Run("quit") != 0) return false;
  auto status = child_.WaitForExit(kDeadline);
  return status && *status == 0;
}
