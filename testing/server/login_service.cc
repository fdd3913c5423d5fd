/*
 * Logs test users in and keeps track of the devices they are online on. A login runs through
 * OnTicketExchange, AnswerTicketRequest and GoOnline; later requests find their user by the D2
 * they carry. Sessions, settings and records live in State, which the handlers share, and
 * LoginService's public methods change or copy them under the same mutex. Methods ending in Locked
 * need that mutex held by the caller, whereas GoOnline and the handlers take it themselves.
 */
#include "testing/server/login_service.h"

#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "testing/server/login_bodies.h"
#include "testing/server/server_key_agreement.h"
#include "testing/server/server_ticket_package.h"

namespace nerova::testing {
namespace {

constexpr size_t kBacksigLength = 40;
// Reply type for a backsig that was not issued here. Type 0 carries a ticket answer and
// kReplyBacksig a new backsig.
constexpr uint8_t kReplyRefused = 0x01;

std::string IPv4Text(uint32_t ip) {
  return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) +
         "." + std::to_string(ip & 0xFF);
}

// SSO code 0 says only that the command was handled; the login result is inside the body.
SsoAnswer Body(std::string body) { return SsoAnswer{0, "", std::move(body)}; }

}  // namespace

// Everything the handlers touch; shared with them so a handler that runs
// while the LoginService goes away still has it.
struct LoginService::State {
  explicit State(TestService* s) : service(s), keys() {}
  State(TestService* s, const std::string& private_key_hex) : service(s), keys(private_key_hex) {}

  std::optional<SsoAnswer> OnTicketExchange(const SsoRequest& request);
  std::optional<SsoAnswer> OnOnline(const SsoRequest& request);
  std::optional<SsoAnswer> OnHeartbeat(const SsoRequest& request);
  std::optional<SsoAnswer> OnKickoutAck(const SsoRequest& request);

  // The ticket answer sealed under |key|, for a readable request.
  SsoAnswer AnswerTicketRequest(const SsoRequest& request, const TicketRequest& ticket, const std::string& key);
  // Takes mutex itself, so a caller that already holds it would deadlock.
  OnlineAnswer GoOnline(const TestUser& user, const OnlineRequest& online, const SsoRequest& request);
  // Drops the sessions of |user_id| on |device_id| (all devices when
  // empty), pushing the kick-out to each; returns the push value or 0.
  uint32_t KickOutLocked(const std::string& user_id, const std::string& device_id, uint32_t kick_type,
                         uint32_t platform);
  // Removes the session silently; unlike KickOutLocked it pushes nothing.
  void EndSessionLocked(const std::string& user_id, const std::string& device_id);
  // Reads server_time_offset, so mutex must be held. The sum is made in 64 bits before narrowing,
  // which lets a negative offset work: clock 1000 with offset -60 gives 940.
  uint32_t ServerTime() const {
    return static_cast<uint32_t>(static_cast<int64_t>(std::time(nullptr)) + server_time_offset);
  }

  TestService* const service;
  // Const and set at construction, so it is read without the mutex.
  const ServerKeyAgreement keys;

  mutable std::mutex mutex;
  // Everything below is guarded by mutex.
  std::set<std::string> expired_users;
  ExpiredAnswer expired_answer = ExpiredAnswer::kSsoCode;
  bool require_backsig = false;
  // A package in the other key mode is accepted only with a backsig from this set.
  std::set<std::string> issued_backsigs;
  uint32_t heartbeat_interval = 120;
  std::string custom_status;
  int64_t server_time_offset = 0;
  bool omit_server_time = false;
  bool single_device = false;
  // Holds at most one entry per user and device, because GoOnline, the only place that adds one,
  // first removes the old one.
  std::vector<Session> sessions;
  // (user, device) pairs replaced by another device's login.
  std::set<std::pair<std::string, std::string>> replaced;
  std::vector<KickoutAck> acks;
  std::vector<OfflineRecord> offlines;
  // Incremented before use, so the first push value is 1 and 0 stays free to mean that nobody was
  // kicked.
  uint32_t next_kick_value = 0;
  size_t ticket_exchanges = 0;
  size_t heartbeats = 0;
};

std::optional<SsoAnswer> LoginService::State::OnTicketExchange(const SsoRequest& request) {
  {
    // Counted before any parsing, so unreadable packages count too. The lock covers just this step
    // because the later steps lock again.
    std::lock_guard<std::mutex> lock(mutex);
    ++ticket_exchanges;
  }
  TicketPackageRequest package;
  std::string_view cipher;
  if (!ServerTicketPackage::ReadOuter(request.body, &package, &cipher)) {
    // No key is known yet, so this failure cannot be sealed and goes out as an SSO code.
    return SsoAnswer{kBadPackageCode, "bad ticket package", {}};
  }
  std::string key;
  // In key agreement mode the key is derived from the client's public key; in the other mode the
  // outer package brings it along.
  if (package.key_mode == ServerTicketPackage::kKeyAgreementMode) {
    key = keys.SessionKey(package.client_public_key);
  } else {
    key = package.random_key;
  }
  // An empty key is a failed key step. OpenInner fills in the rest of the package, which the
  // backsig and payload checks below depend on.
  if (key.empty() || !ServerTicketPackage::OpenInner(cipher, key, &package)) {
    return SsoAnswer{kBadPackageCode, "bad ticket package", {}};
  }
  if (package.key_mode == ServerTicketPackage::kKeyAgreementMode) {
    std::lock_guard<std::mutex> lock(mutex);
    // While this is on, a key agreement package never logs in directly: it gets a backsig, and the
    // client has to come back with a package in the other mode that carries it.
    if (require_backsig) {
      std::string backsig = service->users().RandomBytes(kBacksigLength);
      // Recorded before the answer leaves, so the client's next package finds it.
      issued_backsigs.insert(backsig);
      const std::string data = ServerTicketPackage::BacksigData(backsig);
      return Body(LoginBodies::TicketExchangeAnswer(
          ServerTicketPackage::Seal(ServerTicketPackage::kReplyBacksig, data, key), ""));
    }
  } else {
    std::lock_guard<std::mutex> lock(mutex);
    // Checked whatever require_backsig says, so a package in this mode without an issued backsig
    // is refused even when the setting is off.
    if (issued_backsigs.count(package.backsig) == 0) {
      return Body(LoginBodies::TicketExchangeAnswer(ServerTicketPackage::Seal(kReplyRefused, "", key), ""));
    }
  }
  TicketRequest ticket;
  if (!LoginBodies::ReadTicketRequest(package.payload, &ticket)) {
    // From here on failures travel as a ticket answer sealed under the agreed key, with SSO code 0
    // around it.
    const std::string frame = LoginBodies::TicketAnswer(kBadRequestCode, "bad ticket request", 0, "", "", "", 0);
    return Body(LoginBodies::TicketExchangeAnswer(ServerTicketPackage::Seal(0, frame, key), ""));
  }
  return AnswerTicketRequest(request, ticket, key);
}

SsoAnswer LoginService::State::AnswerTicketRequest(const SsoRequest& request, const TicketRequest& ticket,
                                                   const std::string& key) {
  // Every refusal made here leaves out the online answer, so the client sees the ticket code
  // alone.
  auto refuse = [&](uint32_t code, const std::string& message) {
    const std::string frame = LoginBodies::TicketAnswer(code, message, 0, "", "", "", 0);
    return Body(LoginBodies::TicketExchangeAnswer(ServerTicketPackage::Seal(0, frame, key), ""));
  };
  const std::shared_ptr<const TestUser> user = service->users().FindByUserId(ticket.user_id);
  // A user stored without a signature is refused even when the ticket's is empty too; the
  // comparison alone would let the two match. All four causes share one code.
  if (!user || user->user_sig.empty() || user->user_sig != ticket.user_sig || user->sdk_app_id != ticket.app_id) {
    return refuse(kUserSigMismatchCode, "usersig check failed");
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Comes after the signature check, so an expired user with a wrong signature gets the mismatch
    // code.
    if (expired_users.count(user->user_id) > 0) {
      // The same expiry can be reported at two levels: as an SSO code with no body, or as a ticket
      // code inside a sealed frame.
      if (expired_answer == ExpiredAnswer::kSsoCode) return SsoAnswer{kUserSigExpiredSsoCode, "usersig expired", {}};
      return refuse(kUserSigExpiredTicketCode, "usersig expired");
    }
  }
  OnlineRequest online;
  std::string online_answer;
  // An unreadable or offline request does not fail the ticket: the tickets and keys still go out
  // with code 0, and only the online answer carries the error.
  if (LoginBodies::ReadOnlineRequest(ticket.online_request, &online) && online.online) {
    online_answer = LoginBodies::WriteOnlineAnswer(GoOnline(*user, online, request));
  } else {
    OnlineAnswer bad;
    bad.result = kBadRequestCode;
    bad.message = "bad online request";
    online_answer = LoginBodies::WriteOnlineAnswer(bad);
  }
  const std::string frame = LoginBodies::TicketAnswer(0, "", user->tiny_id, user->a2, user->d2, user->d2_key,
                                                      LoginBodies::EncryptIndexOf(user->encrypt_type));
  // A fresh login ends the replacement of this device.
  {
    std::lock_guard<std::mutex> lock(mutex);
    // Nothing else clears this mark, so without this step OnOnline would keep answering the device
    // with kReplacedCode.
    replaced.erase({user->user_id, online.device_id});
  }
  return Body(LoginBodies::TicketExchangeAnswer(ServerTicketPackage::Seal(0, frame, key), online_answer));
}

OnlineAnswer LoginService::State::GoOnline(const TestUser& user, const OnlineRequest& online,
                                           const SsoRequest& request) {
  std::lock_guard<std::mutex> lock(mutex);
  // Must come first: a repeated login then leaves one session, and in single-device mode the
  // device does not find itself among the others and kick itself out.
  EndSessionLocked(user.user_id, online.device_id);
  if (single_device) {
    // Collected first because KickOutLocked erases from sessions, which would break a loop still
    // running over it.
    std::vector<std::string> others;
    for (const Session& s : sessions) {
      if (s.user_id == user.user_id) others.push_back(s.device_id);
    }
    for (const std::string& device : others) {
      // Makes OnOnline refuse the device until it logs in again with a ticket.
      replaced.insert({user.user_id, device});
      KickOutLocked(user.user_id, device, 1, 0);
    }
  }
  // The connection is stored with the session because a later kick-out is pushed to it.
  sessions.push_back(Session{user.user_id, online.device_id, request.connection_id, online.device_code});
  OnlineAnswer answer;
  answer.server_time = ServerTime();
  answer.has_server_time = !omit_server_time;
  // The client is told the address and port its connection was seen from.
  answer.client_ip = IPv4Text(request.peer_ipv4);
  answer.client_port = request.peer_port;
  answer.heartbeat_interval = heartbeat_interval;
  answer.custom_status = custom_status;
  return answer;
}

// The checks run in a fixed order: readable body, known user, offline, replaced. An unreadable
// body is therefore reported as such even when the D2 is unknown as well.
std::optional<SsoAnswer> LoginService::State::OnOnline(const SsoRequest& request) {
  const std::shared_ptr<const TestUser> user = service->users().FindByD2(request.d2);
  OnlineRequest online;
  OnlineAnswer answer;
  if (!LoginBodies::ReadOnlineRequest(request.body, &online)) {
    answer.result = kBadRequestCode;
    answer.message = "bad online request";
    return Body(LoginBodies::WriteOnlineAnswer(answer));
  }
  if (!user) {
    answer.result = kNoSessionCode;
    answer.message = "no session";
    return Body(LoginBodies::WriteOnlineAnswer(answer));
  }
  // Handled before the replaced check, so a replaced device can still go offline. The record is
  // added even if no session was there to end.
  if (!online.online) {
    std::lock_guard<std::mutex> lock(mutex);
    EndSessionLocked(user->user_id, online.device_id);
    offlines.push_back(OfflineRecord{user->user_id, online.device_id, online.kick_flag});
    return Body(LoginBodies::WriteOnlineAnswer(answer));
  }
  {
    // The scope closes before GoOnline is called, since GoOnline locks the same mutex.
    std::lock_guard<std::mutex> lock(mutex);
    if (replaced.count({user->user_id, online.device_id}) > 0) {
      answer.result = kReplacedCode;
      answer.message = "logged in on another device";
      return Body(LoginBodies::WriteOnlineAnswer(answer));
    }
  }
  return Body(LoginBodies::WriteOnlineAnswer(GoOnline(*user, online, request)));
}

std::optional<SsoAnswer> LoginService::State::OnHeartbeat(const SsoRequest& request) {
  const std::shared_ptr<const TestUser> user = service->users().FindByD2(request.d2);
  std::string device_id;
  uint32_t device_code = 0;
  std::lock_guard<std::mutex> lock(mutex);
  // Counted ahead of the checks, so unreadable heartbeats and those without a user are included.
  ++heartbeats;
  if (!LoginBodies::ReadHeartbeat(request.body, &device_id, &device_code)) {
    return Body(LoginBodies::HeartbeatAnswer(kBadRequestCode, "bad heartbeat", 0, "", 0));
  }
  if (!user) return Body(LoginBodies::HeartbeatAnswer(kNoSessionCode, "no session", 0, "", 0));
  // Success depends on the D2 alone; neither sessions nor replaced is looked at. The interval is
  // the current setting, so a change reaches the client with its next heartbeat.
  return Body(LoginBodies::HeartbeatAnswer(0, "", heartbeat_interval, IPv4Text(request.peer_ipv4),
                                           request.peer_port));
}

std::optional<SsoAnswer> LoginService::State::OnKickoutAck(const SsoRequest& request) {
  const std::shared_ptr<const TestUser> user = service->users().FindByD2(request.d2);
  KickoutAck ack;
  // With an unknown D2 the acknowledgement is still recorded, under an empty user ID. One that
  // does not read is dropped.
  if (user) ack.user_id = user->user_id;
  if (LoginBodies::ReadKickoutAck(request.body, &ack.value, &ack.field_2)) {
    std::lock_guard<std::mutex> lock(mutex);
    acks.push_back(std::move(ack));
  }
  // Never answered: an answer under the push's command would reach the
  // client as another kick-out.
  return std::nullopt;
}

uint32_t LoginService::State::KickOutLocked(const std::string& user_id, const std::string& device_id,
                                            uint32_t kick_type, uint32_t platform) {
  // Used up even when no session matches: after one such call returns 0, the next successful
  // kick-out has value 2.
  const uint32_t value = ++next_kick_value;
  bool any = false;
  for (auto it = sessions.begin(); it != sessions.end();) {
    if (it->user_id == user_id && (device_id.empty() || it->device_id == device_id)) {
      // Pushed before the erase, which destroys the connection ID. All sessions matched by one
      // call share one value, so kicking a user on two devices sends the same number twice.
      service->PushTo(it->connection_id, user_id, kKickoutCommand,
                      LoginBodies::KickoutPush(value, kick_type, platform));
      it = sessions.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  return any ? value : 0;
}

void LoginService::State::EndSessionLocked(const std::string& user_id, const std::string& device_id) {
  // The device must match exactly: an empty ID matches only a session stored with an empty ID, not
  // all devices as in KickOutLocked.
  std::erase_if(sessions, [&](const Session& s) { return s.user_id == user_id && s.device_id == device_id; });
}

// LoginService ------------------------------------------------------------------

LoginService::LoginService(TestService* service) : LoginService(service, std::string()) {}

// An empty key string selects the State constructor that sets up its keys without one.
LoginService::LoginService(TestService* service, const std::string& private_key_hex)
    : state_(private_key_hex.empty() ? std::make_shared<State>(service)
                                     : std::make_shared<State>(service, private_key_hex)),
      service_(service) {
  // The lambdas hold this copy instead of this, which keeps State alive for a handler still
  // running during destruction.
  std::shared_ptr<State> state = state_;
  service_->RegisterHandler(kTicketExchangeCommand,
                            [state](SsoRequest& request) { return state->OnTicketExchange(request); });
  service_->RegisterHandler(kOnlineCommand, [state](SsoRequest& request) { return state->OnOnline(request); });
  service_->RegisterHandler(kHeartbeatCommand, [state](SsoRequest& request) { return state->OnHeartbeat(request); });
  // Acknowledgements arrive under the same command the push was sent with.
  service_->RegisterHandler(kKickoutCommand, [state](SsoRequest& request) { return state->OnKickoutAck(request); });
}

// State keeps a plain pointer to the TestService, as this object does, so the service has to
// outlive both.
LoginService::~LoginService() {
  service_->UnregisterHandler(kTicketExchangeCommand);
  service_->UnregisterHandler(kOnlineCommand);
  service_->UnregisterHandler(kHeartbeatCommand);
  service_->UnregisterHandler(kKickoutCommand);
}

std::string LoginService::public_key_hex() const { return state_->keys.PublicKeyHex(); }

TestUser LoginService::AddUser(const std::string& user_id, const std::string& user_sig) {
  // Registered under the app ID of the service's own user; a ticket naming another app ID fails
  // the check in AnswerTicketRequest.
  return service_->users().Add(service_->user().sdk_app_id, user_id, user_sig);
}

// Takes effect at the user's next ticket exchange. Existing sessions, online requests and
// heartbeats are not affected.
void LoginService::SetUserSigExpired(const std::string& user_id, bool expired) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (expired) {
    state_->expired_users.insert(user_id);
  } else {
    state_->expired_users.erase(user_id);
  }
}

void LoginService::SetExpiredAnswer(ExpiredAnswer answer) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->expired_answer = answer;
}

// Turning it off leaves backsigs already issued valid.
void LoginService::SetRequireBacksig(bool on) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->require_backsig = on;
}

void LoginService::SetHeartbeatInterval(uint32_t seconds) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->heartbeat_interval = seconds;
}

void LoginService::SetCustomStatus(const std::string& status) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->custom_status = status;
}

// Shifts only the time reported in online answers, relative to the real clock.
void LoginService::SetServerTimeOffset(int64_t seconds) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->server_time_offset = seconds;
}

void LoginService::SetOmitServerTime(bool on) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->omit_server_time = on;
}

// Does not end sessions by itself; the other devices are kicked when the user next goes online.
void LoginService::SetSingleDevice(bool on) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->single_device = on;
}

uint32_t LoginService::KickOut(const std::string& user_id, const std::string& device_id, uint32_t kick_type,
                               uint32_t platform) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Unlike a single-device replacement this does not mark the device as replaced, so it may go
  // online again with its D2. The returned value can be compared with KickoutAck::value.
  return state_->KickOutLocked(user_id, device_id, kick_type, platform);
}

std::vector<LoginService::Session> LoginService::Sessions() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Returned as a copy, so a test can walk it while handlers go on changing the list.
  return state_->sessions;
}

bool LoginService::IsOnline(const std::string& user_id, const std::string& device_id) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  for (const Session& s : state_->sessions) {
    if (s.user_id == user_id && s.device_id == device_id) return true;
  }
  return false;
}

std::vector<LoginService::KickoutAck> LoginService::acks() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->acks;
}

std::vector<LoginService::OfflineRecord> LoginService::offlines() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->offlines;
}

size_t LoginService::ticket_exchanges() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->ticket_exchanges;
}

size_t LoginService::heartbeats() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->heartbeats;
}

}  // namespace nerova::testing
