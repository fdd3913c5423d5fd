// MessageReadReceipt: read receipts of single messages.
//
// Sending: the user's receipts for messages of others that asked for one
// are queued (an ordered set of keys) and sent in batches, one batch a
// second while keys are pending, at most one batch on its way: a group
// batch holds up to 100 messages of one group ("group_open_svc.
// group_msg_receipt"), a C2C batch every pending message of one peer
// ("im_open_msg.c2c_msg_read_receipt"). A batch the server accepted marks
// its messages' receipt as sent (flag bit 8); a failed batch is dropped,
// never retried. Keys of the user's own messages are never queued, and a
// C2C key is queued only when its stored message asked for a receipt that
// was not sent yet.
//
// Counting: the read and unread counts of the user's group messages
// ("group_open_svc.get_group_msg_receipt", stored with the messages; the
// stored counts answer while the network is down), and one page of the
// members who have or have not read one group message ("group_open_svc.
// get_group_msg_receipt_detail"; see message_read_receipt_members.cc).
//
// Notifies (event 10003): sub type 101, a peer has read C2C messages; sub
// type 23, group system notices of kind 19 carrying group counts. Only
// entries that name the user's own messages are stored and reported.
//
// Logic thread only. Owned by MessageCenter; every callback is bound to a
// weak reference. A request begun before Uninit (logout) answers 7009
// "interrupt by uninit" at its next step and changes nothing stored.
#ifndef NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_H_
#define NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/provider/brief_group_member_info_provider.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/store/message_storage_codec.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/receipt/group_message_receipt_info.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/weak_ptr.h"

class MessageReadReceiptDelegate;
class MessageStorage;
class NotifyCenter;

class MessageReadReceipt {
 public:
  static constexpr char kC2CReceiptCommand[] = "im_open_msg.c2c_msg_read_receipt";
  static constexpr char kGroupReceiptCommand[] = "group_open_svc.group_msg_receipt";
  static constexpr char kGetGroupReceiptCommand[] = "group_open_svc.get_group_msg_receipt";
  static constexpr char kGetGroupReadMembersCommand[] = "group_open_svc.get_group_msg_receipt_detail";
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr uint32_t kC2CReceiptNotifySubType = 101;
  static constexpr uint32_t kGroupNotifySubType = 23;
  static constexpr int32_t kGroupReadNoticeType = 19;
  static constexpr uint32_t kReceiptSentFlag = 8;
  // A group batch carries at most this many messages.
  static constexpr size_t kGroupBatchLimit = 100;
  // Pending keys from which a warning is logged (they are queued all the same).
  static constexpr size_t kPendingWarning = 1001;
  // Entries kept per list in a message's stored read members.
  static constexpr size_t kStoredMemberLimit = 1000;
  static constexpr int64_t kBatchDelayMicroseconds = 1000000;

  using GroupReceiptsCallback = ModuleCallback<const std::vector<im::GroupMessageReceiptInfo>&>;
  using ReadMembersCallback = ModuleCallback<const im::GroupMessageReadMembers&>;

  explicit MessageReadReceipt(NotifyCenter* notify_center = nullptr);
  virtual ~MessageReadReceipt();
  MessageReadReceipt(const MessageReadReceipt&) = delete;
  MessageReadReceipt& operator=(const MessageReadReceipt&) = delete;

  void SetDelegate(MessageReadReceiptDelegate* delegate) { delegate_ = delegate; }
  void SetBriefGroupMemberInfoProvider(BriefGroupMemberInfoProvider* provider) { group_member_delegate_ = provider; }
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  // Listens to event 10003.
  void Init();
  // Stops listening, forgets the pending keys and stops the batch timer.
  void Uninit();

  // Queues receipts for messages the user received and answers (0, "") at
  // once; 6017 for an empty list, 9508 while the network is down. The later
  // sending reports nothing to the caller.
  void SendMessageReceipts(const std::vector<im::MessageKey>& keys, ResultCallback callback);
  // The counts of messages of one group: from the server while the network
  // is up (and stored), else from the stored messages.
  void GetGroupMessageReceipts(const std::vector<im::MessageKey>& keys, GroupReceiptsCallback callback);
  // One page of the read (filter 0) or unread (filter 1) members of the
  // user's own group message that asked for receipts and was sent.
  void GetGroupMessageReadMembers(std::unique_ptr<im::Message> message, uint32_t filter, uint64_t next_sequence,
                                  uint32_t count, ReadMembersCallback callback);

  // Event 10003.
  void OnReceiveNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);

  // For tests.
  size_t pending_receipt_count() const { return pending_keys_.size(); }
  bool scheduled() const { return scheduled_; }
  bool timer_running() const { return receipt_timer_.IsRunning(); }
  // Runs the due batch now.
  void FireReceiptTimerForTesting() { receipt_timer_.FireNow(); }

 private:
  using ReadMemberList = MessageStorageCodec::ReadMemberList;
  struct ReadMembersContext {
    uint64_t session = 0;
    im::MessageKey key;
    uint32_t filter = 0;
    uint64_t next_sequence = 0;
    uint32_t count = 0;
    im::GroupMessageReadMembers page;
    ReadMembersCallback callback;
  };
  using ContextPtr = std::unique_ptr<ReadMembersContext>;

  // ---- Sending ----
  void OnGetStoredReceiptMessages(uint64_t session, std::vector<im::MessageKey> group_keys, int code,
                                  const std::string& message, std::vector<std::shared_ptr<im::Message>> stored);
  void QueueReceipts(const std::vector<im::MessageKey>& keys);
  void ScheduleNextBatch();
  void InternalSendMessageReceipts();
  void InternalSendGroupMessageReceipts(std::vector<im::MessageKey> batch);
  void OnGetTinyIDByUserID(uint64_t session, std::vector<im::MessageKey> batch,
                           const std::map<std::string, uint64_t>& tiny_ids);
  void InternalSendC2CMessageReceipts(std::vector<im::MessageKey> batch);
  void HandleSendMessageReceiptsResponse(uint64_t session, std::vector<im::MessageKey> batch, int32_t code,
                                         const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  // ---- Counts ----
  void HandleGetServerGroupMessageReceiptsResponse(uint64_t session, std::string group_id,
                                                   std::map<uint32_t, std::string> ids, GroupReceiptsCallback callback,
                                                   int32_t code, const std::string& message,
                                                   im::basic::NQCopyOnWriteBuffer body);
  void OnGetLocalGroupMessageReceipts(GroupReceiptsCallback callback, int code, const std::string& message,
                                      std::vector<std::shared_ptr<im::Message>> messages);

  // ---- Notifies ----
  void HandleC2CMessageReceipt(const std::shared_ptr<im::Message>& message);
  void OnGetUserIDByTinyID(uint64_t session, std::vector<im::MessageKey> keys,
                           const std::map<uint64_t, std::string>& user_ids);
  void HandleGroupMessageReceipt(const std::shared_ptr<im::Message>& message);

  // ---- Read members (message_read_receipt_members.cc) ----
  bool IsCurrent(ContextPtr& context);
  void SendGetGroupReadMembersRequest(ContextPtr context);
  void HandleGetServerGroupMessageReadMembersResponse(ContextPtr context, int32_t code, const std::string& message,
                                                      im::basic::NQCopyOnWriteBuffer body);
  void ConvertReadMembersTinyIDs(ContextPtr context);
  void OnGetReadMembersUserIDs(ContextPtr context, const std::map<uint64_t, std::string>& user_ids);
  void MergeLocalReadMembers(ContextPtr context, int code, const std::string& message, ReadMemberList read,
                             ReadMemberList unread);
  void OnGetLocalGroupMessageReadMembers(ContextPtr context, int code, const std::string& message,
                                         ReadMemberList read, ReadMemberList unread);
  void FillReadMembersInfo(ContextPtr context);
  void OnGetReadMembersGroupMemberInfo(ContextPtr context, int32_t code, const std::string& message,
                                       const GroupMemberInfoMap& members);
  void OnGetReadMembersUserInfo(ContextPtr context, int32_t code, const std::string& message,
                                const BriefUserInfoMap& users);

  NotifyCenter* notify_center_;
  MessageReadReceiptDelegate* delegate_ = nullptr;
  BriefGroupMemberInfoProvider* group_member_delegate_ = nullptr;
  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  std::weak_ptr<MessageStorage> message_storage_;
  base::OneShotTimer receipt_timer_;
  std::set<im::MessageKey> pending_keys_;
  bool scheduled_ = false;
  bool listening_ = false;
  // Moves on at each Uninit: work begun under an older value is stale.
  uint64_t session_ = 0;

  base::WeakPtrFactory<MessageReadReceipt> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_H_
