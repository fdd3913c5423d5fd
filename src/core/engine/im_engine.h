// im::IMEngine: the one entry into the core. The interface layers reach every
// feature through it and nothing else. Each method passes its arguments on
// unchanged to the engine (IMEngineImpl) and returns what it returns.
//
// Threads: callable from any thread. Operations that answer through a
// callback run on the engine's logic thread ("im_logic_thread") and answer
// there, exactly once; an empty callback is never called. GetLoginUserID,
// GetLoginStatus, GetSDKVersion, GetServerTime, WriteLog and ReleaseInstance
// answer at once on the calling thread. Observers are held as weak
// references: one that is destroyed is simply no longer called.
//
// Common codes: 6013 "not initialized", 6014 "not login", 6017 an invalid
// argument.
//
// GetInstance's facade is created on first use and never destroyed.
#ifndef NEROVA_CORE_ENGINE_IM_ENGINE_H_
#define NEROVA_CORE_ENGINE_IM_ENGINE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/engine/im_engine_callbacks.h"
#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_signaling_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/log/im_log_observer.h"
#include "core/model/enums/doru_types.h"
#include "core/model/enums/log_level.h"
#include "core/model/offline_push/enter_background_param.h"
#include "core/model/offline_push/enter_foreground_param.h"
#include "core/model/offline_push/offline_push_config.h"
#include "core/model/offline_push/offline_push_token.h"
#include "core/model/server/server_info_setting.h"
#include "core/model/settings/network_info.h"
#include "core/model/settings/proxy_info.h"
#include "core/model/settings/sdk_config.h"
#include "core/model/user/user_preference.h"

class IMEngineImpl;

namespace im {

class IMEngine {
 public:
  // Login status numbers of GetLoginStatus.
  static constexpr uint32_t kLoginStatusLogined = 1;
  static constexpr uint32_t kLoginStatusLogining = 2;
  static constexpr uint32_t kLoginStatusUnLogined = 3;
  static constexpr uint32_t kLoginStatusLogouting = 4;

  static IMEngine* GetInstance();

  IMEngine();
  IMEngine(const IMEngine&) = delete;
  IMEngine& operator=(const IMEngine&) = delete;
  ~IMEngine();

  // Logs "NOT REACHED": the engine cannot be released.
  void ReleaseInstance();

  // ---- Engine ----
  // Starts the initialisation on the logic thread; a second Init while
  // initialised is ignored. Operations posted afterwards find it done.
  void Init(const SDKConfig& config);
  // Always posted; brings the engine back to its state before Init.
  void Uninit();
  // Work before Init and stay in effect through it.
  void SetUserPreference(const UserPreference& preference);
  void SetCustomServerInfo(const ServerInfoSetting& setting);
  void SetLogObserver(std::weak_ptr<IMLogObserver> observer);
  void SetConnectionObserver(std::weak_ptr<IMConnectionObserver> observer);
  void SetUserStatusObserver(std::weak_ptr<IMUserStatusObserver> observer);
  void SetRelationshipObserver(std::weak_ptr<IMRelationshipObserver> observer);
  void SetGroupObserver(std::weak_ptr<IMGroupObserver> observer);
  void SetConversationObserver(std::weak_ptr<IMConversationObserver> observer);
  void SetMessageObserver(std::weak_ptr<IMMessageObserver> observer);
  void SetSignalingObserver(std::weak_ptr<IMSignalingObserver> observer);
  // The platform's network facts changed (logged always, applied after Init).
  void NotifySystemNetworkChange(const NetworkInfo& info);
  // The app's proxy changed (applied after Init, when it differs).
  void NotifyProxyInfoChange(const ProxyInfo& info);
  void WriteLog(LogLevel level, const std::string& file, const std::string& function, int line,
                const std::string& message);
  std::string GetSDKVersion();
  // Seconds of the server's clock.
  int64_t GetServerTime();
  // Opens |user_id|'s databases without a login.
  void InitLocalStorage(const std::string& user_id, IMCallback callback);
  // The number under |key| in the server configuration; 0 when absent.
  void GetServerConfigUInt64(const std::string& key, IMValueCallback<uint64_t> callback);
  // Each component is reported once between Init and Uninit.
  void ReportDoruComponentUsage(const std::map<DoruComponentType, DoruStyleType>& usage);
  // Runs |callback| with (0, "succ") on the logic thread after |delay_ms|,
  // behind the tasks already queued there.
  void PostDelayedTask(uint64_t delay_ms, IMCallback callback);

  // ---- Login ----
  void Login(const std::string& user_id, const std::string& user_sig, IMCallback callback);
  void Logout(IMCallback callback);
  // Empty when nobody is logged in.
  std::string GetLoginUserID();
  uint32_t GetLoginStatus();

  // ---- Offline push and app state (need a login) ----
  void SetOfflinePushToken(const OfflinePushToken& token, IMCallback callback);
  void SetOfflinePushConfig(const OfflinePushConfig& config, IMCallback callback);
  void GetOfflinePushConfig(IMValueCallback<OfflinePushConfig> callback);
  void DoEnterBackground(const EnterBackgroundParam& param, IMCallback callback);
  void DoEnterForeground(const EnterForegroundParam& param, IMCallback callback);

 private:
  IMEngineImpl* const impl_;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_IM_ENGINE_H_
