// MessageDelete: deletes messages. One message on this device only; a list
// of messages of one conversation on the server and here (at most the
// server configuration's "cloud_message_delete_config" max_count, 50 by
// default, and one such call per server second); the local messages of a
// conversation, optionally within a time range; and the whole history of a
// C2C or group conversation on the server and here.
//
// A deleted message stays in the table with status 4; a cleared history is
// removed. A cloud delete first sorts out the messages that never reached
// the server (status 3 send failed, 5 local imported): those are deleted
// here only. The server deletes the chosen messages from the requesting
// user's own cloud history (the peer's copy stays); the local rows change
// only once it has accepted.
//
// After each deletion the conversation module hears, through events, what
// changed: 10004 (reason 10) with the conversation's new last message or
// null after a history clear, 10006 the peer's conversation read after a
// C2C clear, 10013 and 10017 after a group clear, 10016 the sequences of
// deleted group messages, 10019 the received C2C messages deleted in the
// cloud.
//
// Logic thread only. Answers of the long connection, the ID converter, the
// conversation provider and the storage are bound to a weak reference and
// dropped when this object is gone. Owned by MessageCenter.
#ifndef NEROVA_CORE_MESSAGE_DELETE_MESSAGE_DELETE_H_
#define NEROVA_CORE_MESSAGE_DELETE_MESSAGE_DELETE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/conversation/conversation_key.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "platform/base/weak_ptr.h"

class ConversationProvider;
class MessageStorage;
class NotifyCenter;

class MessageDelete {
 public:
  static constexpr char kC2CDeleteCommand[] = "im_open_msg.delete_c2c_ramble";
  static constexpr char kGroupDeleteCommand[] = "group_open_svc.delete_group_ramble_msg";
  static constexpr char kCommunityDeleteCommand[] = "million_group_open_svc.delete_group_ramble_msg";
  static constexpr char kClearCommand[] = "Recentcontact.ClearMsg_PB";
  static constexpr char kTopicClearCommand[] = "million_group_open_svc.clear_group_ramble_msg";
  static constexpr char kDeleteConfigKey[] = "cloud_message_delete_config";
  static constexpr uint64_t kDefaultMaxCount = 50;
  static constexpr int32_t kConversationMessageEvent = 10004;
  static constexpr int32_t kC2CUnreadEvent = 10006;
  static constexpr int32_t kDeleteGroupAtEvent = 10013;
  static constexpr int32_t kGroupSequencesGoneEvent = 10016;
  static constexpr int32_t kGroupReadSequenceEvent = 10017;
  static constexpr int32_t kC2CReceivedDeletedEvent = 10019;
  static constexpr uint32_t kDeleteReason = 10;
  static constexpr int32_t kInvalidParamsCode = 6017;
  static constexpr int32_t kInvalidConversationCode = 6011;
  static constexpr int32_t kFrequencyLimitCode = 7008;
  static constexpr int32_t kMissingCollaboratorCode = 7012;

  // |notify_center| null: the process's.
  explicit MessageDelete(NotifyCenter* notify_center = nullptr);
  MessageDelete(const MessageDelete&) = delete;
  MessageDelete& operator=(const MessageDelete&) = delete;
  ~MessageDelete();

  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  // Not owned; null detaches.
  void SetConversationProvider(ConversationProvider* provider) { conversation_delegate_ = provider; }
  void Init() {}
  // The end of a login session: the next session's first cloud delete is
  // not refused for this one's (one accepted call per server second holds
  // within a session).
  void Uninit() { last_cloud_delete_time_ = 0; }

  // Marks the message deleted here and answers (0, "OK") at once; the
  // conversation learns its new last message (10004), a group the sequence
  // gone (10016).
  void DeleteLocalMessage(const im::MessageKey& key, ResultCallback callback);
  // Deletes the messages (one conversation) on the server and, once
  // accepted, here. Answers once: 6017 for an empty or too long list, a
  // type other than C2C or group, or keys of two conversations; 7008 for a
  // second call within one server second; the server's code and text;
  // (0, "OK").
  void DeleteCloudMessageList(const std::vector<im::MessageKey>& keys, ResultCallback callback);
  // Deletes the conversation's stored messages whose time lies in [begin,
  // end] (0: open end), compacting the database afterwards with
  // |release_space|. |done| (may be null) hears the database's result.
  void ClearLocalHistoryMessage(const im::ConversationKey& key, uint64_t begin_time, uint64_t end_time,
                                bool release_space, ResultCallback done = {});
  // Clears the whole history of the conversation on the server, then here.
  // Answers once: 6017 for an empty ID, 6011 for a user without a tiny ID,
  // the server's code and text, or (0, "OK") as soon as the server accepted
  // (the local clear follows).
  void ClearC2CCloudMessage(const std::string& user_id, ResultCallback callback);
  void ClearGroupCloudMessage(const std::string& group_id, ResultCallback callback);

  // For tests: the server second of the last accepted cloud delete.
  uint64_t last_cloud_delete_time() const { return last_cloud_delete_time_; }

 private:
  // Marks |keys| deleted and tells the conversation of the first key its
  // new last message.
  void DeleteMessageFromLocalStorage(const std::vector<im::MessageKey>& keys);
  void OnGetLastMessageAfterDelete(im::ConversationKey conversation, int code, const std::string& message,
                                   std::shared_ptr<im::Message> last);

  uint64_t CloudDeleteLimit() const;
  void GetLocalMessageList(std::vector<im::MessageKey> keys, ResultCallback callback);
  void OnGetLocalMessageList(std::vector<im::MessageKey> keys, ResultCallback callback, int code,
                             const std::string& message, std::vector<std::shared_ptr<im::Message>> stored);
  void HandleIDConvertResponseForDeleteCloudMessage(std::vector<im::MessageKey> keys, ResultCallback callback,
                                                    const std::map<std::string, uint64_t>& tiny_ids);
  void HandleDeleteC2CCloudMessageResponse(std::vector<im::MessageKey> keys, ResultCallback callback, int32_t code,
                                           const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void SendDeleteGroupCloudMessageRequest(const std::string& group_id, std::vector<im::MessageKey> keys,
                                          ResultCallback callback);
  void HandleDeleteGroupCloudMessageResponse(std::string group_id, std::vector<im::MessageKey> keys,
                                             ResultCallback callback, int32_t code, const std::string& message,
                                             im::basic::NQCopyOnWriteBuffer body);

  void HandleIDConvertResponseForClearCloudMessage(std::string user_id, ResultCallback callback,
                                                   const std::map<std::string, uint64_t>& tiny_ids);
  void ClearCloudMessage(uint32_t type, const std::string& user_id, uint64_t peer_tiny_id,
                         const std::string& group_id, ResultCallback callback);
  void HandleClearCloudMessageResponse(uint32_t type, std::string user_id, std::string group_id,
                                       ResultCallback callback, int32_t code, const std::string& message,
                                       im::basic::NQCopyOnWriteBuffer body);
  void ProcessClearC2CCloudMessageResponse(const std::string& user_id);
  void ProcessClearGroupCloudMessageResponse(const std::string& group_id);
  void OnGetConversation(int32_t code, const std::string& message, std::unique_ptr<im::Conversation> conversation);

  NotifyCenter* notify_center_;
  std::weak_ptr<MessageStorage> message_storage_;
  ConversationProvider* conversation_delegate_ = nullptr;
  // Server time in whole seconds; 0 at construction, kept across logins.
  uint64_t last_cloud_delete_time_ = 0;
  base::WeakPtrFactory<MessageDelete> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_DELETE_MESSAGE_DELETE_H_
