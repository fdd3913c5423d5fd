// MessageSender: carries one outgoing C2C or group message from the moment
// the message center hands it over until the server has answered. The
// road, one step per method:
//
//   SendMessage (checks, the size bound, the task) -> StartC2C /
//   StartGroup (sequence, receiver tiny ID or group conversation) ->
//   GetSenderUserInfo ->
//   ConvertTargetUsers -> PrepareSendMessage (store with status 1, repeat
//   checker, sensitive words) -> OnStoredRowWritten (event 10004 once the
//   row is on disk) -> StartUploads (object storage) or CheckRelay (large
//   merged lists) -> SendMessageRequest (the long connection, once the row
//   is on disk) -> OnSendMessageResponse -> SendMessageComplete (row,
//   reports) -> AnnounceResult (events 10017 and 10004, once the row holds
//   the result on disk) -> the caller's completion.
//
// A message without elements, or with more than a receiver keeps (1000,
// also in a merged list), is refused with 6017, and one whose size already
// passes the request limit (SendSizeBound) at once with 9522 and status 3,
// all before any row is written.
// The row goes to disk before the request goes out, and the result to disk
// before the caller hears it: a process killed at any point leaves a row
// that is either settled or still "sending" (SentMessageSettler settles it
// after the next login), never a "sent" the row does not hold. The
// conversation's events follow the row's on-disk answers in the same way,
// so a conversation on disk never describes a row (its key, its status, its
// sequence) that the disk does not hold yet.
//
// Nothing is retried: every failure from the store on ends with status 3
// ("send failed") in the row and in the message handed back. The engine has
// stamped the message (client time, random, sender) before it arrives here;
// the sender never changes those fields.
//
// Tasks are kept by the message unique ID (sender, client time, random);
// CancelSendingMessage finds them there. Uninit (logout) ends every task
// still under way: its uploads are cancelled, its row is set to status 3,
// its completion hears 7009, and nothing that arrives later for it reaches
// the next session.
//
// Owned by the message center, which wires the providers, the shared
// storage and the repeat checker once. Logic thread only; every callback it
// hands out is bound to a weak reference of it.
#ifndef NEROVA_CORE_MESSAGE_SEND_MESSAGE_SENDER_H_
#define NEROVA_CORE_MESSAGE_SEND_MESSAGE_SENDER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/engine/provider/message_provider.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/send/send_message_task.h"
#include "core/services/qorm/qorm_upload_result.h"
#include "platform/base/weak_ptr.h"

class LongConnection;
class MessageRelay;
class MessageStorage;
class QormHelper;
class RepeatMessageChecker;

class MessageSender {
 public:
  static constexpr int32_t kInvalidParameterCode = 6017;
  static constexpr int32_t kNotInitializedCode = 6013;
  static constexpr int32_t kEncodeFailedCode = 6002;
  static constexpr int32_t kInterruptedCode = 7009;
  static constexpr int32_t kInvalidMessageIDCode = 8020;
  static constexpr int32_t kCancelledCode = 8021;
  // A message too large for one request (the long connection's own code
  // for an oversized request).
  static constexpr int32_t kMessageTooLargeCode = 9522;
  static constexpr char kMessageTooLargeText[] = "message size out of limit(1MB)";
  // A merged list whose send body reaches this size travels by relay.
  static constexpr size_t kRelayThreshold = 11264;
  // NotifyCenter: a message of a conversation was stored or sent
  // (conversation key, source, shared message), and a group message was
  // sent (group ID, sequence).
  static constexpr int32_t kMessageStoredEvent = 10004;
  static constexpr int32_t kGroupMessageSentEvent = 10017;
  static constexpr uint32_t kSourceSend = 2;
  static constexpr char kC2CCommand[] = "im_open_msg.msg_send";
  static constexpr char kGroupCommand[] = "group_open_svc.group_msg_send";
  static constexpr char kCommunityCommand[] = "million_group_open_svc.group_msg_send";

  // Null collaborators: the process-wide long connection and object store.
  explicit MessageSender(LongConnection* connection = nullptr, QormHelper* qorm = nullptr);
  MessageSender(const MessageSender&) = delete;
  MessageSender& operator=(const MessageSender&) = delete;
  ~MessageSender();

  // Wiring, once, by the message center. Providers are not owned.
  void SetConversationProvider(ConversationProvider* provider) { conversation_delegate_ = provider; }
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void SetRepeatMessageChecker(std::weak_ptr<RepeatMessageChecker> checker) {
    repeat_message_checker_ = std::move(checker);
  }
  // Replaces the relay of large merged lists (null: none, such sends fail).
  void SetMessageRelay(std::unique_ptr<MessageRelay> relay);

  // Login: nothing to do. Logout: ends every task under way (see above).
  void Init() {}
  void Uninit();

  // Sends |message|. |progress| hears the uploads of its media elements;
  // |completion| runs exactly once, on the logic thread, with the code, the
  // text and a copy of the message in its final state (status, server time,
  // sequence).
  void SendMessage(std::unique_ptr<im::Message> message, SendProgressCallback progress,
                   OwnedMessageCallback completion);
  // Stops the send of |message_id|: uploads cancelled, row deleted, the
  // send's completion hears 8021, then |callback| (0, "", copy). An ID not
  // under way: (8020, ..., null).
  void CancelSendingMessage(const std::string& message_id, OwnedMessageCallback callback);

  size_t task_count() const { return tasks_.size(); }

 private:
  using TaskPtr = std::shared_ptr<SendMessageTask>;

  // The task under |unique_id|, when it is still the one a step was started
  // for (|serial|): a later send of the same message (after a cancel) has
  // steps of its own.
  TaskPtr FindTask(const std::string& unique_id, uint64_t serial) const;
  // Removes the task and answers its completion with |code|, |text|.
  void FailTask(const TaskPtr& task, int32_t code, const std::string& text);
  // False when a merged element's list holds a message that has no relay
  // form (neither C2C nor group).
  static bool MergedListIsRelayable(const im::Message& message);
  // False for a message without a (non-null) element.
  static bool HasElement(const im::Message& message);
  // False when the message, or a message of a merged list it carries,
  // holds more elements than a receiver keeps (MessageEncoder::kMaxElements).
  static bool ElementCountsFit(const im::Message& message);

  void StartC2CMessage(const TaskPtr& task);
  void OnConvertUserIDForC2CMessage(std::string unique_id, uint64_t serial, int32_t code,
                                    const std::map<std::string, uint64_t>& tiny_ids);
  void GetGroupConversationInfo(const TaskPtr& task);
  void OnGetGroupConversationInfo(std::string unique_id, uint64_t serial, int32_t code, const std::string& text,
                                  std::unique_ptr<im::Conversation> conversation);
  void GetMessageSenderUserInfo(const TaskPtr& task);
  void OnGetMessageSenderUserInfo(std::string unique_id, uint64_t serial, int32_t code, const std::string& text,
                                  const BriefUserInfoMap& infos);
  void OnConvertTargetUsers(std::string unique_id, uint64_t serial, const std::map<std::string, uint64_t>& tiny_ids);
  void PrepareSendMessage(const TaskPtr& task);
  // 0, or the sensitive-word filter's code for the first blocked element.
  int32_t CheckSensitiveWords(im::Message* message) const;

  // Media (message_sender_media.cc).
  // Starts one upload per media file; false when there was none.
  bool StartUploads(const TaskPtr& task);
  void OnUploadProgress(std::string unique_id, uint64_t serial, uint64_t upload_id, uint64_t current, uint64_t total);
  void OnUploadDone(std::string unique_id, uint64_t serial, std::string path, uint64_t upload_id, int32_t code,
                    const std::string& text, const std::vector<QormUploadResult>& results);
  void CheckRelay(const TaskPtr& task);
  void OnRelayUploaded(TaskPtr task, int32_t code, const std::string& text, const std::string& pb_key,
                       const std::string& json_key);

  // Sends the request once the stored row is on disk (at once when there
  // is no row).
  void SendMessageRequest(const TaskPtr& task);
  // The "sending" row's on-disk answer: the conversation hears of |sending|
  // (when it was written), and a request waiting for it goes out.
  void OnStoredRowWritten(TaskPtr task, std::shared_ptr<im::Message> sending, int code, const std::string& text);
  void OnSendMessageResponse(TaskPtr task, int32_t code, const std::string& text,
                             im::basic::NQCopyOnWriteBuffer body);
  void SendMessageComplete(const TaskPtr& task);
  // Writes the task's final status (and, on success, time, sequence and
  // content) into its row.
  void UpdateStoredMessage(const TaskPtr& task);
  // Events 10017 (a group message sent) and 10004 (the conversation takes
  // the message in its final state).
  void AnnounceResult(const SendMessageTask& task);

  LongConnection* connection() const;
  QormHelper* qorm() const;

  LongConnection* const connection_;
  QormHelper* const qorm_;
  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  ConversationProvider* conversation_delegate_ = nullptr;
  std::weak_ptr<MessageStorage> message_storage_;
  std::weak_ptr<RepeatMessageChecker> repeat_message_checker_;
  std::unique_ptr<MessageRelay> message_relay_upload_;
  // Message unique ID -> task under way.
  std::map<std::string, TaskPtr> tasks_;
  // The serial of the last task made.
  uint64_t last_serial_ = 0;
  base::WeakPtrFactory<MessageSender> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_SEND_MESSAGE_SENDER_H_
