/*
 * Starts and stops the engine for the app and carries the basic calls (login, short messages,
 * group membership) to it. GetInstance builds the single manager, which creates the observer and
 * the sub-managers; InitSDK then fills the configuration and starts the engine, and UnInitSDK
 * undoes this. Calls with a missing argument are refused on the spot, while the engine's answers
 * are posted to the app's callback. Short messages and group creation are passed to the message
 * and group managers and not sent from here. Listeners go to the shared observer, and network and
 * signaling changes come back in through the two observer interfaces.
 */
#include "api/cpp/manager/v2kev_manager_impl.h"

#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/engine_modules.h"
#include "core/engine/im_engine.h"
#include "platform/system/app_directories.h"
#include "platform/system/device_info.h"
#include "platform/system/load_sampler.h"
#include "platform/system/main_queue_poster.h"
#include "platform/system/uuid.h"

namespace {

// The file name that log lines and posted answers from this file carry.
constexpr char kManagerImplFile[] = "V2KEVManagerImpl.cpp";
// The C++ interface's number in the engine configuration.
constexpr int32_t kApiTypeCpp = 5;

// A short send's refused argument: logged, reported at once, no ID.
V2KEVString RejectSend(const char* function, const char* text, V2KEVSendCallback* callback) {
  // The line logged is this helper's own, so the function name is what tells the four sends apart.
  v2kev::LogError(kManagerImplFile, function, __LINE__, text);
  // Called directly, not posted: the app's OnError runs on the calling thread, before the send
  // returns its empty string. A null callback is allowed; the refusal is then only logged.
  if (callback != nullptr) callback->OnError(6017, text);
  return V2KEVString();
}

// A group operation without a group ID: logged, reported at once.
void RejectGroup(const char* function, int line, V2KEVCallback* callback) {
  // Here the caller passes its own line, so the log points at the method that refused.
  v2kev::LogError(kManagerImplFile, function, line, "groupID is empty");
  v2kev::RejectNow(callback, "groupID is empty");
}

// A message of one element (owned by the message from here on).
V2KEVMessage OneElementMessage(V2KEVElem* element) {
  V2KEVMessage message;
  message.elemList.PushBack(element);
  return message;
}

// Returns a raw new element. It must go straight into a message, as OneElementMessage does, since
// nothing else takes ownership of it.
V2KEVElem* TextElem(const V2KEVString& text) {
  auto* element = new V2KEVTextElem();
  // Rebuilding from the C string drops whatever follows an inner NUL: a text of a, b, NUL, c is
  // sent as ab.
  element->text = V2KEVString(text.CString());  // up to the first NUL
  return element;
}

// In contrast to TextElem, the data does not pass through a C string, so NUL bytes inside it are
// kept. Ownership is the same as there.
V2KEVElem* CustomElem(const V2KEVBuffer& data) {
  auto* element = new V2KEVCustomElem();
  element->data = data;
  return element;
}

}  // namespace

// A function-local static is initialized once, even if several threads call this first at the same
// time. The object is never deleted here, so it and its sub-managers stay valid until the process
// ends.
V2KEVManager* V2KEVManager::GetInstance() {
  static V2KEVManager* instance = [] {
    // The engine it drives gets the feature libraries' modules; the library
    // installed them when it was loaded, a static build does it here, before
    // anything here reaches the engine.
    v2kev::InstallEngineModules();
    return new V2KEVManagerImpl();
  }();
  return instance;
}

// The managers that report events share the one observer, so it must exist before them. Members
// are initialized in the order of their declaration in the class, not in the order of this list;
// moving observer_ below the managers there would hand them an empty pointer.
V2KEVManagerImpl::V2KEVManagerImpl()
    : observer_(std::make_shared<V2KEVEngineObserver>()),
      network_monitor_(std::make_unique<platform::PlatformNetworkMonitor>()),
      message_manager_(std::make_unique<V2KEVMessageManagerImpl>(observer_)),
      group_manager_(std::make_unique<V2KEVGroupManagerImpl>(observer_)),
      conversation_manager_(std::make_unique<V2KEVConversationManagerImpl>(observer_)),
      friendship_manager_(std::make_unique<V2KEVFriendshipManagerImpl>(observer_)),
      offline_push_manager_(std::make_unique<V2KEVOfflinePushManagerImpl>()),
      signaling_manager_(std::make_shared<V2KEVSignalingManagerImpl>(observer_)) {
  // Done in the body, when all members exist. The signaling manager now holds a plain pointer to
  // this object and uses it to call UpdateSignalingEnabled.
  signaling_manager_->SetSignalingPresenceObserver(this);
}

// The signaling manager is shared and may outlive this object, so the pointer set in the
// constructor is taken back before the members are destroyed.
V2KEVManagerImpl::~V2KEVManagerImpl() { signaling_manager_->SetSignalingPresenceObserver(nullptr); }

// Does not depend on InitSDK: the observer exists from construction, so listeners may be added
// before the SDK is started. UnInitSDK clears them, and the app has to add them again after that.
void V2KEVManagerImpl::AddSDKListener(V2KEVSDKListener* listener) { observer_->AddSDKListener(listener); }

void V2KEVManagerImpl::RemoveSDKListener(V2KEVSDKListener* listener) { observer_->RemoveSDKListener(listener); }

// Returns false only for a zero sdkAppID. The steps are ordered: the main queue and the observer
// are made ready, the configuration is filled in, and the engine is started with it last.
bool V2KEVManagerImpl::InitSDK(uint32_t sdkAppID, const V2KEVSDKConfig& config) {
  if (sdkAppID == 0) {
    v2kev::LogError(kManagerImplFile, "InitSDK", __LINE__, v2kev::FormatBoundedString("invalid sdkAppID:%u", sdkAppID));
    return false;
  }
  // A repeated call counts as success but changes nothing: the new sdkAppID and config are
  // ignored. To switch to another app ID, UnInitSDK must come first.
  if (initialized_) {
    im::IMEngine::GetInstance()->WriteLog(im::kLogLevelWarn, kManagerImplFile, "InitSDK", __LINE__, "already init");
    return true;
  }
  platform::MainQueuePoster* main_queue = platform::MainQueuePoster::GetInstance();
  // Answers are delivered through the main queue, so it must be running before the engine can give
  // any. It may already have been started, by an earlier InitSDK for instance, and is then left
  // alone.
  if (!main_queue->IsInited()) main_queue->Init();
  observer_->Init();

  sdk_config_.sdk_app_id = sdkAppID;
  sdk_config_.api_type = kApiTypeCpp;
  // An empty path means the platform's own directory; a path given by the app is used as it is.
  // The log path below follows the same rule.
  sdk_config_.sdk_init_path =
      config.initPath.Empty() ? platform::GetDataDirectory() : ConvertToStdString(config.initPath);
  sdk_config_.log_setting.enable_console_log = config.enableConsoleLog;
  sdk_config_.log_setting.log_level = ConvertToIMLogLevel(config.logLevel);
  sdk_config_.log_setting.log_file_path =
      config.logPath.Empty() ? platform::GetLogDirectory() : ConvertToStdString(config.logPath);
  // Without a listener in the config, the observer's current one is left in place and not
  // overwritten with null.
  if (config.logListener != nullptr) observer_->SetLogListener(config.logListener);
  sdk_config_.device_info.platform = static_cast<int32_t>(platform::GetPlatform());
  // Generated anew by each InitSDK that gets this far, so the value does not identify a device
  // from one start to the next.
  sdk_config_.device_info.device_id = platform::GenerateUUID();
  sdk_config_.device_info.device_type = platform::GetDeviceModelName();
  sdk_config_.device_info.device_code = platform::GetDeviceType();
  sdk_config_.device_info.system_version = platform::GetSystemVersion();
  // Read by the engine whenever it reports the app's load.
  sdk_config_.device_info.app_memory_usage = [] { return platform::GetAppMemoryUsageMB(); };
  // Like the two others, this is a function and not a number, so each reading is taken at the time
  // of the call. It captures nothing and does not depend on this object.
  sdk_config_.device_info.app_cpu_usage = [] { return platform::GetAppCPUUsage(); };
  sdk_config_.device_info.system_cpu_usage = [] { return platform::GetSystemCPUUsage(); };
  sdk_config_.sdk_instance_type = platform::GetDeviceType();
  // From here on, network changes arrive at OnNetworkChanged. The values read below are the state
  // the engine starts with.
  network_monitor_->SetNetworkObserver(this);
  sdk_config_.network_info.ip_type = network_monitor_->GetIPType();
  sdk_config_.network_info.network_type = network_monitor_->GetNetworkType();
  sdk_config_.network_info.network_id = network_monitor_->GetNetworkID();
  sdk_config_.network_info.network_status = network_monitor_->GetNetworkStatus();
  sdk_config_.network_info.initialize_cost_time = network_monitor_->GetInitializeCostTime();
  // The engine gets the configuration here, so a field set after this line would not be part of
  // this start.
  im::IMEngine::GetInstance()->Init(sdk_config_);
  initialized_ = true;
  return true;
}

// Does nothing unless InitSDK succeeded before, so a second call in a row is harmless. Afterwards
// InitSDK may be called again.
void V2KEVManagerImpl::UnInitSDK() {
  if (!initialized_) return;
  // Listeners and network observer are detached before the engine stops, so that its shutdown does
  // not bring the app late events through them.
  observer_->ClearListeners();
  network_monitor_->RemoveNetworkObserver();
  im::IMEngine::GetInstance()->Uninit();
  initialized_ = false;
  // InitSDK fills in single fields and never clears the rest. Without this reset, settings made
  // for the last run, such as those written through CallExperimentalAPI, would carry over into the
  // next one.
  sdk_config_ = im::SDKConfig();
  // Signaling stays off until a signaling listener is added again.
  user_preference_ = im::UserPreference();
}

V2KEVString V2KEVManagerImpl::GetVersion() {
  return ConvertToV2KEVString(im::IMEngine::GetInstance()->GetSDKVersion());
}

int64_t V2KEVManagerImpl::GetServerTime() { return im::IMEngine::GetInstance()->GetServerTime(); }

void V2KEVManagerImpl::Login(const V2KEVString& userID, const V2KEVString& userSig, V2KEVCallback* callback) {
  // The user ID is tested first, so if both are empty only that one is reported; a null result
  // means that both are present.
  const char* error = userID.Empty() ? "userID is empty" : userSig.Empty() ? "userSig is empty" : nullptr;
  if (error != nullptr) {
    v2kev::LogError(kManagerImplFile, "Login", __LINE__, error);
    if (callback != nullptr) callback->OnError(6017, error);
    return;
  }
  // The engine answers later, so the lambda keeps this captured reference by value and the
  // callback is reached only through it.
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->Login(
      ConvertToStdString(userID), ConvertToStdString(userSig), [ref](int code, const std::string& message) {
        if (code == 0) {
          v2kev::PostToCallback(kManagerImplFile, ref, [](V2KEVCallback* cb) { cb->OnSuccess(); });
        } else {
          // The message is a reference that belongs to the engine's call, while the posted lambda
          // runs later; the text is therefore copied into a string of its own first.
          V2KEVString text = ConvertToV2KEVString(message);
          v2kev::PostToCallback(kManagerImplFile, ref, [code, text](V2KEVCallback* cb) { cb->OnError(code, text); });
        }
      });
}

void V2KEVManagerImpl::Logout(V2KEVCallback* callback) {
  auto ref = v2kev::Capture(callback);
  // The app is told the user is out whatever the engine answers.
  im::IMEngine::GetInstance()->Logout([ref](int, const std::string&) {
    v2kev::PostToCallback(kManagerImplFile, ref, [](V2KEVCallback* cb) { cb->OnSuccess(); });
  });
}

V2KEVString V2KEVManagerImpl::GetLoginUser() {
  return ConvertToV2KEVString(im::IMEngine::GetInstance()->GetLoginUserID());
}

V2KEVLoginStatus V2KEVManagerImpl::GetLoginStatus() {
  return ConvertToV2KEVLoginStatus(im::IMEngine::GetInstance()->GetLoginStatus());
}

void V2KEVManagerImpl::AddSimpleMsgListener(V2KEVSimpleMsgListener* listener) {
  observer_->AddSimpleMsgListener(listener);
}

void V2KEVManagerImpl::RemoveSimpleMsgListener(V2KEVSimpleMsgListener* listener) {
  observer_->RemoveSimpleMsgListener(listener);
}

// Sends a text to one user and returns the string SendMessage gives, or an empty one if an
// argument is refused. The element is created only after both checks have passed, so a refusal
// leaves nothing to free.
V2KEVString V2KEVManagerImpl::SendC2CTextMessage(const V2KEVString& text, const V2KEVString& userID,
                                                 V2KEVSendCallback* callback) {
  if (text.Empty()) return RejectSend("SendC2CTextMessage", "text is empty", callback);
  if (userID.Empty()) return RejectSend("SendC2CTextMessage", "userID is empty", callback);
  V2KEVMessage message = OneElementMessage(TextElem(text));
  message.userID = userID;
  // The receiver is the user, and the group is left empty; the group sends do the reverse. The app
  // can't choose a priority here, so the default is used, with empty push info.
  return message_manager_->SendMessage(message, userID, V2KEVString(), V2KEV_PRIORITY_DEFAULT, false,
                                       V2KEVOfflinePushInfo(), callback);
}

V2KEVString V2KEVManagerImpl::SendC2CCustomMessage(const V2KEVBuffer& customData, const V2KEVString& userID,
                                                   V2KEVSendCallback* callback) {
  // A buffer counts as empty if either its size is zero or its pointer is null, so a nonzero size
  // without data is refused too.
  if (customData.Size() == 0 || customData.Data() == nullptr) {
    return RejectSend("SendC2CCustomMessage", "customData is empty", callback);
  }
  if (userID.Empty()) return RejectSend("SendC2CCustomMessage", "userID is empty", callback);
  V2KEVMessage message = OneElementMessage(CustomElem(customData));
  message.userID = userID;
  return message_manager_->SendMessage(message, userID, V2KEVString(), V2KEV_PRIORITY_DEFAULT, false,
                                       V2KEVOfflinePushInfo(), callback);
}

// The same path as SendC2CTextMessage, but the target is written to groupID, in the message and in
// the call, and the app's priority is passed on.
V2KEVString V2KEVManagerImpl::SendGroupTextMessage(const V2KEVString& text, const V2KEVString& groupID,
                                                   V2KEVMessagePriority priority, V2KEVSendCallback* callback) {
  if (text.Empty()) return RejectSend("SendGroupTextMessage", "text is empty", callback);
  if (groupID.Empty()) return RejectSend("SendGroupTextMessage", "groupID is empty", callback);
  V2KEVMessage message = OneElementMessage(TextElem(text));
  message.groupID = groupID;
  return message_manager_->SendMessage(message, V2KEVString(), groupID, priority, false, V2KEVOfflinePushInfo(),
                                       callback);
}

V2KEVString V2KEVManagerImpl::SendGroupCustomMessage(const V2KEVBuffer& customData, const V2KEVString& groupID,
                                                     V2KEVMessagePriority priority, V2KEVSendCallback* callback) {
  if (customData.Size() == 0 || customData.Data() == nullptr) {
    return RejectSend("SendGroupCustomMessage", "customData is empty", callback);
  }
  if (groupID.Empty()) return RejectSend("SendGroupCustomMessage", "groupID is empty", callback);
  V2KEVMessage message = OneElementMessage(CustomElem(customData));
  message.groupID = groupID;
  return message_manager_->SendMessage(message, V2KEVString(), groupID, priority, false, V2KEVOfflinePushInfo(),
                                       callback);
}

void V2KEVManagerImpl::AddGroupListener(V2KEVGroupListener* listener) { observer_->AddGroupListener(listener); }

void V2KEVManagerImpl::RemoveGroupListener(V2KEVGroupListener* listener) { observer_->RemoveGroupListener(listener); }

// Packs the three strings into a group info and lets the group manager do the work, with no
// initial members. Nothing is checked here, so an empty groupID is passed on as well.
void V2KEVManagerImpl::CreateGroup(const V2KEVString& groupType, const V2KEVString& groupID,
                                   const V2KEVString& groupName, V2KEVValueCallback<V2KEVString>* callback) {
  V2KEVGroupInfo info;
  info.groupType = groupType;
  info.groupID = groupID;
  info.groupName = groupName;
  group_manager_->CreateGroup(info, NQV2KEVCreateGroupMemberInfoVector(), callback);
}

// Needs its own lambda because the engine's join answer has three arguments; QuitGroup and
// DismissGroup get a plain answer and can use PlainAnswer.
void V2KEVManagerImpl::JoinGroup(const V2KEVString& groupID, const V2KEVString& message, V2KEVCallback* callback) {
  if (groupID.Empty()) return RejectGroup("JoinGroup", __LINE__, callback);
  auto ref = v2kev::Capture(callback);
  // The engine's trailing flag has no place in the interface.
  im::IMEngine::GetInstance()->JoinGroup(ConvertToStdString(groupID), ConvertToStdString(message),
                                         [ref](int32_t code, const std::string& text, bool /*flag*/) {
                                           // PostError returns nothing; returning its call only
                                           // ends the lambda, so that an error is never followed
                                           // by a success.
                                           if (code != 0) return v2kev::PostError(kManagerImplFile, ref, code, text);
                                           v2kev::PostSuccess(kManagerImplFile, ref);
                                         });
}

void V2KEVManagerImpl::QuitGroup(const V2KEVString& groupID, V2KEVCallback* callback) {
  if (groupID.Empty()) return RejectGroup("QuitGroup", __LINE__, callback);
  im::IMEngine::GetInstance()->QuitGroup(ConvertToStdString(groupID), v2kev::PlainAnswer(kManagerImplFile, callback));
}

// The interface's dismiss is the engine's DeleteGroup.
void V2KEVManagerImpl::DismissGroup(const V2KEVString& groupID, V2KEVCallback* callback) {
  if (groupID.Empty()) return RejectGroup("DismissGroup", __LINE__, callback);
  im::IMEngine::GetInstance()->DeleteGroup(ConvertToStdString(groupID), v2kev::PlainAnswer(kManagerImplFile, callback));
}

// This and the getters below lend out plain pointers. The manager keeps ownership, so callers must
// not delete them; they stay valid as long as the manager exists.
V2KEVMessageManager* V2KEVManagerImpl::GetMessageManager() { return message_manager_.get(); }

V2KEVGroupManager* V2KEVManagerImpl::GetGroupManager() { return group_manager_.get(); }

V2KEVConversationManager* V2KEVManagerImpl::GetConversationManager() { return conversation_manager_.get(); }

V2KEVFriendshipManager* V2KEVManagerImpl::GetFriendshipManager() { return friendship_manager_.get(); }

V2KEVOfflinePushManager* V2KEVManagerImpl::GetOfflinePushManager() { return offline_push_manager_.get(); }

V2KEVSignalingManager* V2KEVManagerImpl::GetSignalingManager() { return signaling_manager_.get(); }

// Changes one field in the kept preference and sends the whole record, so the other preferences go
// out with their current values. The call comes from the signaling manager, which was given this
// object in the constructor.
void V2KEVManagerImpl::UpdateSignalingEnabled(bool enabled) {
  user_preference_.enable_signaling = enabled;
  im::IMEngine::GetInstance()->SetUserPreference(user_preference_);
}

// Reached only while the monitor has this object as its observer, which is from InitSDK to
// UnInitSDK.
void V2KEVManagerImpl::OnNetworkChanged(const im::NetworkInfo& info) {
  im::IMEngine::GetInstance()->NotifySystemNetworkChange(info);
}
