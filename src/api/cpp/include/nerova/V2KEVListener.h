// The listener bases through which the exported C++ interface reports
// events: V2KEVSDKListener (connection and login state), V2KEVLogListener
// (the library's log lines), V2KEVSimpleMsgListener (the text and custom
// content of new messages) and V2KEVAdvancedMsgListener (whole messages,
// receipts, revokes, modifications, extensions, reactions) and
// V2KEVGroupListener (members, group profile, attributes, counters,
// applications, topics of the user's groups), V2KEVFriendshipListener
// (friends, blacklist, friend applications), V2KEVSignalingListener
// (signaling invitations) and V2KEVExperimentalListener (single group
// attribute changes). The app derives,
// overrides the handlers it needs (every default body does nothing), owns the
// object and registers it with V2KEVManager (the advanced one with
// V2KEVMessageManager, the friendship one with V2KEVFriendshipManager, the
// signaling one with V2KEVSignalingManager, the experimental one through
// the experimental call "addExperimentalListener", the log listener through
// V2KEVSDKConfig).
// V2KEVSDKListener also hears about the login user's profile, user statuses
// and profiles it follows, and the account-wide receive option.
//
// A new message reaches the simple listeners once per text or custom element,
// in element order, before the advanced listeners receive the whole message;
// messages arrive in the order the library received them.
//
// Threads: handlers run on the main queue only, one event after another in
// the order the library reported them.
//
// Lifetime: a listener is known to the library from its construction to its
// destruction. One destroyed while an event for it is queued is not called
// (the library logs "listener object has been destroyed"), also when a new
// listener has been built at the same address. A handler may add or remove
// listeners, itself included, and may destroy itself.
// Destroying a listener on another thread while one of its handlers runs
// waits until the handler returns, but only once the base destructor is
// reached: the derived part is already gone by then. Remove a listener (or
// call UnInitSDK) and let the main queue pass before destroying it elsewhere,
// or destroy it on the main queue.
#ifndef NEROVA_V2KEV_LISTENER_H_
#define NEROVA_V2KEV_LISTENER_H_

#include "nerova/V2KEVExport.h"

#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVGroup.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVString.h"
#include "nerova/V2KEVUser.h"

class NEROVA_API V2KEVSDKListener {
 public:
  V2KEVSDKListener();
  V2KEVSDKListener(const V2KEVSDKListener&);
  V2KEVSDKListener& operator=(const V2KEVSDKListener&) { return *this; }
  virtual ~V2KEVSDKListener();

  virtual void OnConnecting() {}
  virtual void OnConnectSuccess() {}
  virtual void OnConnectFailed(int /*error_code*/, const V2KEVString& /*error_message*/) {}
  // Another device logged in with this user; the app decides to log in again.
  virtual void OnKickedOffline() {}
  // The user signature expired; the app makes a new one and logs in again.
  virtual void OnUserSigExpired() {}
  // The login user's own profile changed.
  virtual void OnSelfInfoUpdated(const V2KEVUserFullInfo& /*info*/) {}
  virtual void OnUserStatusChanged(const NQV2KEVUserStatusVector& /*userStatusList*/) {}
  virtual void OnUserInfoChanged(const NQV2KEVUserFullInfoVector& /*userInfoList*/) {}
  virtual void OnAllReceiveMessageOptChanged(const V2KEVReceiveMessageOptInfo& /*receiveMessageOptInfo*/) {}
  // Reserved for experimental notifications; the library does not call it.
  virtual void OnExperimentalNotify(const V2KEVString& /*key*/, const V2KEVString& /*data*/) {}
};

class NEROVA_API V2KEVLogListener {
 public:
  V2KEVLogListener();
  V2KEVLogListener(const V2KEVLogListener&);
  V2KEVLogListener& operator=(const V2KEVLogListener&) { return *this; }
  virtual ~V2KEVLogListener();

  // |log_level|: 1 test to 7 assert, as the library writes it.
  virtual void OnLog(int /*log_level*/, const V2KEVString& /*log_content*/) {}
};

class NEROVA_API V2KEVSimpleMsgListener {
 public:
  V2KEVSimpleMsgListener();
  V2KEVSimpleMsgListener(const V2KEVSimpleMsgListener&);
  V2KEVSimpleMsgListener& operator=(const V2KEVSimpleMsgListener&) { return *this; }
  virtual ~V2KEVSimpleMsgListener();

  // One call per text element; every call of one message has its msgID.
  virtual void OnRecvC2CTextMessage(const V2KEVString& /*msgID*/, const V2KEVUserFullInfo& /*sender*/,
                                    const V2KEVString& /*text*/) {}
  // One call per custom element, all its bytes.
  virtual void OnRecvC2CCustomMessage(const V2KEVString& /*msgID*/, const V2KEVUserFullInfo& /*sender*/,
                                      const V2KEVBuffer& /*customData*/) {}
  virtual void OnRecvGroupTextMessage(const V2KEVString& /*msgID*/, const V2KEVString& /*groupID*/,
                                      const V2KEVGroupMemberFullInfo& /*sender*/, const V2KEVString& /*text*/) {}
  virtual void OnRecvGroupCustomMessage(const V2KEVString& /*msgID*/, const V2KEVString& /*groupID*/,
                                        const V2KEVGroupMemberFullInfo& /*sender*/,
                                        const V2KEVBuffer& /*customData*/) {}
};

class NEROVA_API V2KEVAdvancedMsgListener {
 public:
  V2KEVAdvancedMsgListener();
  V2KEVAdvancedMsgListener(const V2KEVAdvancedMsgListener&);
  V2KEVAdvancedMsgListener& operator=(const V2KEVAdvancedMsgListener&) { return *this; }
  virtual ~V2KEVAdvancedMsgListener();

  // Every message new to this device, also those the synchronisation after
  // a login brings: after a time offline the missed ones, and on a new
  // device the earlier ones too, the user's own among them (isSelf).
  virtual void OnRecvNewMessage(const V2KEVMessage& /*message*/) {}
  // The peer read the whole conversation up to each receipt's timestamp.
  virtual void OnRecvC2CReadReceipt(const NQV2KEVMessageReceiptVector& /*receiptList*/) {}
  // Receipts of single messages (one-to-one or group).
  virtual void OnRecvMessageReadReceipts(const NQV2KEVMessageReceiptVector& /*receiptList*/) {}
  // Called after the one-argument form, for the same message.
  virtual void OnRecvMessageRevoked(const V2KEVString& /*msgID*/, const V2KEVUserFullInfo& /*operateUser*/,
                                    const V2KEVString& /*reason*/) {}
  virtual void OnRecvMessageModified(const V2KEVMessage& /*message*/) {}
  virtual void OnRecvMessageExtensionsChanged(const V2KEVString& /*msgID*/,
                                              const NQV2KEVMessageExtensionVector& /*extensions*/) {}
  virtual void OnRecvMessageExtensionsDeleted(const V2KEVString& /*msgID*/,
                                              const NQV2KEVStringVector& /*extensionKeys*/) {}
  virtual void OnRecvMessageReactionsChanged(const NQV2KEVMessageReactionChangeInfoVector& /*changeInfos*/) {}
  virtual void OnRecvMessageRevoked(const V2KEVString& /*msgID*/) {}
};

class NEROVA_API V2KEVGroupListener {
 public:
  V2KEVGroupListener();
  V2KEVGroupListener(const V2KEVGroupListener&);
  V2KEVGroupListener& operator=(const V2KEVGroupListener&) { return *this; }
  virtual ~V2KEVGroupListener();

  virtual void OnMemberEnter(const V2KEVString& /*groupID*/, const NQV2KEVGroupMemberInfoVector& /*memberList*/) {}
  // One call per member that left.
  virtual void OnMemberLeave(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*member*/) {}
  virtual void OnMemberInvited(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*opUser*/,
                               const NQV2KEVGroupMemberInfoVector& /*memberList*/) {}
  virtual void OnMemberKicked(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*opUser*/,
                              const NQV2KEVGroupMemberInfoVector& /*memberList*/) {}
  virtual void OnMemberInfoChanged(const V2KEVString& /*groupID*/,
                                   const NQV2KEVGroupMemberChangeInfoVector& /*changeInfoList*/) {}
  virtual void OnGroupCreated(const V2KEVString& /*groupID*/) {}
  virtual void OnGroupDismissed(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*opUser*/) {}
  virtual void OnGroupRecycled(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*opUser*/) {}
  virtual void OnGroupInfoChanged(const V2KEVString& /*groupID*/,
                                  const NQV2KEVGroupChangeInfoVector& /*changeInfoList*/) {}
  // Every attribute of the group after the change.
  virtual void OnGroupAttributeChanged(const V2KEVString& /*groupID*/,
                                       const NQV2KEVStringToV2KEVStringMap& /*attributes*/) {}
  // One call per changed counter, in ascending key order.
  virtual void OnGroupCounterChanged(const V2KEVString& /*groupID*/, const V2KEVString& /*key*/,
                                     int64_t /*newValue*/) {}
  // Also once per invited user (ascending user ID) of an invitation that
  // waits for an administrator, with the invitation's reason.
  virtual void OnReceiveJoinApplication(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*member*/,
                                        const V2KEVString& /*opReason*/) {}
  virtual void OnApplicationProcessed(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*opUser*/,
                                      bool /*isAgreeJoin*/, const V2KEVString& /*opReason*/) {}
  virtual void OnGrantAdministrator(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*opUser*/,
                                    const NQV2KEVGroupMemberInfoVector& /*memberList*/) {}
  virtual void OnRevokeAdministrator(const V2KEVString& /*groupID*/, const V2KEVGroupMemberInfo& /*opUser*/,
                                     const NQV2KEVGroupMemberInfoVector& /*memberList*/) {}
  virtual void OnQuitFromGroup(const V2KEVString& /*groupID*/) {}
  // Data a server-side program sent to the group, all its bytes.
  virtual void OnReceiveRESTCustomData(const V2KEVString& /*groupID*/, const V2KEVBuffer& /*customData*/) {}
  virtual void OnTopicCreated(const V2KEVString& /*groupID*/, const V2KEVString& /*topicID*/) {}
  virtual void OnTopicDeleted(const V2KEVString& /*groupID*/, const NQV2KEVStringVector& /*topicIDList*/) {}
  virtual void OnTopicChanged(const V2KEVString& /*groupID*/, const V2KEVTopicInfo& /*topicInfo*/) {}
};

class NEROVA_API V2KEVFriendshipListener {
 public:
  V2KEVFriendshipListener();
  V2KEVFriendshipListener(const V2KEVFriendshipListener&);
  V2KEVFriendshipListener& operator=(const V2KEVFriendshipListener&) { return *this; }
  virtual ~V2KEVFriendshipListener();

  virtual void OnFriendApplicationListAdded(const NQV2KEVFriendApplicationVector& /*applicationList*/) {}
  virtual void OnFriendApplicationListDeleted(const NQV2KEVStringVector& /*userIDList*/) {}
  virtual void OnFriendApplicationListRead() {}
  virtual void OnFriendListAdded(const NQV2KEVFriendInfoVector& /*infoList*/) {}
  virtual void OnFriendListDeleted(const NQV2KEVStringVector& /*userIDList*/) {}
  virtual void OnBlackListAdded(const NQV2KEVFriendInfoVector& /*infoList*/) {}
  virtual void OnBlackListDeleted(const NQV2KEVStringVector& /*userIDList*/) {}
  // A friend's profile or relationship fields changed.
  virtual void OnFriendProfileChanged(const NQV2KEVFriendInfoVector& /*infoList*/) {}
};

// Registering the first one switches the library's signaling on; it stays
// on while any is registered.
class NEROVA_API V2KEVSignalingListener {
 public:
  V2KEVSignalingListener();
  V2KEVSignalingListener(const V2KEVSignalingListener&);
  V2KEVSignalingListener& operator=(const V2KEVSignalingListener&) { return *this; }
  virtual ~V2KEVSignalingListener();

  // |groupID| is empty for a one-to-one invitation.
  virtual void OnReceiveNewInvitation(const V2KEVString& /*inviteID*/, const V2KEVString& /*inviter*/,
                                      const V2KEVString& /*groupID*/, const NQV2KEVStringVector& /*inviteeList*/,
                                      const V2KEVString& /*data*/) {}
  virtual void OnInviteeAccepted(const V2KEVString& /*inviteID*/, const V2KEVString& /*invitee*/,
                                 const V2KEVString& /*data*/) {}
  virtual void OnInviteeRejected(const V2KEVString& /*inviteID*/, const V2KEVString& /*invitee*/,
                                 const V2KEVString& /*data*/) {}
  virtual void OnInvitationCancelled(const V2KEVString& /*inviteID*/, const V2KEVString& /*inviter*/,
                                     const V2KEVString& /*data*/) {}
  // The invitees that did not answer in time.
  virtual void OnInvitationTimeout(const V2KEVString& /*inviteID*/, const NQV2KEVStringVector& /*inviteeList*/) {}
  virtual void OnInvitationModified(const V2KEVString& /*inviteID*/, const V2KEVString& /*data*/) {}
};

class NEROVA_API V2KEVExperimentalListener {
 public:
  V2KEVExperimentalListener();
  V2KEVExperimentalListener(const V2KEVExperimentalListener&);
  V2KEVExperimentalListener& operator=(const V2KEVExperimentalListener&) { return *this; }
  virtual ~V2KEVExperimentalListener();

  // One call per changed attribute, in ascending key order.
  virtual void OnGroupAttributeUpdated(const V2KEVString& /*groupID*/, const V2KEVString& /*key*/,
                                       const V2KEVString& /*value*/) {}
  virtual void OnGroupAttributesDeleted(const V2KEVString& /*groupID*/, const NQV2KEVStringVector& /*keys*/) {}
};

#endif  // NEROVA_V2KEV_LISTENER_H_
