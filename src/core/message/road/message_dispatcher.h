// MessageDispatcher: the one entry of every message that reaches the client
// from outside (push, C2C and group synchronisation, history from the
// cloud, long polling). For each message it asks the repeat checker whether
// the message is known; a known one only has a modification applied, a new
// one is routed by type and sub-type either to the notification bus (event
// 10003) or to the new-message handling: the sender's cached profile is
// updated, the message stored, events 10004, 10017, 10022 and 10032 posted
// and the app's message observer called.
//
// Dispatch takes an optional |settled| callback that runs once the message
// is through: after its row is on disk (with whether the database wrote
// it), or at once when nothing is to be stored (true: a known message, a
// notification); false when it could not be handled (no repeat checker or
// storage). The C2C synchroniser waits on it before it moves its cookie. A
// stored message reaches the app's observer at that moment too, not before,
// and only when its row was written; the repeat checker holds its key until
// then, so a message whose row failed is taken again when it comes again.
// Its conversation hears of it (10004) at that moment too, so the
// conversation's write never reaches the disk before the row; so does the
// group's read position (10017) for a message the user sent elsewhere. A
// message the user sent that the server pushes back changed is reported
// (10004, the observer's OnReceiveMessageModified) once the row's update
// has answered, so that a read made on that news finds the new content.
//
// Messages are announced (10004, the observer, 10032) in the order they
// were dispatched, one conversation at a time (DeliveryOrder): a message
// whose repeat check or row write takes longer holds back those behind it
// in its conversation, so a sender's texts reach the app in the order they
// came. With a conversation provider, the app and 10032 hear of a message
// only once its conversation has taken it (AfterConversationUpdates): a
// conversation list or unread count read on that news includes it. The
// message is settled after that.
//
// A pushed group tip about a group the user is not in (by the group
// module's count) goes no further than the notification bus: stored, it
// would make a conversation of that group, whose information would then be
// fetched and kept as if the user were in it. Only the tip that names the
// user among those who joined may come before the group is known as
// joined. The message center asks the same question before a push moves
// the group's sequence mark, so such a tip starts no fetch of a gap.
//
// Uninit drops every repeat check and row write still in flight, so the
// messages of one session never land in the next user's.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_MESSAGE_DISPATCHER_H_
#define NEROVA_CORE_MESSAGE_ROAD_MESSAGE_DISPATCHER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/observer/im_message_observer.h"
#include "core/message/road/delivery_order.h"
#include "core/message/road/message_source.h"
#include "core/model/message/message.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class BriefGroupInfoProvider;
class BriefUserInfoProvider;
class ConversationProvider;
class MessageStorage;
class RepeatMessageChecker;

class MessageDispatcher {
 public:
  using MessagePtr = std::shared_ptr<im::Message>;

  // Events posted.
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kConversationMessageEvent = 10004;
  static constexpr int32_t kProfileChangedEvent = 10014;
  static constexpr int32_t kGroupUnreadExcludedEvent = 10016;
  static constexpr int32_t kOwnGroupMessageEvent = 10017;
  static constexpr int32_t kPrivateGroupMessageEvent = 10022;
  static constexpr int32_t kNewMessageEvent = 10032;
  // Event heard: messages delivered with a group join.
  static constexpr int32_t kGroupJoinMessagesEvent = 10024;
  // Server configuration number that lets a pushed message start a log
  // upload (sub-type 34); without it such a message is dropped.
  static constexpr char kAllowLogUploadByMessageKey[] = "enable_log_upload_by_message";

  MessageDispatcher();
  MessageDispatcher(const MessageDispatcher&) = delete;
  MessageDispatcher& operator=(const MessageDispatcher&) = delete;
  virtual ~MessageDispatcher();

  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  void SetBriefGroupInfoProvider(BriefGroupInfoProvider* provider) { group_info_provider_ = provider; }
  // Where the app's news of a message waits for its conversation; none:
  // the app hears of it once its row is written.
  void SetConversationProvider(ConversationProvider* provider) { conversation_provider_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void SetRepeatMessageChecker(std::weak_ptr<RepeatMessageChecker> checker) {
    repeat_message_checker_ = std::move(checker);
  }
  void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) { message_observer_ = std::move(observer); }
  // Where the login user's tiny ID comes from (GetSelfTinyID unless a test
  // installs another).
  using SelfTinyIDSource = uint64_t (*)();
  void SetSelfTinyIDSource(SelfTinyIDSource source) { self_tiny_id_ = source; }

  void Init();
  void Uninit();

  using SettledCallback = base::OnceCallback<void(bool stored)>;
  void Dispatch(MessagePtr message, MessageSource source, SettledCallback settled = {});

  // Whether |message| is a group tip of a group the user is not in (false
  // without a group module). |about_user| is set to whether it names the
  // user (joined, left, removed, role changed): such a tip is still stored
  // when pushed, any other is not.
  bool IsTipOfGroupNotJoined(const im::Message& message, bool* about_user) const;

 private:
  struct Pending;

  void CheckRepeatMessage(std::unique_ptr<Pending> pending);
  void OnCheckRepeatMessage(std::unique_ptr<Pending> pending, int code, const std::string& text, bool exists);
  void HandleKnownMessage(Pending* pending);
  // A message the user sent, pushed back changed by the server: its row
  // takes the new content, and once that write has answered (at once when
  // nothing could be written) event 10004 and the app's observer hear of
  // the change.
  void StoreServerModification(const MessagePtr& message);
  void OnServerModificationStored(const MessagePtr& message, int code, const std::string& text);
  void ReportModified(const MessagePtr& message);
  // Group sequence quality of a received message (nothing for broadcasts).
  void ReportGroupMessageReceived(const im::Message& message, MessageSource source);
  void Route(std::unique_ptr<Pending> pending);
  // Messages are announced (10004, the observer, 10032) in the order they
// were dispatched, one conversation at a time (DeliveryOrder): a message
// whose repeat check or row write takes longer holds back those behind it
// in its conversation, so a sender's texts reach the app in the order they
// came. With a conversation provider, the app and 10032 hear of a message
// only once its conversation has taken it (AfterConversationUpdates): a
// conversation list or unread count read on that news includes it. The
// message is settled after that.
//
// A pushed group tip about a group the user is not in, other than one
  // about the user (joined, left, removed, role changed).
  bool IsTipOfGroupNotJoined(const Pending& pending) const;
  // The checker forgets the key of such a tip, which is dropped unstored.
  void ForgetDroppedKey(Pending* pending);
  void HandleNewMessage(std::unique_ptr<Pending> pending);
  void UpdateMessageSenderUserInfo(im::Message* message);
  void HandleComplete(std::unique_ptr<Pending> pending, uint32_t source);
  // In the message's turn of its conversation's line: its conversation
  // takes it (10004, when |conversation|), and when |reported| the app and
  // event 10032 hear of it once the conversation has; a group tip's 10003
  // follows.
  void Announce(std::unique_ptr<Pending> pending, uint32_t source, bool conversation, bool reported);
  // The app and event 10032 hear of the message when |reported|; then a
  // group tip's event 10003, which follows the app's news.
  void ReportAndNotify(Pending* pending, bool reported);
  // Event 10017: the group's read position moves to the user's own message.
  void PostOwnGroupMessage(const im::Message& message);
  // Event 10004: the message's conversation takes it.
  void PostConversationMessage(const MessagePtr& message, uint32_t source);
  void Notify(const Pending& pending);
  void NotifyObserver(const im::Message& message);
  // The app's observer and event 10004 hear of a new message.
  void Report(const MessagePtr& message);
  void OnGroupJoinMessages(const std::vector<std::string>& encoded);
  void NotifyMessageWhenJoinGroup(const std::vector<MessagePtr>& messages);

  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  BriefGroupInfoProvider* group_info_provider_ = nullptr;
  ConversationProvider* conversation_provider_ = nullptr;
  std::weak_ptr<MessageStorage> message_storage_;
  std::weak_ptr<RepeatMessageChecker> repeat_message_checker_;
  std::weak_ptr<im::IMMessageObserver> message_observer_;
  SelfTinyIDSource self_tiny_id_;
  bool listening_ = false;
  DeliveryOrder order_;
  base::WeakPtrFactory<MessageDispatcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_MESSAGE_DISPATCHER_H_
