/*
 * Puts a thin shell around an IMEngineImpl: the constructor creates it, the destructor deletes it,
 * and the methods between hand their calls to it. Arguments taken by const reference go on as
 * references, while callbacks, observers and messages taken by value are moved, so the shell keeps
 * none of them. It holds no state beyond that pointer and does no checking, locking or thread
 * switching itself; what a method answers is decided in IMEngineImpl. Login is the one call here
 * that gains an argument on the way.
 */
#include "core/engine/im_engine.h"

#include <utility>

#include "core/engine/core/im_engine_impl.h"

namespace im {

// The static local is built by the first call, and C++ makes concurrent first callers wait until
// it is ready, so no lock is needed here. Code reached from the IMEngineImpl constructor must not
// call GetInstance, because re-entering the initialisation of the same static is undefined
// behaviour.
IMEngine* IMEngine::GetInstance() {
  // Never destroyed: modules and threads may still run at process exit.
  static IMEngine* const instance = new IMEngine();
  return instance;
}

// Builds the implementation at once rather than in Init, so impl_ points to an object before the
// first call arrives and the methods below use it without a null check.
IMEngine::IMEngine() : impl_(new IMEngineImpl()) {}
// Defined here because delete needs the complete IMEngineImpl, which the header merely declares.
// The object from GetInstance is not deleted, so this runs for instances made directly.
IMEngine::~IMEngine() { delete impl_; }

void IMEngine::ReleaseInstance() { impl_->ReleaseInstance(); }
void IMEngine::Init(const SDKConfig& config) { impl_->Init(config); }
void IMEngine::Uninit() { impl_->Uninit(); }
void IMEngine::SetUserPreference(const UserPreference& preference) { impl_->SetUserPreference(preference); }
void IMEngine::SetCustomServerInfo(const ServerInfoSetting& setting) { impl_->SetCustomServerInfo(setting); }
void IMEngine::SetLogObserver(std::weak_ptr<IMLogObserver> observer) { impl_->SetLogObserver(std::move(observer)); }
void IMEngine::SetConnectionObserver(std::weak_ptr<IMConnectionObserver> observer) {
  impl_->SetConnectionObserver(std::move(observer));
}
void IMEngine::SetUserStatusObserver(std::weak_ptr<IMUserStatusObserver> observer) {
  impl_->SetUserStatusObserver(std::move(observer));
}
void IMEngine::SetRelationshipObserver(std::weak_ptr<IMRelationshipObserver> observer) {
  impl_->SetRelationshipObserver(std::move(observer));
}
void IMEngine::SetGroupObserver(std::weak_ptr<IMGroupObserver> observer) {
  impl_->SetGroupObserver(std::move(observer));
}
void IMEngine::SetConversationObserver(std::weak_ptr<IMConversationObserver> observer) {
  impl_->SetConversationObserver(std::move(observer));
}
void IMEngine::SetMessageObserver(std::weak_ptr<IMMessageObserver> observer) {
  impl_->SetMessageObserver(std::move(observer));
}
void IMEngine::SetSignalingObserver(std::weak_ptr<IMSignalingObserver> observer) {
  impl_->SetSignalingObserver(std::move(observer));
}
void IMEngine::NotifySystemNetworkChange(const NetworkInfo& info) { impl_->NotifySystemNetworkChange(info); }
void IMEngine::NotifyProxyInfoChange(const ProxyInfo& info) { impl_->NotifyProxyInfoChange(info); }
void IMEngine::WriteLog(LogLevel level, const std::string& file, const std::string& function, int line,
                        const std::string& message) {
  impl_->WriteLog(level, file, function, line, message);
}
std::string IMEngine::GetSDKVersion() { return impl_->GetSDKVersion(); }
int64_t IMEngine::GetServerTime() { return impl_->GetServerTime(); }
void IMEngine::InitLocalStorage(const std::string& user_id, IMCallback callback) {
  impl_->InitLocalStorage(user_id, std::move(callback));
}
void IMEngine::GetServerConfigUInt64(const std::string& key, IMValueCallback<uint64_t> callback) {
  impl_->GetServerConfigUInt64(key, std::move(callback));
}
void IMEngine::ReportDoruComponentUsage(const std::map<DoruComponentType, DoruStyleType>& usage) {
  impl_->ReportDoruComponentUsage(usage);
}
void IMEngine::PostDelayedTask(uint64_t delay_ms, IMCallback callback) {
  impl_->PostDelayedTask(delay_ms, std::move(callback));
}
void IMEngine::Login(const std::string& user_id, const std::string& user_sig, IMCallback callback) {
  // The trailing false is fixed here and is not offered to callers of IMEngine.
  impl_->Login(user_id, user_sig, std::move(callback), false);
}
void IMEngine::Logout(IMCallback callback) { impl_->Logout(std::move(callback)); }
std::string IMEngine::GetLoginUserID() { return impl_->GetLoginUserID(); }
uint32_t IMEngine::GetLoginStatus() { return impl_->GetLoginStatus(); }
void IMEngine::SetOfflinePushToken(const OfflinePushToken& token, IMCallback callback) {
  impl_->SetOfflinePushToken(token, std::move(callback));
}
void IMEngine::SetOfflinePushConfig(const OfflinePushConfig& config, IMCallback callback) {
  impl_->SetOfflinePushConfig(config, std::move(callback));
}
void IMEngine::GetOfflinePushConfig(IMValueCallback<OfflinePushConfig> callback) {
  impl_->GetOfflinePushConfig(std::move(callback));
}
void IMEngine::DoEnterBackground(const EnterBackgroundParam& param, IMCallback callback) {
  impl_->DoEnterBackground(param, std::move(callback));
}
void IMEngine::DoEnterForeground(const EnterForegroundParam& param, IMCallback callback) {
  impl_->DoEnterForeground(param, std::move(callback));
}

MessageResult IMEngine::SendMessage(std::unique_ptr<Message> message, IMProgressCallback progress,
                                    IMMessageCallback callback) {
  // The moves empty |message| and both callbacks, so nothing may read them after this call; the
  // caller gets the key from the result instead.
  return impl_->SendMessage(std::move(message), std::move(progress), std::move(callback));
}

void IMEngine::CancelSendingMessage(const std::string& message_id, IMMessageCallback callback) {
  impl_->CancelSendingMessage(message_id, std::move(callback));
}

MessageResult IMEngine::InsertLocalMessage(std::unique_ptr<Message> message, IMMessageCallback callback) {
  return impl_->InsertLocalMessage(std::move(message), std::move(callback));
}

}  // namespace im
