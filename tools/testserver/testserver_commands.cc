/*
 * Turns one parsed command into calls on the shared LoginWorld and the single line that answers
 * it. Run compares the name with the known ones in turn, and a branch that needs words checks them
 * before it calls the world, so an "error usage" answer means nothing was changed. Only "quit"
 * writes *quit, so the caller must set it to false beforehand.
 */
#include "tools/testserver/testserver_commands.h"

#include <string>

using nerova::testing::LineCommand;

namespace {

// The match is exact, so "ON" or an empty word is refused, and *on then keeps its old value.
bool OnOff(const std::string& word, bool* on) {
  if (word != "on" && word != "off") return false;
  *on = word == "on";
  return true;
}

}  // namespace

std::string TestServerCommands::Run(const LineCommand& command, bool* quit) {
  const std::string& name = command.name();
  nerova::testing::LoginService& login = world_->login();
  if (name == "add_user") {
    if (command.Word(0).empty() || command.Word(1).empty()) return "error usage: add_user <user_id> <user_sig>";
    const nerova::testing::TestUser user = world_->AddUser(command.Word(0), command.Word(1));
    return "user " + LineCommand::FormatField("id", user.user_id) + " tiny_id=" + std::to_string(user.tiny_id);
  }
  if (name == "single_device") {
    bool on = false;
    if (!OnOff(command.Word(0), &on)) return "error usage: single_device on|off";
    login.SetSingleDevice(on);
    return "ok single_device";
  }
  if (name == "expire") {
    bool on = false;
    if (command.Word(0).empty() || !OnOff(command.Word(1), &on)) return "error usage: expire <user_id> on|off";
    login.SetUserSigExpired(command.Word(0), on);
    return "ok expire";
  }
  if (name == "reset") {
    world_->service().ResetConnections();
    return "ok reset";
  }
  if (name == "kick") {
    if (command.Word(0).empty()) return "error usage: kick <user_id> [device]";
    // The device may be empty here; only the user ID is required. A kick that finds no session
    // still answers "ok kick value=0", not an error.
    const uint32_t value = login.KickOut(command.Word(0), command.Word(1), 1, 0);
    return "ok kick value=" + std::to_string(value);
  }
  if (name == "sessions") {
    const auto sessions = login.Sessions();
    std::string line = "sessions count=" + std::to_string(sessions.size());
    for (const auto& s : sessions) line += " " + s.user_id + "@" + s.device_id;
    return line;
  }
  if (name == "acks") {
    const auto acks = login.acks();
    std::string line = "acks count=" + std::to_string(acks.size());
    // The "?" keeps an ack without a user ID visible, so the entries after the count still add up
    // to it.
    for (const auto& ack : acks) line += " " + (ack.user_id.empty() ? std::string("?") : ack.user_id);
    return line;
  }
  if (name == "offlines") {
    const auto offlines = login.offlines();
    std::string line = "offlines count=" + std::to_string(offlines.size());
    for (const auto& o : offlines) line += " " + o.user_id + "@" + o.device_id + ":" + (o.kick_flag ? "1" : "0");
    return line;
  }
  if (name == "quit") {
    *quit = true;
    return "ok quit";
  }
  return "error unknown command " + LineCommand::FormatField("name", name);
}
