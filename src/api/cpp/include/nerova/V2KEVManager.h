// V2KEVManager: the entry point of the exported C++ interface. The app takes
// the one process-wide manager from GetInstance(), initialises the library,
// logs in, and reaches the message, group and conversation managers through
// it.
// The SDK, simple message and group listeners register here.
//
// Threads: every method may be called from any thread; InitSDK, UnInitSDK and
// the listener methods are expected from one thread of the app. Operations
// with a callback return at once and report on the main queue; an argument
// error is reported at once with 6017 on the calling thread.
//
// The main queue is one thread that the library owns ("main_queue"), started
// by its first report (InitSDK at the latest). Every result, progress report,
// listener call and log listener line reaches the app there, one at a time
// and in order, the 6013 answers of calls made before InitSDK or after
// UnInitSDK included; the app runs no loop and pumps nothing. A handler
// should return soon (the reports behind it wait) and must not block waiting
// for another report, which can only arrive after it returns; it may call
// the library.
//
// Error codes: V2KEVErrorCode.h lists every code the library reports, the
// codes common to every operation first; the comment of an operation names
// the codes of its own.
//
// Ownership: the manager and its sub-managers live until the process ends;
// the app never deletes them. Listeners and callbacks stay the app's.
#ifndef NEROVA_V2KEV_MANAGER_H_
#define NEROVA_V2KEV_MANAGER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVBaseObject.h"
#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVListener.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVSDKConfig.h"
#include "nerova/V2KEVString.h"

class V2KEVConversationManager;
class V2KEVGroupManager;
class V2KEVFriendshipManager;
class V2KEVMessageManager;
class V2KEVOfflinePushManager;
class V2KEVSignalingManager;

enum NEROVA_API V2KEVLoginStatus : int32_t {
  V2KEV_STATUS_LOGINED = 1,
  V2KEV_STATUS_LOGINING = 2,
  V2KEV_STATUS_LOGOUT = 3,
};

class NEROVA_API V2KEVManager {
 public:
  // The process-wide manager, created on first use; never null.
  static V2KEVManager* GetInstance();

  virtual ~V2KEVManager() = default;

  // Adding a listener twice keeps one registration; removing one that was
  // never added does nothing. UnInitSDK removes every listener.
  virtual void AddSDKListener(V2KEVSDKListener* listener) = 0;
  virtual void RemoveSDKListener(V2KEVSDKListener* listener) = 0;

  // False for sdkAppID 0. A second call while initialised answers true and
  // keeps the running configuration.
  virtual bool InitSDK(uint32_t sdkAppID, const V2KEVSDKConfig& config) = 0;
  // Clears every listener and stops the engine; InitSDK may follow again.
  virtual void UnInitSDK() = 0;
  virtual V2KEVString GetVersion() = 0;
  // Server time in seconds.
  virtual int64_t GetServerTime() = 0;

  // 6017 "userID is empty" / "userSig is empty" at once; else the engine's
  // answer on the main queue.
  virtual void Login(const V2KEVString& userID, const V2KEVString& userSig, V2KEVCallback* callback) = 0;
  // Always reports OnSuccess on the main queue.
  virtual void Logout(V2KEVCallback* callback) = 0;
  // Empty when nobody is logged in.
  virtual V2KEVString GetLoginUser() = 0;
  virtual V2KEVLoginStatus GetLoginStatus() = 0;

  // As AddSDKListener: one registration per object, UnInitSDK removes all.
  virtual void AddSimpleMsgListener(V2KEVSimpleMsgListener* listener) = 0;
  virtual void RemoveSimpleMsgListener(V2KEVSimpleMsgListener* listener) = 0;

  // Short forms of V2KEVMessageManager::SendMessage for a message of one
  // text element (up to its first NUL) or one custom element (all bytes):
  // the new message's ID at once, progress and result on the main queue.
  // At once, with an empty ID: 6017 "text is empty" / "customData is empty",
  // then "userID is empty" / "groupID is empty".
  virtual V2KEVString SendC2CTextMessage(const V2KEVString& text, const V2KEVString& userID,
                                         V2KEVSendCallback* callback) = 0;
  virtual V2KEVString SendC2CCustomMessage(const V2KEVBuffer& customData, const V2KEVString& userID,
                                           V2KEVSendCallback* callback) = 0;
  virtual V2KEVString SendGroupTextMessage(const V2KEVString& text, const V2KEVString& groupID,
                                           V2KEVMessagePriority priority, V2KEVSendCallback* callback) = 0;
  virtual V2KEVString SendGroupCustomMessage(const V2KEVBuffer& customData, const V2KEVString& groupID,
                                             V2KEVMessagePriority priority, V2KEVSendCallback* callback) = 0;

  virtual void AddGroupListener(V2KEVGroupListener* listener) = 0;
  virtual void RemoveGroupListener(V2KEVGroupListener* listener) = 0;

  // Short form of V2KEVGroupManager::CreateGroup: a group of |groupType|
  // named |groupName| (its ID the server's when |groupID| is empty), without
  // members; its checks are the group manager's.
  virtual void CreateGroup(const V2KEVString& groupType, const V2KEVString& groupID, const V2KEVString& groupName,
                           V2KEVValueCallback<V2KEVString>* callback) = 0;
  // |message| (may be empty) goes to the administrators when the group asks
  // for approval. 6017 "groupID is empty" for the three group operations.
  virtual void JoinGroup(const V2KEVString& groupID, const V2KEVString& message, V2KEVCallback* callback) = 0;
  virtual void QuitGroup(const V2KEVString& groupID, V2KEVCallback* callback) = 0;
  // Dissolves the group; the server refuses anyone but its owner.
  virtual void DismissGroup(const V2KEVString& groupID, V2KEVCallback* callback) = 0;

  // Users. 6017 "userIDList is empty" for an empty list, except the two
  // unsubscribe calls, which pass an empty list on. GetUsersInfo keeps the
  // engine's order (duplicates included). SetSelfInfo sends the fields that
  // |info|'s modifyFlag selects (V2KEVUserInfoModifyFlag): none is 6017 "no
  // userinfo changed". SetSelfStatus needs a custom status: 6017
  // "status.customStatus is empty" (so it cannot clear one).
  virtual void GetUsersInfo(const NQV2KEVStringVector& userIDList,
                            V2KEVValueCallback<NQV2KEVUserFullInfoVector>* callback) = 0;
  virtual void SetSelfInfo(const V2KEVUserFullInfo& info, V2KEVCallback* callback) = 0;
  virtual void SubscribeUserInfo(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) = 0;
  virtual void UnsubscribeUserInfo(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) = 0;
  virtual void GetUserStatus(const NQV2KEVStringVector& userIDList,
                             V2KEVValueCallback<NQV2KEVUserStatusVector>* callback) = 0;
  virtual void SetSelfStatus(const V2KEVUserStatus& status, V2KEVCallback* callback) = 0;
  virtual void SubscribeUserStatus(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) = 0;
  virtual void UnsubscribeUserStatus(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) = 0;

  // Never null; the same object on every call.
  virtual V2KEVMessageManager* GetMessageManager() = 0;
  // Never null; the same object on every call.
  virtual V2KEVGroupManager* GetGroupManager() = 0;
  // Never null; the same object on every call.
  virtual V2KEVConversationManager* GetConversationManager() = 0;
  // Never null; the same object on every call.
  virtual V2KEVFriendshipManager* GetFriendshipManager() = 0;
  virtual V2KEVOfflinePushManager* GetOfflinePushManager() = 0;
  virtual V2KEVSignalingManager* GetSignalingManager() = 0;

  // Settings and operations without a method of their own, by key |api|.
  // |param| is read during the call only; its kind depends on the key.
  // "setCustomServerInfo" (param: a V2KEVString holding JSON) names the
  // servers to use instead of the built-in ones:
  //   {"longconnectionAddressList": [{"ip": "127.0.0.1", "port": 8000,
  //     "isIPv6": false, "isQuic": false}], "shortconnectionAddressList": [],
  //    "serverPublicKey": "<hex>"}
  // and answers OnSuccess at once; call it before InitSDK (UnInitSDK forgets
  // it). An empty |api| or a null |param| fails at once with 6017; a key
  // that is not known fails with 6017 "unsupported api" on the main queue.
  //
  // Settings read at InitSDK (call them before it; UnInitSDK forgets them),
  // answered at once: "setQuicChannelInfo" (JSON {"forceUseQuicChannel"}),
  // "setProxyInfo" (JSON {"proxyType", "proxyHost", "proxyPort",
  // "proxyUsername", "proxyPassword"}), "setTestEnvironment" and
  // "setIPv6Prior" (param: one byte, a bool), "setUIPlatform" (a uint32_t),
  // "setDatabaseEncryptInfo" (JSON {"encryptType": number, "encryptKey":
  // hex text}), "setPacketRetryInfo" (JSON {"maxRetryCount",
  // "packetRequestTimeout"}).
  // Acting now: "initLocalStorage" (a V2KEVString user ID; while another
  // user is logged in, or a login or logout runs, it fails with 6015 and
  // the session's storage stays open),
  // "setQormSaveRegionForConversation" (JSON {"conversationID",
  // "qormSaveRegion"}), "setOfflinePushState" (an int32_t, 1 on),
  // "getOfflinePushState" (obj_ptr holds the state as a number),
  // "getMessageRevoker" (an NQV2KEVStringVector of message IDs; obj_ptr
  // points to an NQV2KEVStringToV2KEVStringMap of ID to revoker, valid
  // during OnSuccess), "writeLog" (an NQV2KEVStringToV2KEVStringMap:
  // "logLevel" V2KEV_LOG_NONE/DEBUG/INFO/WARN/ERROR, "fileName",
  // "funcName", "lineNumber", "logContent"), "sendHalvoCustomData" (a
  // V2KEVBuffer; obj_ptr points to the answer's V2KEVBuffer during
  // OnSuccess), "clearLocalHistoryMessage" (JSON {"conversationID",
  // "beginTimestamp", "endTimestamp"}), "addExperimentalListener" and
  // "removeExperimentalListener" (a V2KEVExperimentalListener),
  // "reportDoruComponentUsage" (JSON {"UIComponentType", "UIStyleType"}),
  // "releaseInstance" (one byte; false releases nothing; both answer success at once).
  virtual void CallExperimentalAPI(const V2KEVString& api, const void* param,
                                   V2KEVValueCallback<V2KEVBaseObject>* callback) = 0;
};

#endif  // NEROVA_V2KEV_MANAGER_H_
