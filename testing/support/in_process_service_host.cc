/*
 * Turns the host interface into direct calls on the service objects held here: switches go to the
 * world or its login part, and login records come back as one string per entry. The switches
 * return true whatever happens behind them. Text commands run through the parser and the message
 * command table instead.
 */
#include "testing/support/in_process_service_host.h"

namespace nerova::testing {

// Each later object takes the address of the one before it, so the member order in the class must
// stay as it is.
InProcessServiceHost::InProcessServiceHost() : messages_(&world_), message_commands_(&messages_) {}

// The message world's handlers go only once the service has stopped.
InProcessServiceHost::~InProcessServiceHost() { world_.Stop(); }

std::optional<std::string> InProcessServiceHost::MessageCommand(const std::string& line) {
  std::string answer;
  // rfind with position 0 is a prefix test: "error x" becomes nullopt, while "no error" is
  // returned.
  if (!message_commands_.Handles(LineCommand::Parse(line), &answer) || answer.rfind("error", 0) == 0) {
    return std::nullopt;
  }
  return answer;
}

ServiceEndpoint InProcessServiceHost::endpoint() const {
  return ServiceEndpoint{world_.sdk_app_id(), world_.sso_port(), world_.public_key_hex()};
}

bool InProcessServiceHost::AddUser(const std::string& user_id, const std::string& user_sig) {
  world_.AddUser(user_id, user_sig);
  return true;
}

bool InProcessServiceHost::SetSingleDevice(bool on) {
  world_.login().SetSingleDevice(on);
  return true;
}

bool InProcessServiceHost::SetUserSigExpired(const std::string& user_id, bool on) {
  world_.login().SetUserSigExpired(user_id, on);
  return true;
}

bool InProcessServiceHost::ResetConnections() {
  world_.service().ResetConnections();
  return true;
}

std::vector<std::string> InProcessServiceHost::Sessions() {
  std::vector<std::string> out;
  for (const auto& s : world_.login().Sessions()) out.push_back(s.user_id + "@" + s.device_id);
  return out;
}

std::vector<std::string> InProcessServiceHost::KickoutAcks() {
  std::vector<std::string> out;
  for (const auto& ack : world_.login().acks()) out.push_back(ack.user_id.empty() ? "?" : ack.user_id);
  return out;
}

std::vector<std::string> InProcessServiceHost::Offlines() {
  std::vector<std::string> out;
  for (const auto& o : world_.login().offlines()) {
    // A record with the kick flag set reads like "u1@phone:1".
    out.push_back(o.user_id + "@" + o.device_id + ":" + (o.kick_flag ? "1" : "0"));
  }
  return out;
}

}  // namespace nerova::testing
