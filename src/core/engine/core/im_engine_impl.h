// IMEngineImpl: the engine behind the im::IMEngine facade. It owns the logic
// thread "im_logic_thread" on which the whole core runs, the observer proxy
// and one object of each module; it wires them together when it is built,
// brings the process-wide services up in Init and down in Uninit, keeps the
// current login ticket, and turns every facade call into work on the logic
// thread that checks the engine's state and hands the call to the module
// that serves it. It is the login module's observer (login, logout,
// re-online, kick-out and the synchronisation after them) and implements the
// five provider interfaces the modules use to reach each other's data.
//
// The forwarding pattern of an operation that answers through a callback:
// off the logic thread it posts itself there (tagged with its name) and
// returns; there it answers 6013 "not initialized" before Init, 6014 "not
// login" when it needs a user and none is logged in, 6017 for bad
// arguments, and otherwise hands the request to its module. Every callback
// is answered exactly once (AnswerOnce), and an empty one is never called.
//
// Threads: everything runs on the logic thread except GetLoginUserID (under
// the ticket mutex), GetLoginStatus, GetSDKVersion, GetServerTime, WriteLog
// and ReleaseInstance, which answer at once on the calling thread, and
// Uninit and PostDelayedTask, which always post. Posted tasks bind the
// engine unretained: the destructor stops the logic thread before anything
// else goes.
//
// The process-wide engine (im::IMEngine::GetInstance) is never destroyed;
// tests may build their own.
#ifndef NEROVA_CORE_ENGINE_CORE_IM_ENGINE_IMPL_H_
#define NEROVA_CORE_ENGINE_CORE_IM_ENGINE_IMPL_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/core/answer_once.h"
#include "core/engine/im_engine_callbacks.h"
#include "core/engine/login/login_observer.h"
#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_group_observer.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/observer/im_signaling_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/engine/provider/brief_group_info_provider.h"
#include "core/engine/provider/brief_group_member_info_provider.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/provider/message_provider.h"
#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/ticket/login_user_ticket.h"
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
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/thread.h"
#include "platform/base/weak_ptr.h"

class ConversationModule;
class EngineModuleFactory;
class GroupModule;
class IMObserverProxy;
class LoginModule;
class MessageModule;
class MiscModule;
class OfflinePushModule;
class RelationshipModule;
class ServerConfig;
class ServerInfoSynchronizer;
class SessionServices;
class SignalingModule;

class IMEngineImpl : public LoginObserver,
                     public BriefUserInfoProvider,
                     public BriefGroupInfoProvider,
                     public BriefGroupMemberInfoProvider,
                     public ConversationProvider,
                     public MessageProvider {
 public:
  static constexpr int32_t kNotInitializedCode = 6013;
  static constexpr int32_t kNotLoginCode = 6014;
  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kKickedByOtherCode = 6208;
  static constexpr int32_t kReconnectedEvent = 10029;
  static constexpr char kLogicThreadName[] = "im_logic_thread";

  // |factory| null: EngineModuleFactory::ForProcess(). Starts the logic
  // thread and wires the modules.
  explicit IMEngineImpl(EngineModuleFactory* factory = nullptr);
  IMEngineImpl(const IMEngineImpl&) = delete;
  IMEngineImpl& operator=(const IMEngineImpl&) = delete;
  ~IMEngineImpl() override;

  // ---- Life cycle (im_engine_impl.cc) ----
  void Init(const im::SDKConfig& config);
  // Always posts, also from the logic thread.
  void Uninit();
  void ReleaseInstance();
  // true: takes the ticket of the system configuration; false: drops it.
  void UpdateCurrentLoginTicket(bool update);
  // Read on any thread.
  bool IsInited() const { return inited_.load(); }

  // ---- Login, settings and notices (im_engine_impl_operations.cc) ----
  void Login(const std::string& user_id, const std::string& user_sig, im::IMCallback callback, bool retried = false);
  void Logout(im::IMCallback callback);
  std::string GetLoginUserID();
  uint32_t GetLoginStatus();
  void SetUserPreference(const im::UserPreference& preference);
  void SetCustomServerInfo(const im::ServerInfoSetting& setting);
  void SetLogObserver(std::weak_ptr<im::IMLogObserver> observer);
  void SetConnectionObserver(std::weak_ptr<im::IMConnectionObserver> observer);
  void SetUserStatusObserver(std::weak_ptr<im::IMUserStatusObserver> observer);
  void SetRelationshipObserver(std::weak_ptr<im::IMRelationshipObserver> observer);
  void SetGroupObserver(std::weak_ptr<im::IMGroupObserver> observer);
  void SetConversationObserver(std::weak_ptr<im::IMConversationObserver> observer);
  void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer);
  void SetSignalingObserver(std::weak_ptr<im::IMSignalingObserver> observer);
  void NotifySystemNetworkChange(const im::NetworkInfo& info);
  void NotifyProxyInfoChange(const im::ProxyInfo& info);
  void WriteLog(im::LogLevel level, const std::string& file, const std::string& function, int line,
                const std::string& message);
  std::string GetSDKVersion();
  int64_t GetServerTime();
  void InitLocalStorage(const std::string& user_id, im::IMCallback callback);
  void GetServerConfigUInt64(const std::string& key, im::IMValueCallback<uint64_t> callback);
  void ReportDoruComponentUsage(const std::map<im::DoruComponentType, im::DoruStyleType>& usage);
  void PostDelayedTask(uint64_t delay_ms, im::IMCallback callback);
  void SetOfflinePushToken(const im::OfflinePushToken& token, im::IMCallback callback);
  void SetOfflinePushConfig(const im::OfflinePushConfig& config, im::IMCallback callback);
  void GetOfflinePushConfig(im::IMValueCallback<im::OfflinePushConfig> callback);
  void DoEnterBackground(const im::EnterBackgroundParam& param, im::IMCallback callback);
  void DoEnterForeground(const im::EnterForegroundParam& param, im::IMCallback callback);

  // ---- LoginObserver (im_engine_impl_session.cc) ----
  void OnKickout(uint32_t kick_offline_type, uint32_t platform) override;
  void OnLoginComplete(int32_t code, const std::string& message, bool same_user) override;
  void OnLogout() override;
  void OnReconnect() override;
  void SynchronizeServerInfo(bool invoke_from_login_complete);

  // ---- Providers (im_engine_impl_providers.cc) ----
  void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                         BriefUserInfoCallback callback) override;
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids) override;
  void FetchUsersBriefInfo(const std::vector<std::string>& user_ids, BriefUserInfoCallback callback) override;
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>& user_ids) override;
  void GetBriefGroupInfo(const std::vector<std::string>& group_ids, BriefGroupInfoCallback callback) override;
  void GetBriefGroupMemberInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                               GroupMemberInfoCallback callback) override;
  void GetConversation(const im::ConversationKey& key, uint32_t flags, ConversationCallback callback) override;
  void GetConversationListByKeys(const std::vector<im::ConversationKey>& keys,
                                 ConversationListCallback callback) override;
  void SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override;
  void ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override;
  void GetC2CLastMessage(const std::string& user_id, SharedMessageCallback callback) override;
  void GetGroupLastMessage(const std::string& group_id, SharedMessageCallback callback) override;
  void GetLocalMessageList(const std::vector<im::MessageKey>& keys, LocalMessageListCallback callback) override;

  // The logic thread's runner (for tests and benchmarks: a task posted here
  // runs after every engine task posted before it).
  base::scoped_refptr<base::SingleThreadTaskRunner> logic_task_runner() const { return logic_runner_; }

 private:
  // True when the caller is off the logic thread and must return: the
  // operation |name| has been posted there with |args|.
  template <typename... Params, typename... Args>
  bool PostToLogicThread(const char* name, void (IMEngineImpl::*method)(Params...), Args&&... args);
  // False (after the 6013 log line of |name|) before Init.
  bool CheckInited(const char* name);
  // False (after the 6014 log line of |name|) when nobody is logged in.
  bool CheckLogin(const char* name);

  void InternalInit(const im::SDKConfig& config);
  void InternalUninit();
  void OnLoginCallback(const std::string& user_id, const std::string& user_sig, AnswerOnce<> callback, bool retried,
                       int32_t code, const std::string& message);
  // Stops what a session started, in order; shared by logout and shutdown.
  void StopSessionModules();

  // ---- State, in construction order ----
  std::atomic<bool> inited_{false};
  base::Thread logic_thread_;
  base::scoped_refptr<base::SingleThreadTaskRunner> logic_runner_;
  std::shared_ptr<IMObserverProxy> observer_proxy_;
  std::unique_ptr<LoginModule> login_;
  std::unique_ptr<RelationshipModule> relationship_;
  std::unique_ptr<GroupModule> group_;
  std::unique_ptr<ConversationModule> conversation_;
  std::unique_ptr<MessageModule> message_;
  std::unique_ptr<OfflinePushModule> offline_push_;
  std::unique_ptr<SignalingModule> signaling_;
  std::unique_ptr<MiscModule> misc_;
  std::unique_ptr<ServerConfig> server_config_;
  std::unique_ptr<SessionServices> session_services_;
  std::unique_ptr<ServerInfoSynchronizer> synchronizer_;

  // Guards the current login ticket and nothing else.
  std::mutex ticket_mutex_;
  base::scoped_refptr<LoginUserTicket> current_login_ticket_;
  // The random number of the next C2C message, taken on calling threads.
  std::atomic<uint64_t> next_message_random_{0};
  // Components reported by ReportDoruComponentUsage since Init.
  std::set<im::DoruComponentType> reported_ui_components_;

  // Taken once at construction, copied by posting threads.
  base::WeakPtr<IMEngineImpl> weak_this_;
  base::WeakPtrFactory<IMEngineImpl> weak_factory_{this};
};

template <typename... Params, typename... Args>
bool IMEngineImpl::PostToLogicThread(const char* name, void (IMEngineImpl::*method)(Params...), Args&&... args) {
  if (logic_runner_->BelongsToCurrentThread()) return false;
  logic_runner_->PostTask(base::Location::FromName(name),
                          base::BindOnce(method, weak_this_, std::forward<Args>(args)...));
  return true;
}

#endif  // NEROVA_CORE_ENGINE_CORE_IM_ENGINE_IMPL_H_
