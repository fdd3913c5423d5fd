// IMEngineImpl: the login, settings and notice operations.
#include <limits>
#include <utility>

#include "core/engine/core/answer_once.h"
#include "core/engine/core/im_engine_impl.h"
#include "core/engine/module/login_module.h"
#include "core/engine/module/offline_push_module.h"
#include "core/engine/observer/im_observer_proxy.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/network/connection/long_connection.h"
#include "core/network/proxy/proxy_config.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "core/storage/config/user_config.h"
#include "core/storage/database/database.h"
#include "platform/base/time_delta.h"

namespace {

// The level given to DataReport both for the network change line and for the UI component events.
constexpr uint32_t kImEngineImplOperationsReportLevel = 4;
constexpr uint32_t kUIComponentEventType = 16;

// The module-side callback of an app callback: answers it exactly once, also
// when the module drops the request.
ResultCallback WrapResult(im::IMCallback callback) {
  // The AnswerOnce is owned by the bound callback. If the module destroys that callback without
  // running it, the AnswerOnce goes with it and can still answer the app.
  return base::BindOnce([](AnswerOnce<> answer, int32_t code, const std::string& message) { answer.Run(code, message); },
                        AnswerOnce<>(std::move(callback)));
}

// Answers on the current thread and accepts an empty callback. It returns void, so a void method
// can refuse and leave in one statement, before the callback has been moved anywhere.
void AnswerNow(const im::IMCallback& callback, int32_t code, const char* message) {
  if (callback) callback(code, message);
}

}  // namespace

// Queues a login whose result comes to OnLoginCallback. The retried flag marks the repeat that
// OnLoginCallback posts itself, and has to survive the thread hop so that a repeat is not taken
// for a first attempt.
void IMEngineImpl::Login(const std::string& user_id, const std::string& user_sig, im::IMCallback callback,
                         bool retried) {
  if (!OnLogicThread()) {
    PostToLogicThread("Login", &IMEngineImpl::Login, user_id, user_sig, std::move(callback), retried);
    return;
  }
  if (!CheckInited("Login")) return AnswerNow(callback, kNotInitializedCode, "not initialized");
  // The user ID and signature are bound as well as the callback, since OnLoginCallback needs them
  // to repeat the login.
  login_->AddLoginRequest(user_id, user_sig,
                          base::BindOnce(&IMEngineImpl::OnLoginCallback, weak_this_, user_id, user_sig,
                                         AnswerOnce<>(std::move(callback)), retried));
}

// Settles one login attempt: repeat it once, or bring the ticket in line with the outcome and
// answer the app.
void IMEngineImpl::OnLoginCallback(const std::string& user_id, const std::string& user_sig, AnswerOnce<> callback,
                                   bool retried, int32_t code, const std::string& message) {
  // Being kicked by another login is retried once. The first such code, with retried false, posts
  // a repeat and the app hears nothing yet; if the repeat ends with the same code, retried is true
  // and the code goes through to the app.
  if (code == kKickedByOtherCode && !retried) {
    NEROVA_LOG(kLogWarn, "error_code:%d|error_message:%s", code, message.c_str());
    // Posted, not called directly, so that this callback returns to the login module before a new
    // request is added. Release takes the app's callback out of this attempt, leaving the repeat
    // to answer it.
    logic_runner_->PostTask(base::Location::FromName("OnLoginCallback"),
                            base::BindOnce(&IMEngineImpl::Login, weak_this_, user_id, user_sig, callback.Release(),
                                           true));
    return;
  }
  if (code == 0) {
    UpdateCurrentLoginTicket(true);
  } else if (login_->GetLoginStatus() != LoginModule::kStatusLogined) {
    // A failed login ends the engine's ticket, unless it was a queued
    // request dropped while the user's session goes on.
    UpdateCurrentLoginTicket(false);
  }
  // Runs after the ticket is updated, so an app that calls SendMessage or GetLoginUserID from its
  // login callback meets the new state.
  callback.Run(code, message);
}

// Only queues the request; the app is answered when the login module finishes or drops it.
void IMEngineImpl::Logout(im::IMCallback callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("Logout", &IMEngineImpl::Logout, std::move(callback));
    return;
  }
  if (!CheckInited("Logout")) return AnswerNow(callback, kNotInitializedCode, "not initialized");
  login_->AddLogoutRequest(WrapResult(std::move(callback)));
}

// Can be called from other threads, as InsertLocalMessage does, because it copies the ID under the
// lock. An empty string means there is no ticket. Do not call it with ticket_mutex_ held: a
// std::mutex cannot be locked twice by one thread.
std::string IMEngineImpl::GetLoginUserID() {
  std::lock_guard<std::mutex> lock(ticket_mutex_);
  return current_login_ticket_ ? current_login_ticket_->user_id : std::string();
}

uint32_t IMEngineImpl::GetLoginStatus() { return login_->GetLoginStatus(); }

// There is no initialised check, here or in SetCustomServerInfo, so a value that comes before
// initialisation is still written to the configuration. Both write on the logic thread, where the
// configuration is otherwise written.
void IMEngineImpl::SetUserPreference(const im::UserPreference& preference) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetUserPreference", &IMEngineImpl::SetUserPreference, preference);
    return;
  }
  NEROVA_LOG(kLogInfo, "disable_storage:%d|enable_signaling:%d", preference.disable_storage ? 1 : 0,
             preference.enable_signaling ? 1 : 0);
  UserConfig::GetInstance()->SetUserPreference(preference);
}

void IMEngineImpl::SetCustomServerInfo(const im::ServerInfoSetting& setting) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetCustomServerInfo", &IMEngineImpl::SetCustomServerInfo, setting);
    return;
  }
  NEROVA_LOG(kLogInfo, "%s", setting.ToString().c_str());
  SystemConfig::GetInstance()->SetCustomServerInfo(setting);
}

// Like the seven observer setters below, it registers on the logic thread without an initialised
// check. The observer is passed as a weak_ptr, which does not keep it alive: the app has to hold
// its own shared_ptr for as long as it wants notices.
void IMEngineImpl::SetLogObserver(std::weak_ptr<im::IMLogObserver> observer) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetLogObserver", &IMEngineImpl::SetLogObserver, std::move(observer));
    return;
  }
  observer_proxy_->AddLogObserver(std::move(observer));
}

void IMEngineImpl::SetConnectionObserver(std::weak_ptr<im::IMConnectionObserver> observer) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetConnectionObserver", &IMEngineImpl::SetConnectionObserver, std::move(observer));
    return;
  }
  observer_proxy_->AddConnectionObserver(std::move(observer));
}

void IMEngineImpl::SetUserStatusObserver(std::weak_ptr<im::IMUserStatusObserver> observer) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetUserStatusObserver", &IMEngineImpl::SetUserStatusObserver, std::move(observer));
    return;
  }
  observer_proxy_->AddUserStatusObserver(std::move(observer));
}

void IMEngineImpl::SetRelationshipObserver(std::weak_ptr<im::IMRelationshipObserver> observer) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetRelationshipObserver", &IMEngineImpl::SetRelationshipObserver, std::move(observer));
    return;
  }
  observer_proxy_->AddRelationshipObserver(std::move(observer));
}

void IMEngineImpl::SetGroupObserver(std::weak_ptr<im::IMGroupObserver> observer) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetGroupObserver", &IMEngineImpl::SetGroupObserver, std::move(observer));
    return;
  }
  observer_proxy_->AddGroupObserver(std::move(observer));
}

void IMEngineImpl::SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetConversationObserver", &IMEngineImpl::SetConversationObserver, std::move(observer));
    return;
  }
  observer_proxy_->AddConversationObserver(std::move(observer));
}

void IMEngineImpl::SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetMessageObserver", &IMEngineImpl::SetMessageObserver, std::move(observer));
    return;
  }
  observer_proxy_->AddMessageObserver(std::move(observer));
}

void IMEngineImpl::SetSignalingObserver(std::weak_ptr<im::IMSignalingObserver> observer) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetSignalingObserver", &IMEngineImpl::SetSignalingObserver, std::move(observer));
    return;
  }
  observer_proxy_->AddSignalingObserver(std::move(observer));
}

// A change is logged and reported even before initialisation; only the steps that act on it wait
// for an initialised engine.
void IMEngineImpl::NotifySystemNetworkChange(const im::NetworkInfo& info) {
  if (!OnLogicThread()) {
    PostToLogicThread("NotifySystemNetworkChange", &IMEngineImpl::NotifySystemNetworkChange, info);
    return;
  }
  // Read once, so that the state written in the log line is the one the return below acts on.
  const bool inited = inited_.load();
  const std::string line =
      FormatString("Network changed|sdk_inited:%s|%s", inited ? "true" : "false", info.ToString().c_str());
  NEROVA_LOG(kLogInfo, "%s", line.c_str());
  DataReport::GetInstance()->ReportLogEvent(kImEngineImplOperationsReportLevel, line);
  if (!inited) return;
  // The new network is stored and the old PAC answers are dropped before the connection is told,
  // so that whatever it does in response works from current values.
  SystemConfig::GetInstance()->SetNetworkInfo(info);
  // PAC answers may differ on the new network.
  ProxyConfig::GetInstance()->ClearPacCache();
  LongConnection::GetInstance()->NotifyNetworkChange(static_cast<uint32_t>(info.network_status));
}

void IMEngineImpl::NotifyProxyInfoChange(const im::ProxyInfo& info) {
  if (!OnLogicThread()) {
    PostToLogicThread("NotifyProxyInfoChange", &IMEngineImpl::NotifyProxyInfoChange, info);
    return;
  }
  // Unlike a network change, a proxy change before initialisation leaves no log line.
  if (!inited_.load()) return;
  NEROVA_LOG(kLogInfo, "%s", info.ToString().c_str());
  ProxyConfig* proxy_config = ProxyConfig::GetInstance();
  // Compares with the settings in force. Sending the same proxy twice ends here the second time,
  // so the connection is not disturbed for nothing.
  if (proxy_config->GetProxyInfo(std::string(), true) == info) {
    NEROVA_LOG(kLogWarn, "the same proxy information is set");
    return;
  }
  // Stored before the connection is notified; in the other order it could still read the old
  // proxy.
  proxy_config->UpdateProxyInfo(info);
  LongConnection::GetInstance()->NotifyProxyInfoChange();
}

// Runs on the calling thread, with no hop and no initialised check. The caller's own file,
// function and line are passed on, so the entry points at the code that logged and not at this
// method.
void IMEngineImpl::WriteLog(im::LogLevel level, const std::string& file, const std::string& function, int line,
                            const std::string& message) {
  Logger::Log(static_cast<int>(level), file, function, line, message);
}

std::string IMEngineImpl::GetSDKVersion() { return GetSDKVersionString(); }

// Whole seconds, from the same clock that stamps client_time on outgoing messages.
int64_t IMEngineImpl::GetServerTime() { return static_cast<int64_t>(GetServerTimeSeconds()); }

// Opens a user's database without a login. The login state decides whether that is allowed; the
// result of the opening comes through the callback.
void IMEngineImpl::InitLocalStorage(const std::string& user_id, im::IMCallback callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("InitLocalStorage", &IMEngineImpl::InitLocalStorage, user_id, std::move(callback));
    return;
  }
  if (!CheckInited("InitLocalStorage")) return AnswerNow(callback, kNotInitializedCode, "not initialized");
  // The open files belong to the session of the user who is logged in (or
  // logging in or out): opening another user's would end that session's
  // database under its running modules, and their later writes would land
  // in the other user's files. The logged-in user's own are open already.
  const uint32_t status = login_->GetLoginStatus();
  // Both conditions are needed. With "alice" logged in, a call for "alice" passes and one for
  // "bob" does not. While "alice" is still logging in, even her own ID is refused, because the
  // status is not yet kStatusLogined.
  const bool own_storage = status == LoginModule::kStatusLogined && login_->GetLoginUserID() == user_id;
  // With nobody logged in, this test lets every user ID through; checking the ID itself is left to
  // the database.
  if (status != LoginModule::kStatusUnLogined && !own_storage) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s|user_id:%s|login status:%u", kLocalStorageInUseCode,
               kLocalStorageInUseMessage, user_id.c_str(), status);
    return AnswerNow(callback, kLocalStorageInUseCode, kLocalStorageInUseMessage);
  }
  NEROVA_LOG(kLogInfo, "user_id:%s", user_id.c_str());
  SystemConfig* config = SystemConfig::GetInstance();
  // The database refuses, with 6017, a user ID that would leave its folder.
  Database::GetInstance()->Init(config->GetSDKInitPath(), config->GetSDKAppID(), user_id,
                                WrapResult(std::move(callback)));
}

void IMEngineImpl::GetServerConfigUInt64(const std::string& key, im::IMValueCallback<uint64_t> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetServerConfigUInt64", &IMEngineImpl::GetServerConfigUInt64, key, std::move(callback));
    return;
  }
  if (!CheckInited("GetServerConfigUInt64")) {
    // The 0 only fills the value argument. The app has to look at the code first, since a key's
    // real value may also be 0.
    if (callback) callback(kNotInitializedCode, "not initialized", 0);
    return;
  }
  if (callback) callback(0, "succ", SystemConfig::GetInstance()->GetServerConfigUInt64(key));
}

// Reports each UI component the first time it is seen and remembers it in reported_ui_components_,
// so apps may send their whole usage map again and again.
void IMEngineImpl::ReportDoruComponentUsage(const std::map<im::DoruComponentType, im::DoruStyleType>& usage) {
  if (!OnLogicThread()) {
    PostToLogicThread("ReportDoruComponentUsage", &IMEngineImpl::ReportDoruComponentUsage, usage);
    return;
  }
  // Checked before the loop: a call that comes too early must not mark components as reported when
  // no event was sent.
  if (!CheckInited("ReportDoruComponentUsage")) return;
  const uint32_t ui_platform = SystemConfig::GetInstance()->GetUIPlatformNumber();
  for (const auto& [component, style] : usage) {
    // The insert tests and marks in one step. Only the component counts: if it comes back later
    // with another style, nothing new is reported.
    if (!reported_ui_components_.insert(component).second) continue;
    // The style goes through a signed 64-bit value to fit the unsigned parameter: 2 stays 2, while
    // a negative one such as -1 would arrive as 18446744073709551615.
    DataReport::GetInstance()->ReportIMEvent(kUIComponentEventType, static_cast<int32_t>(component), "", "",
                                             static_cast<uint64_t>(static_cast<int64_t>(style)), "", ui_platform,
                                             kImEngineImplOperationsReportLevel);
  }
}

// Runs the callback on the logic thread after the delay. It needs neither initialisation nor
// login, and the task holds only the callback, not the engine, so it does not depend on the
// engine's state when it fires.
void IMEngineImpl::PostDelayedTask(uint64_t delay_ms, im::IMCallback callback) {
  // The longest delay that still fits a signed 64-bit number once turned into microseconds:
  // 9223372036854775 ms. One more, times 1000, would overflow.
  constexpr uint64_t kMaxMs = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 1000);
  // A delay of 5000 is converted as it is; anything above the limit becomes the longest TimeDelta.
  // The comparison comes before the cast, so a huge unsigned value cannot turn into a negative
  // delay.
  const base::TimeDelta delay =
      delay_ms > kMaxMs ? base::TimeDelta::Max() : base::TimeDelta::FromMilliseconds(static_cast<int64_t>(delay_ms));
  logic_runner_->PostDelayedTask(
      base::Location::FromName("PostDelayedTask"),
      base::BindOnce([](im::IMCallback callback) { AnswerNow(callback, 0, "succ"); }, std::move(callback)), delay);
}

// As in the other push operations, the order of the checks decides the answer: before
// initialisation the app gets kNotInitializedCode, and kNotLoginCode only once the engine is
// initialised.
void IMEngineImpl::SetOfflinePushToken(const im::OfflinePushToken& token, im::IMCallback callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetOfflinePushToken", &IMEngineImpl::SetOfflinePushToken, token, std::move(callback));
    return;
  }
  if (!CheckInited("SetOfflinePushToken")) return AnswerNow(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetOfflinePushToken")) return AnswerNow(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "%s", token.ToString().c_str());
  // From here the module owns the answer; the callback has been moved and must not be used again
  // in this method.
  offline_push_->SetToken(token, WrapResult(std::move(callback)));
}

void IMEngineImpl::SetOfflinePushConfig(const im::OfflinePushConfig& config, im::IMCallback callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetOfflinePushConfig", &IMEngineImpl::SetOfflinePushConfig, config, std::move(callback));
    return;
  }
  if (!CheckInited("SetOfflinePushConfig")) return AnswerNow(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetOfflinePushConfig")) return AnswerNow(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "%s", config.ToString().c_str());
  offline_push_->SetConfig(config, WrapResult(std::move(callback)));
}

void IMEngineImpl::GetOfflinePushConfig(im::IMValueCallback<im::OfflinePushConfig> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetOfflinePushConfig", &IMEngineImpl::GetOfflinePushConfig, std::move(callback));
    return;
  }
  if (!CheckInited("GetOfflinePushConfig")) {
    // A refusal still has to fill the value argument, so it carries a default configuration. The
    // code tells it apart from one that was really fetched.
    if (callback) callback(kNotInitializedCode, "not initialized", im::OfflinePushConfig());
    return;
  }
  if (!CheckLogin("GetOfflinePushConfig")) {
    if (callback) callback(kNotLoginCode, "not login", im::OfflinePushConfig());
    return;
  }
  // WrapResult carries only a code and a text, so this answer is wrapped by hand to bring the
  // configuration along. It keeps the same promise of a single answer.
  offline_push_->GetConfig(base::BindOnce(
      [](AnswerOnce<im::OfflinePushConfig> answer, int32_t code, const std::string& message,
         const im::OfflinePushConfig& config) { answer.Run(code, message, config); },
      AnswerOnce<im::OfflinePushConfig>(std::move(callback))));
}

// Tells the push module that the app has left the foreground. It needs a login, so an app that
// goes to the background while logged out gets kNotLoginCode and the module is not told.
void IMEngineImpl::DoEnterBackground(const im::EnterBackgroundParam& param, im::IMCallback callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("DoEnterBackground", &IMEngineImpl::DoEnterBackground, param, std::move(callback));
    return;
  }
  if (!CheckInited("DoEnterBackground")) return AnswerNow(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DoEnterBackground")) return AnswerNow(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "App enter background, %s", param.ToString().c_str());
  offline_push_->EnterBackground(param, WrapResult(std::move(callback)));
}

// The counterpart of DoEnterBackground, with the same checks in the same order.
void IMEngineImpl::DoEnterForeground(const im::EnterForegroundParam& param, im::IMCallback callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("DoEnterForeground", &IMEngineImpl::DoEnterForeground, param, std::move(callback));
    return;
  }
  if (!CheckInited("DoEnterForeground")) return AnswerNow(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DoEnterForeground")) return AnswerNow(callback, kNotLoginCode, "not login");
  // Only the device brand is logged here, whereas entering the background logs the whole
  // parameter.
  NEROVA_LOG(kLogInfo, "App enter foreground, device_brand:%u", static_cast<unsigned>(param.device_brand));
  offline_push_->EnterForeground(param, WrapResult(std::move(callback)));
}
