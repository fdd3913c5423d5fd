// V2KEVMessageManager: builds and sends messages for the app, keeps its
// advanced message listeners, and works on existing messages: receive
// options, history, revoke, modify, delete, local storage, search, read
// marks and receipts, extensions, reactions and translation (from
// V2KEVManager::GetMessageManager).
//
// The factories run on the calling thread, call no engine operation and
// return the message by value; a rejected argument gives a default
// V2KEVMessage (no elements) and a log line at error level. SendMessage
// returns the new message's ID at once and reports progress and the result
// on the main queue, never inside the call.
//
// The operations after SendMessage report through their callback: an
// argument of their own that they refuse answers OnError(6017, text) at once
// on the calling thread (nothing with a null callback); everything else,
// the engine's refusals included (6013 before InitSDK, 6014 before Login),
// arrives on the main queue, exactly once. A null callback does not stop an
// accepted call; its answer is dropped. The few answers given at once
// besides argument errors are named at their operation.
//
// Thread safety: every method may be called from any thread; the factories
// also before V2KEVManager::InitSDK.
// Ownership: the manager belongs to the library; never delete it. Listeners
// and callbacks stay the app's.
#ifndef NEROVA_V2KEV_MESSAGE_MANAGER_H_
#define NEROVA_V2KEV_MESSAGE_MANAGER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVConversation.h"
#include "nerova/V2KEVListener.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVMessageQuery.h"
#include "nerova/V2KEVString.h"

class NEROVA_API V2KEVMessageManager {
 public:
  virtual ~V2KEVMessageManager() = default;

  // Adding a listener twice keeps one registration; removing one that was
  // never added does nothing. V2KEVManager::UnInitSDK removes every listener.
  virtual void AddAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) = 0;
  virtual void RemoveAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) = 0;

  // Texts stop at their first NUL; buffers keep all their bytes. Paths are
  // only tested for being empty; no file is opened here.
  virtual V2KEVMessage CreateTextMessage(const V2KEVString& text) = 0;
  // atUserList entries: user IDs, or kNerova_MesssageAtALL for everyone;
  // empty entries are skipped.
  virtual V2KEVMessage CreateTextAtMessage(const V2KEVString& text, const NQV2KEVStringVector& atUserList) = 0;
  virtual V2KEVMessage CreateCustomMessage(const V2KEVBuffer& data) = 0;
  virtual V2KEVMessage CreateCustomMessage(const V2KEVBuffer& data, const V2KEVString& description,
                                           const V2KEVString& extension) = 0;
  virtual V2KEVMessage CreateImageMessage(const V2KEVString& imagePath) = 0;
  // |duration| in seconds.
  virtual V2KEVMessage CreateSoundMessage(const V2KEVString& audioFilePath, uint32_t duration) = 0;
  virtual V2KEVMessage CreateVideoMessage(const V2KEVString& videoFilePath, const V2KEVString& type,
                                          uint32_t duration, const V2KEVString& snapshotPath) = 0;
  virtual V2KEVMessage CreateFileMessage(const V2KEVString& filePath, const V2KEVString& fileName) = 0;
  virtual V2KEVMessage CreateLocationMessage(const V2KEVString& desc, double longitude, double latitude) = 0;
  virtual V2KEVMessage CreateFaceMessage(uint32_t index, const V2KEVBuffer& data) = 0;
  // 1 to 300 sent messages (status 2), none a group tips message; at most 5
  // abstracts of at most 100 bytes each are kept; compatibleText is required.
  virtual V2KEVMessage CreateMergerMessage(const NQV2KEVMessageVector& messageList, const V2KEVString& title,
                                           const NQV2KEVStringVector& abstractList,
                                           const V2KEVString& compatibleText) = 0;
  // A copy of a sent message (status 2) that can be sent again.
  virtual V2KEVMessage CreateForwardMessage(const V2KEVMessage& message) = 0;
  // Restricts a group message without mentions to |receiverList|.
  virtual V2KEVMessage CreateTargetedGroupMessage(const V2KEVMessage& message,
                                                  const NQV2KEVStringVector& receiverList) = 0;
  // Replaces the message's mentions by |atUserList|.
  virtual V2KEVMessage CreateAtSignedGroupMessage(const V2KEVMessage& message,
                                                  const NQV2KEVStringVector& atUserList) = 0;

  // Sends |message| to |receiver| (one-to-one) or to the group |groupID|;
  // with both set, a group message reaches only |receiver| (unless the
  // message already names its receivers). |priority| counts for group
  // messages only; |onlineUserOnly| messages are not stored by anyone.
  //
  // Returns the new message's ID at once and writes the stamps into
  // |message| (sender, timestamp, random, nickName, faceURL, status
  // sending, msgID, and |offlinePushInfo|). Upload progress (percent)
  // and the result reach |callback| on the main queue; the sent message
  // arrives in OnSuccess, |message| itself keeps status sending.
  // At once, on the calling thread, with an empty ID: 6017 "receiver and
  // groupID must set one"; 6017 "targeted group message does not support
  // group @ message" for a group message with mentions aimed at |receiver|.
  virtual V2KEVString SendMessage(V2KEVMessage& message, const V2KEVString& receiver, const V2KEVString& groupID,
                                  V2KEVMessagePriority priority, bool onlineUserOnly,
                                  const V2KEVOfflinePushInfo& offlinePushInfo, V2KEVSendCallback* callback) = 0;

  // ---- Receive options and history ----
  // Every ID up to its first NUL, duplicates once. 6017 "userIDList is
  // invalid" for an empty list.
  virtual void SetC2CReceiveMessageOpt(const NQV2KEVStringVector& userIDList, V2KEVReceiveMessageOpt opt,
                                       V2KEVCallback* callback) = 0;
  // One entry per ID the server knows, in ascending ID order.
  virtual void GetC2CReceiveMessageOpt(const NQV2KEVStringVector& userIDList,
                                       V2KEVValueCallback<NQV2KEVReceiveMessageOptInfoVector>* callback) = 0;
  // The login user's option in the group; 6017 "invalid groupID".
  virtual void SetGroupReceiveMessageOpt(const V2KEVString& groupID, V2KEVReceiveMessageOpt opt,
                                         V2KEVCallback* callback) = 0;
  // Every message, daily from the start time for |duration| seconds.
  virtual void SetAllReceiveMessageOpt(V2KEVReceiveMessageOpt opt, int32_t startHour, int32_t startMinute,
                                       int32_t startSecond, uint32_t duration, V2KEVCallback* callback) = 0;
  // Every message, once from |startTimeStamp| for |duration| seconds.
  virtual void SetAllReceiveMessageOpt(V2KEVReceiveMessageOpt opt, uint32_t startTimeStamp, uint32_t duration,
                                       V2KEVCallback* callback) = 0;
  virtual void GetAllReceiveMessageOpt(V2KEVValueCallback<V2KEVReceiveMessageOptInfo>* callback) = 0;
  // 6017 "groupID and userID cannot be nil at the same time", "userID and
  // groupID cannot set at the same time", "getType is invalid".
  virtual void GetHistoryMessageList(const V2KEVMessageListGetOption& option,
                                     V2KEVValueCallback<NQV2KEVMessageVector>* callback) = 0;

  // ---- Revoke, modify, delete and local storage ----
  // A sent message only: 6017 "msg status must be V2KEV_MSG_STATUS_SEND_SUCC".
  virtual void RevokeMessage(const V2KEVMessage& message, V2KEVCallback* callback) = 0;
  // One report whatever the outcome, with the message as the server holds it
  // (on a conflict, the other version).
  virtual void ModifyMessage(const V2KEVMessage& message, V2KEVCompleteCallback<V2KEVMessage>* callback) = 0;
  // The user's own copies on the server and here; 6017 "messages is empty".
  virtual void DeleteMessages(const NQV2KEVMessageVector& messages, V2KEVCallback* callback) = 0;
  // 6017 "userID is empty" / "groupID is empty".
  virtual void ClearC2CHistoryMessage(const V2KEVString& userID, V2KEVCallback* callback) = 0;
  virtual void ClearGroupHistoryMessage(const V2KEVString& groupID, V2KEVCallback* callback) = 0;
  // Stores |message| without sending it and returns its ID at once, having
  // stamped |message| (sender, timestamp, random, status 5, isRead, msgID).
  // 6017 "groupID is empty" / "userID is empty", then "sender is empty",
  // with an empty ID.
  virtual V2KEVString InsertGroupMessageToLocalStorage(V2KEVMessage& message, const V2KEVString& groupID,
                                                       const V2KEVString& sender,
                                                       V2KEVValueCallback<V2KEVMessage>* callback) = 0;
  virtual V2KEVString InsertC2CMessageToLocalStorage(V2KEVMessage& message, const V2KEVString& userID,
                                                     const V2KEVString& sender,
                                                     V2KEVValueCallback<V2KEVMessage>* callback) = 0;
  // The stored messages among the IDs; unknown IDs are left out. 6017
  // "messageIDList is empty".
  virtual void FindMessages(const NQV2KEVStringVector& messageIDList,
                            V2KEVValueCallback<NQV2KEVMessageVector>* callback) = 0;

  // ---- Search ----
  // 6017 "invalid conversationID" for a conversationID naming no
  // conversation (cloud search accepts "c2c" and "group" alone, meaning all).
  virtual void SearchLocalMessages(const V2KEVMessageSearchParam& searchParam,
                                   V2KEVValueCallback<V2KEVMessageSearchResult>* callback) = 0;
  virtual void SearchCloudMessages(const V2KEVMessageSearchParam& searchParam,
                                   V2KEVValueCallback<V2KEVMessageSearchResult>* callback) = 0;

  // ---- Read receipts ----
  // Receipts for received messages that ask for one and have none sent yet;
  // with none such, OnSuccess at once. 6017 "messageList is empty".
  virtual void SendMessageReadReceipts(const NQV2KEVMessageVector& messageList, V2KEVCallback* callback) = 0;
  // Receipts of the user's own sent messages; the first message decides
  // between one-to-one and group. Group receipts already complete are
  // answered from the messages (at once when all are). 6017 "messageList is
  // empty", "invalid messageList".
  virtual void GetMessageReadReceipts(const NQV2KEVMessageVector& messageList,
                                      V2KEVValueCallback<NQV2KEVMessageReceiptVector>* callback) = 0;
  // A page of at most 100 members of the user's own group message that asks
  // for receipts. 6017 "invalid count, support up to 100.", "invalid message".
  virtual void GetGroupMessageReadMemberList(const V2KEVMessage& message, V2KEVGroupMessageReadMembersFilter filter,
                                             uint64_t nextSeq, uint32_t count,
                                             V2KEVValueCallback<V2KEVGroupMessageReadMemberList>* callback) = 0;

  // ---- Extensions, reactions and translation ----
  // Per-key outcomes arrive inside OnSuccess.
  virtual void SetMessageExtensions(const V2KEVMessage& message, const NQV2KEVMessageExtensionVector& extensions,
                                    V2KEVValueCallback<NQV2KEVMessageExtensionResultVector>* callback) = 0;
  virtual void GetMessageExtensions(const V2KEVMessage& message,
                                    V2KEVValueCallback<NQV2KEVMessageExtensionVector>* callback) = 0;
  virtual void DeleteMessageExtensions(const V2KEVMessage& message, const NQV2KEVStringVector& keys,
                                       V2KEVValueCallback<NQV2KEVMessageExtensionResultVector>* callback) = 0;
  virtual void AddMessageReaction(const V2KEVMessage& message, const V2KEVString& reactionID,
                                  V2KEVCallback* callback) = 0;
  virtual void RemoveMessageReaction(const V2KEVMessage& message, const V2KEVString& reactionID,
                                     V2KEVCallback* callback) = 0;
  virtual void GetMessageReactions(const NQV2KEVMessageVector& messageList, uint32_t maxUserCountPerReaction,
                                   V2KEVValueCallback<NQV2KEVMessageReactionResultVector>* callback) = 0;
  virtual void GetAllUserListOfMessageReaction(const V2KEVMessage& message, const V2KEVString& reactionID,
                                               uint32_t nextSeq, uint32_t count,
                                               V2KEVValueCallback<V2KEVMessageReactionUserResult>* callback) = 0;
  // Source text to its translation. The source language may be empty. 6017
  // "sourceTextList is empty", "targetLanguage is empty".
  virtual void TranslateText(const NQV2KEVStringVector& sourceTextList, const V2KEVString& sourceLanguage,
                             const V2KEVString& targetLanguage,
                             V2KEVValueCallback<NQV2KEVStringToV2KEVStringMap>* callback) = 0;

  // ---- Read marks ----
  // An empty ID marks every one-to-one (or every group) conversation read.
  virtual void MarkC2CMessageAsRead(const V2KEVString& userID, V2KEVCallback* callback) = 0;
  virtual void MarkGroupMessageAsRead(const V2KEVString& groupID, V2KEVCallback* callback) = 0;
  virtual void MarkAllMessageAsRead(V2KEVCallback* callback) = 0;
};

#endif  // NEROVA_V2KEV_MESSAGE_MANAGER_H_
