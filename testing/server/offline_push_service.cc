/*
 * Records, per user, what clients report for offline push: token, settings, and moves to
 * background or foreground. The five commands share Handle, which checks the request, runs the
 * apply method registered for the command on the user's State and writes the answer. The states
 * and the forced failure code are guarded by one mutex. Tests read the result through StateOf or
 * as one line through Describe.
 */
#include "testing/server/offline_push_service.h"

#include <memory>
#include <optional>

#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

OfflinePushService::OfflinePushService(TestService* service) : service_(service) {
  Register(kSetTokenCommand, &OfflinePushService::ApplyToken);
  Register(kSetConfigCommand, &OfflinePushService::ApplyConfig);
  // An apply method sees only the body and the state, so the settings this command asks for are
  // written in Handle, by command name.
  Register(kGetConfigCommand, &OfflinePushService::ApplyNothing);
  Register(kBackgroundCommand, &OfflinePushService::ApplyBackground);
  Register(kForegroundCommand, &OfflinePushService::ApplyForeground);
}

OfflinePushService::~OfflinePushService() {
  for (const char* command :
       {kSetTokenCommand, kSetConfigCommand, kGetConfigCommand, kBackgroundCommand, kForegroundCommand}) {
    service_->UnregisterHandler(command);
  }
}

// The member pointer is captured by value along with this, so one lambda serves all the commands;
// the destructor's list must name each command registered.
void OfflinePushService::Register(const char* command,
                                  void (OfflinePushService::*apply)(const std::string&, State*)) {
  service_->RegisterHandler(command, [this, apply](SsoRequest& request) {
    return std::optional<SsoAnswer>(Handle(request, apply));
  });
}

SsoAnswer OfflinePushService::Handle(const SsoRequest& request,
                                     void (OfflinePushService::*apply)(const std::string&, State*)) {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  // Held until the answer is built. The apply methods run under it and must not call StateOf or
  // SetFailure, which lock the same non-recursive mutex.
  std::lock_guard<std::mutex> lock(mutex_);
  // A forced failure takes precedence over the request's own checks, and a refused request leaves
  // the states as they were.
  uint32_t code = failure_;
  PbWireReader check;
  if (code == 0 && (user == nullptr || !check.Parse(request.body))) code = 1;
  // Indexing creates the user's State on the first accepted request. The body has already parsed
  // once above, which is why the apply methods ignore the result of their own Parse.
  if (code == 0) (this->*apply)(request.body, &states_[user->user_id]);

  PbWireWriter head;
  head.Varint(1, code);
  if (code != 0) head.Bytes(2, "refused");
  PbWireWriter answer;
  answer.Message(1, head);
  if (code == 0 && request.command == kGetConfigCommand) {
    const State& state = states_[user->user_id];
    PbWireWriter config;
    config.Varint(1, state.open_offline_push);
    for (uint32_t i = 0; i < 3; ++i) {
      // Texts 0, 1 and 2 go out as fields 2, 3 and 4, the numbers ApplyConfig reads them from; an
      // empty one is left out.
      if (!state.texts[i].empty()) config.Bytes(2 + i, state.texts[i]);
    }
    answer.Message(3, config);
  }
  return SsoAnswer{0, "", answer.Take()};
}

void OfflinePushService::ApplyToken(const std::string& body, State* state) {
  PbWireReader reader;
  reader.Parse(body);
  state->device_token = reader.Text(14);
  state->business_id = static_cast<uint32_t>(reader.Number(12));
  state->device_brand = static_cast<uint32_t>(reader.Number(13));
  state->sdk_app_id = static_cast<uint32_t>(reader.Number(6));
  // Field 15 is looked at first: set, it gives kind 1 whatever field 16 holds; field 16 alone
  // gives 2, and neither gives 0.
  state->token_kind = reader.Number(15) != 0 ? 1 : reader.Number(16) != 0 ? 2 : 0;
  ++state->token_requests;
}

void OfflinePushService::ApplyConfig(const std::string& body, State* state) {
  PbWireReader reader;
  reader.Parse(body);
  state->platform_kind = static_cast<uint32_t>(reader.Number(1));
  // The settings are replaced as a whole: a request without field 2 turns the switch to 0 and
  // empties the three texts.
  std::optional<PbWireReader> config = reader.Message(2);
  state->open_offline_push = config ? static_cast<uint32_t>(config->Number(1)) : 0;
  for (uint32_t i = 0; i < 3; ++i) state->texts[i] = config ? config->Text(2 + i) : std::string();
}

void OfflinePushService::ApplyBackground(const std::string& body, State* state) {
  PbWireReader reader;
  reader.Parse(body);
  state->in_background = true;
  // The two counts are added into one, so 3 and 4 give 7, and replace the total of the previous
  // report.
  state->unread_count = static_cast<uint32_t>(reader.Number(1) + reader.Number(2));
  state->background_brand = static_cast<uint32_t>(reader.Number(5));
  ++state->background_reports;
}

// The unread count and background brand keep the values of the last background report.
void OfflinePushService::ApplyForeground(const std::string& body, State* state) {
  PbWireReader reader;
  reader.Parse(body);
  state->in_background = false;
  state->foreground_brand = static_cast<uint32_t>(reader.Number(1));
  ++state->foreground_reports;
}

// Returns a copy, so the caller can read it without the lock. A user with no accepted request yet
// gets a default State, and asking does not create an entry.
OfflinePushService::State OfflinePushService::StateOf(const std::string& user_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = states_.find(user_id);
  return it != states_.end() ? it->second : State();
}

std::string OfflinePushService::Describe(const std::string& user_id) const {
  // One snapshot keeps the values on the line consistent with each other even if a request arrives
  // meanwhile.
  const State state = StateOf(user_id);
  return "token_size=" + std::to_string(state.device_token.size()) + " business=" +
         std::to_string(state.business_id) + " brand=" + std::to_string(state.device_brand) +
         " kind=" + std::to_string(state.token_kind) + " open=" + std::to_string(state.open_offline_push) +
         " background=" + (state.in_background ? "1" : "0") + " unread=" + std::to_string(state.unread_count) +
         " backgrounds=" + std::to_string(state.background_reports) +
         " foregrounds=" + std::to_string(state.foreground_reports);
}

// The code applies to all five commands and stays until it is set back to 0.
void OfflinePushService::SetFailure(uint32_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  failure_ = code;
}

}  // namespace nerova::testing
