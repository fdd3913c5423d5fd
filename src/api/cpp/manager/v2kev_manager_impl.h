// V2KEVManagerImpl: the one process-wide V2KEVManager. Owns the engine
// configuration and user preference it hands to the engine, the engine
// observer (shared, for the life of the process), the platform network
// monitor and the sub-managers. It holds no lock: InitSDK and UnInitSDK are expected from one
// thread of the app; the listener sets are guarded by the observer.
#ifndef NEROVA_API_CPP_MANAGER_V2KEV_MANAGER_IMPL_H_
#define NEROVA_API_CPP_MANAGER_V2KEV_MANAGER_IMPL_H_

#include <memory>

#include "api/cpp/manager/signaling_presence_observer.h"
#include "api/cpp/manager/v2kev_conversation_manager_impl.h"
#include "api/cpp/manager/v2kev_group_manager_impl.h"
#include "api/cpp/manager/v2kev_friendship_manager_impl.h"
#include "api/cpp/manager/v2kev_message_manager_impl.h"
#include "api/cpp/manager/v2kev_offline_push_manager_impl.h"
#include "api/cpp/manager/v2kev_signaling_manager_impl.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "api/cpp/platform/ikev_network_center_observer.h"
#include "api/cpp/platform/platform_network_monitor.h"
#include "core/model/settings/sdk_config.h"
#include "core/model/user/user_preference.h"
#include "nerova/V2KEVManager.h"

// Plays three roles: it is the manager the app sees, it hears from the network monitor about
// connection changes, and it hears from the signaling manager whether signaling is wanted. The
// last two hold plain pointers to this object, so each registration has to be taken back before
// the object goes away.
class V2KEVManagerImpl : public V2KEVManager,
                         public platform::IKEVNetworkCenterObserver,
                         public SignalingPresenceObserver {
 public:
  // Builds the observer and all sub-managers but does not start the engine; that is left to
  // InitSDK. GetInstance is the place that creates the object, after it has installed the engine's
  // modules.
  V2KEVManagerImpl();
  ~V2KEVManagerImpl() override;

  void AddSDKListener(V2KEVSDKListener* listener) override;
  void RemoveSDKListener(V2KEVSDKListener* listener) override;
  // True also when the SDK is already running, in which case the new arguments are ignored. False
  // means that sdkAppID was zero and nothing was started.
  bool InitSDK(uint32_t sdkAppID, const V2KEVSDKConfig& config) override;
  // Clears the listeners and resets both the configuration and the preference; without a prior
  // InitSDK it does nothing.
  void UnInitSDK() override;
  V2KEVString GetVersion() override;
  int64_t GetServerTime() override;
  // An empty userID or userSig is reported through the callback before this returns; the engine's
  // answer is posted later.
  void Login(const V2KEVString& userID, const V2KEVString& userSig, V2KEVCallback* callback) override;
  // The callback gets OnSuccess for any answer of the engine, so it can't be used to detect a
  // failed logout.
  void Logout(V2KEVCallback* callback) override;
  V2KEVString GetLoginUser() override;
  V2KEVLoginStatus GetLoginStatus() override;
  void AddSimpleMsgListener(V2KEVSimpleMsgListener* listener) override;
  void RemoveSimpleMsgListener(V2KEVSimpleMsgListener* listener) override;
  // Like the three other short sends, returns an empty string if an argument is refused, with
  // OnError already called by then.
  V2KEVString SendC2CTextMessage(const V2KEVString& text, const V2KEVString& userID,
                                 V2KEVSendCallback* callback) override;
  V2KEVString SendC2CCustomMessage(const V2KEVBuffer& customData, const V2KEVString& userID,
                                   V2KEVSendCallback* callback) override;
  V2KEVString SendGroupTextMessage(const V2KEVString& text, const V2KEVString& groupID, V2KEVMessagePriority priority,
                                   V2KEVSendCallback* callback) override;
  V2KEVString SendGroupCustomMessage(const V2KEVBuffer& customData, const V2KEVString& groupID,
                                     V2KEVMessagePriority priority, V2KEVSendCallback* callback) override;
  void AddGroupListener(V2KEVGroupListener* listener) override;
  void RemoveGroupListener(V2KEVGroupListener* listener) override;
  // The callback's value is a string, as for the group manager's CreateGroup, to which this call
  // is passed with an empty member list.
  void CreateGroup(const V2KEVString& groupType, const V2KEVString& groupID, const V2KEVString& groupName,
                   V2KEVValueCallback<V2KEVString>* callback) override;
  // Join, quit and dismiss all refuse an empty groupID at once, before the engine is asked.
  void JoinGroup(const V2KEVString& groupID, const V2KEVString& message, V2KEVCallback* callback) override;
  void QuitGroup(const V2KEVString& groupID, V2KEVCallback* callback) override;
  void DismissGroup(const V2KEVString& groupID, V2KEVCallback* callback) override;
  // Users (v2kev_manager_users.cc).
  void GetUsersInfo(const NQV2KEVStringVector& userIDList,
                    V2KEVValueCallback<NQV2KEVUserFullInfoVector>* callback) override;
  void SetSelfInfo(const V2KEVUserFullInfo& info, V2KEVCallback* callback) override;
  void SubscribeUserInfo(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) override;
  void UnsubscribeUserInfo(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) override;
  void GetUserStatus(const NQV2KEVStringVector& userIDList,
                     V2KEVValueCallback<NQV2KEVUserStatusVector>* callback) override;
  void SetSelfStatus(const V2KEVUserStatus& status, V2KEVCallback* callback) override;
  void SubscribeUserStatus(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) override;
  void UnsubscribeUserStatus(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) override;
  V2KEVMessageManager* GetMessageManager() override;
  V2KEVGroupManager* GetGroupManager() override;
  V2KEVConversationManager* GetConversationManager() override;
  V2KEVFriendshipManager* GetFriendshipManager() override;
  V2KEVOfflinePushManager* GetOfflinePushManager() override;
  V2KEVSignalingManager* GetSignalingManager() override;
  // v2kev_manager_experimental.cc.
  void CallExperimentalAPI(const V2KEVString& api, const void* param,
                           V2KEVValueCallback<V2KEVBaseObject>* callback) override;

  // SignalingPresenceObserver: the preference's signaling switch, handed to
  // the engine whole.
  void UpdateSignalingEnabled(bool enabled) override;

  // platform::IKEVNetworkCenterObserver
  void OnNetworkChanged(const im::NetworkInfo& info) override;

 private:
  // Set as the last step of InitSDK and cleared by UnInitSDK. It makes a repeated InitSDK keep the
  // first configuration and a repeated UnInitSDK do nothing.
  bool initialized_ = false;
  // Filled in by InitSDK and reset by UnInitSDK. CallExperimentalAPI also passes its address to
  // the configuration keys, so it can change outside InitSDK.
  im::SDKConfig sdk_config_;
  // Kept here because the engine takes the preference as a whole: a change of one switch has to be
  // sent together with the rest.
  im::UserPreference user_preference_;
  // Must stay declared above the managers, which receive it in their constructors; members are
  // built in this order.
  std::shared_ptr<V2KEVEngineObserver> observer_;
  // Reports to this object only between InitSDK, which registers it, and UnInitSDK, which removes
  // it.
  std::unique_ptr<platform::PlatformNetworkMonitor> network_monitor_;
  std::unique_ptr<V2KEVMessageManagerImpl> message_manager_;
  std::unique_ptr<V2KEVGroupManagerImpl> group_manager_;
  std::unique_ptr<V2KEVConversationManagerImpl> conversation_manager_;
  std::unique_ptr<V2KEVFriendshipManagerImpl> friendship_manager_;
  std::unique_ptr<V2KEVOfflinePushManagerImpl> offline_push_manager_;
  // Shared, unlike the other sub-managers, so it may live on after this object; the destructor
  // therefore clears its pointer back to here.
  std::shared_ptr<V2KEVSignalingManagerImpl> signaling_manager_;
};

#endif  // NEROVA_API_CPP_MANAGER_V2KEV_MANAGER_IMPL_H_
