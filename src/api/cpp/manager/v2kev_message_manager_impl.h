// V2KEVMessageManagerImpl: the message manager of the C++ interface: the
// message factories, the send, the advanced listener registrations
// (forwarded to the engine observer while it exists, held by weak
// reference), and the operations on existing messages. Stateless otherwise:
// the factories work on their arguments only, on the calling thread; an
// operation keeps no record of itself, its engine callbacks hold only the
// app's callback identity. Any thread. Owned by V2KEVManagerImpl.
//
// The operations live in one file per area: factories and send
// (v2kev_message_manager_impl.cc), receive options and history (_options),
// revoke, modify, delete and local storage (_storage), search (_search),
// read marks and receipts (_receipts), extensions, reactions and translation
// (_extensions).
#ifndef NEROVA_API_CPP_MANAGER_V2KEV_MESSAGE_MANAGER_IMPL_H_
#define NEROVA_API_CPP_MANAGER_V2KEV_MESSAGE_MANAGER_IMPL_H_

#include <memory>

#include "nerova/V2KEVMessageManager.h"

// A forward declaration is enough, because the class is used here only through smart pointers.
// Users of this header do not need the observer's own header.
class V2KEVEngineObserver;

// Two ways of reporting refusals meet in this class. The factories have no callback, so they log
// the reason and return a default message, which the caller has to recognise before sending.
// Operations take a callback and report errors through it.
class V2KEVMessageManagerImpl : public V2KEVMessageManager {
 public:
  // The observer is taken as a shared pointer but not kept alive by it. Its owner must hold it for
  // as long as listener registrations should take effect.
  explicit V2KEVMessageManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer);
  ~V2KEVMessageManagerImpl() override;

  // Passes the raw pointer to the observer. After the observer has gone, the call does nothing and
  // gives no sign of it.
  void AddAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) override;
  // Like the registration, has no effect once the observer is gone.
  void RemoveAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) override;

  // Refuses an empty text.
  V2KEVMessage CreateTextMessage(const V2KEVString& text) override;
  // Needs both a text and at least one user; for a text without mentions use CreateTextMessage.
  V2KEVMessage CreateTextAtMessage(const V2KEVString& text, const NQV2KEVStringVector& atUserList) override;
  V2KEVMessage CreateCustomMessage(const V2KEVBuffer& data) override;
  // Adds two optional texts to the one-argument form. data must still have at least one byte.
  V2KEVMessage CreateCustomMessage(const V2KEVBuffer& data, const V2KEVString& description,
                                   const V2KEVString& extension) override;
  V2KEVMessage CreateImageMessage(const V2KEVString& imagePath) override;
  // Only the path is checked; duration is taken as given.
  V2KEVMessage CreateSoundMessage(const V2KEVString& audioFilePath, uint32_t duration) override;
  // The three strings are all required, including the snapshot path: a video without a preview
  // picture is refused.
  V2KEVMessage CreateVideoMessage(const V2KEVString& videoFilePath, const V2KEVString& type, uint32_t duration,
                                  const V2KEVString& snapshotPath) override;
  // Path and display name are both required.
  V2KEVMessage CreateFileMessage(const V2KEVString& filePath, const V2KEVString& fileName) override;
  // Has no refusal, so the result is a location message whatever the arguments are.
  V2KEVMessage CreateLocationMessage(const V2KEVString& desc, double longitude, double latitude) override;
  // Accepts empty data, unlike CreateCustomMessage.
  V2KEVMessage CreateFaceMessage(uint32_t index, const V2KEVBuffer& data) override;
  // Takes 1 to 300 messages, each sent successfully and free of group tips; one that is not
  // refuses the whole call. title may be empty, compatibleText may not. At most five abstracts are
  // kept, each shortened to no more than 100 bytes at a character boundary.
  V2KEVMessage CreateMergerMessage(const NQV2KEVMessageVector& messageList, const V2KEVString& title,
                                   const NQV2KEVStringVector& abstractList,
                                   const V2KEVString& compatibleText) override;
  // Sets the same condition on its source as CreateMergerMessage does on each of its messages. A
  // message still being sent cannot be forwarded.
  V2KEVMessage CreateForwardMessage(const V2KEVMessage& message) override;
  // Refuses an empty receiver list and a message that already mentions group members. The given
  // list takes the place of an earlier one.
  V2KEVMessage CreateTargetedGroupMessage(const V2KEVMessage& message,
                                          const NQV2KEVStringVector& receiverList) override;
  // Returns a new message with its @ list replaced; the argument stays unchanged.
  V2KEVMessage CreateAtSignedGroupMessage(const V2KEVMessage& message,
                                          const NQV2KEVStringVector& atUserList) override;
  // One of receiver and groupID must be set; with both, the message goes to the group and receiver
  // becomes its target unless targets are already present. message is changed: on a started send
  // it receives sender, time, random, name, face URL, status and ID. An empty return value means
  // that the call was refused. callback may be null, in which case a refusal shows only in that
  // empty value.
  V2KEVString SendMessage(V2KEVMessage& message, const V2KEVString& receiver, const V2KEVString& groupID,
                          V2KEVMessagePriority priority, bool onlineUserOnly,
                          const V2KEVOfflinePushInfo& offlinePushInfo, V2KEVSendCallback* callback) override;

  void SetC2CReceiveMessageOpt(const NQV2KEVStringVector& userIDList, V2KEVReceiveMessageOpt opt,
                               V2KEVCallback* callback) override;
  void GetC2CReceiveMessageOpt(const NQV2KEVStringVector& userIDList,
                               V2KEVValueCallback<NQV2KEVReceiveMessageOptInfoVector>* callback) override;
  void SetGroupReceiveMessageOpt(const V2KEVString& groupID, V2KEVReceiveMessageOpt opt,
                                 V2KEVCallback* callback) override;
  void SetAllReceiveMessageOpt(V2KEVReceiveMessageOpt opt, int32_t startHour, int32_t startMinute, int32_t startSecond,
                               uint32_t duration, V2KEVCallback* callback) override;
  // Differs from the overload above in how the start is given: one uint32_t here, three int32_t
  // parts there. The number of arguments tells the two apart.
  void SetAllReceiveMessageOpt(V2KEVReceiveMessageOpt opt, uint32_t startTimeStamp, uint32_t duration,
                               V2KEVCallback* callback) override;
  void GetAllReceiveMessageOpt(V2KEVValueCallback<V2KEVReceiveMessageOptInfo>* callback) override;
  void GetHistoryMessageList(const V2KEVMessageListGetOption& option,
                             V2KEVValueCallback<NQV2KEVMessageVector>* callback) override;

  void RevokeMessage(const V2KEVMessage& message, V2KEVCallback* callback) override;
  void ModifyMessage(const V2KEVMessage& message, V2KEVCompleteCallback<V2KEVMessage>* callback) override;
  void DeleteMessages(const NQV2KEVMessageVector& messages, V2KEVCallback* callback) override;
  void ClearC2CHistoryMessage(const V2KEVString& userID, V2KEVCallback* callback) override;
  void ClearGroupHistoryMessage(const V2KEVString& groupID, V2KEVCallback* callback) override;
  V2KEVString InsertGroupMessageToLocalStorage(V2KEVMessage& message, const V2KEVString& groupID,
                                               const V2KEVString& sender,
                                               V2KEVValueCallback<V2KEVMessage>* callback) override;
  V2KEVString InsertC2CMessageToLocalStorage(V2KEVMessage& message, const V2KEVString& userID,
                                             const V2KEVString& sender,
                                             V2KEVValueCallback<V2KEVMessage>* callback) override;
  void FindMessages(const NQV2KEVStringVector& messageIDList,
                    V2KEVValueCallback<NQV2KEVMessageVector>* callback) override;

  void SearchLocalMessages(const V2KEVMessageSearchParam& searchParam,
                           V2KEVValueCallback<V2KEVMessageSearchResult>* callback) override;
  void SearchCloudMessages(const V2KEVMessageSearchParam& searchParam,
                           V2KEVValueCallback<V2KEVMessageSearchResult>* callback) override;

  void SendMessageReadReceipts(const NQV2KEVMessageVector& messageList, V2KEVCallback* callback) override;
  void GetMessageReadReceipts(const NQV2KEVMessageVector& messageList,
                              V2KEVValueCallback<NQV2KEVMessageReceiptVector>* callback) override;
  void GetGroupMessageReadMemberList(const V2KEVMessage& message, V2KEVGroupMessageReadMembersFilter filter,
                                     uint64_t nextSeq, uint32_t count,
                                     V2KEVValueCallback<V2KEVGroupMessageReadMemberList>* callback) override;

  // The answer holds a result vector and not a bare success, so callers should read the entries as
  // well as the code.
  void SetMessageExtensions(const V2KEVMessage& message, const NQV2KEVMessageExtensionVector& extensions,
                            V2KEVValueCallback<NQV2KEVMessageExtensionResultVector>* callback) override;
  void GetMessageExtensions(const V2KEVMessage& message,
                            V2KEVValueCallback<NQV2KEVMessageExtensionVector>* callback) override;
  // Shares its answer type and its conversion with SetMessageExtensions.
  void DeleteMessageExtensions(const V2KEVMessage& message, const NQV2KEVStringVector& keys,
                               V2KEVValueCallback<NQV2KEVMessageExtensionResultVector>* callback) override;
  void AddMessageReaction(const V2KEVMessage& message, const V2KEVString& reactionID,
                          V2KEVCallback* callback) override;
  void RemoveMessageReaction(const V2KEVMessage& message, const V2KEVString& reactionID,
                             V2KEVCallback* callback) override;
  // Sends the keys of the messages, so messages without a valid identity have nothing for the
  // engine to look up.
  void GetMessageReactions(const NQV2KEVMessageVector& messageList, uint32_t maxUserCountPerReaction,
                           V2KEVValueCallback<NQV2KEVMessageReactionResultVector>* callback) override;
  // Paged: pass the nextSeq of the last answer to continue, and stop when isFinished is set.
  void GetAllUserListOfMessageReaction(const V2KEVMessage& message, const V2KEVString& reactionID, uint32_t nextSeq,
                                       uint32_t count,
                                       V2KEVValueCallback<V2KEVMessageReactionUserResult>* callback) override;
  // Refuses an empty text list or target language at once. The answer maps strings to strings, so
  // its entries are found by text and not by index.
  void TranslateText(const NQV2KEVStringVector& sourceTextList, const V2KEVString& sourceLanguage,
                     const V2KEVString& targetLanguage,
                     V2KEVValueCallback<NQV2KEVStringToV2KEVStringMap>* callback) override;

  void MarkC2CMessageAsRead(const V2KEVString& userID, V2KEVCallback* callback) override;
  void MarkGroupMessageAsRead(const V2KEVString& groupID, V2KEVCallback* callback) override;
  void MarkAllMessageAsRead(V2KEVCallback* callback) override;

  // The file name under which the operations log.
  static constexpr char kFile[] = "V2KEVMessageManagerImpl.cpp";

 private:
  // Locked anew for each registration, so the observer may disappear between two calls without
  // leaving a dangling pointer here.
  std::weak_ptr<V2KEVEngineObserver> observer_;
};

#endif  // NEROVA_API_CPP_MANAGER_V2KEV_MESSAGE_MANAGER_IMPL_H_
