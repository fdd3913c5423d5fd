// MessageReadReport: marks a conversation read. It reports the user's new
// read position of a C2C conversation (a read time, "im_open_msg.msg_report")
// or of a group conversation (a read sequence, "group_open_svc.
// group_msg_report", or the "million_group_open_svc." one for a community)
// and, once the server has accepted it, moves the local position through
// the event bus: 10006 (C2C read time and unread count), 10013 (mentions of
// the messages now read), 10017 (group read sequence). It also applies the
// server's read notify (sub type 92: positions read on another device) and
// receipt notify (sub type 93: how far a C2C peer has read, event 10007 and
// the app's read receipts).
//
// A read position never moves back: a report below the known one is
// refused with 6017 before anything is sent, and nothing local changes
// after a failure.
//
// Logic thread only; every callback handed to the provider, the ID
// converter, the storage or the long connection is bound to a weak
// reference. Work begun before an Uninit (a logout) ends at its next step:
// a call is answered 7009 and no event is posted, so that one user's read
// positions never reach the next user's conversations. Owned by
// MessageCenter.
#ifndef NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_H_
#define NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation/conversation.h"
#include "core/model/message/message.h"
#include "core/model/receipt/c2c_message_receipt_info.h"
#include "platform/base/weak_ptr.h"

class ConversationProvider;
class MessageReadReportDelegate;
class MessageStorage;
class NotifyCenter;

class MessageReadReport {
 public:
  static constexpr char kC2CReportCommand[] = "im_open_msg.msg_report";
  static constexpr char kGroupReportCommand[] = "group_open_svc.group_msg_report";
  static constexpr char kCommunityReportCommand[] = "million_group_open_svc.group_msg_report";
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kC2CUnreadEvent = 10006;
  static constexpr int32_t kReceiptEvent = 10007;
  static constexpr int32_t kDeleteGroupAtEvent = 10013;
  static constexpr int32_t kGroupReadSequenceEvent = 10017;
  static constexpr uint32_t kReadNotifySubType = 92;
  static constexpr uint32_t kReceiptNotifySubType = 93;

  explicit MessageReadReport(NotifyCenter* notify_center = nullptr);
  virtual ~MessageReadReport();
  MessageReadReport(const MessageReadReport&) = delete;
  MessageReadReport& operator=(const MessageReadReport&) = delete;

  void SetDelegate(MessageReadReportDelegate* delegate) { delegate_ = delegate; }
  void SetConversationProvider(ConversationProvider* provider) { conversation_delegate_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void Init();
  void Uninit();

  // |read_time| seconds, 0 for up to now. Answers once, on the logic thread.
  void SetC2CMessageRead(const std::string& user_id, uint64_t read_time, ResultCallback callback);
  // |read_sequence| 0 (or above the latest) for up to the latest.
  void SetGroupMessageRead(const std::string& group_id, uint64_t read_sequence, ResultCallback callback);

  // Event 10003.
  void OnReceiveNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  struct ReadReportContext {
    uint64_t session = 0;
    std::unique_ptr<im::Conversation> conversation;
    uint64_t c2c_read_time = 0;
    uint64_t group_read_sequence = 0;
    ResultCallback callback;
  };
  using ContextPtr = std::unique_ptr<ReadReportContext>;

  // False (after answering 7009) when the call began before the last
  // Uninit.
  bool IsCurrent(ContextPtr& context);
  void OnGetConversation(ContextPtr context, int32_t code, const std::string& message,
                         std::unique_ptr<im::Conversation> conversation);
  void OnGetPeerTinyID(ContextPtr context, const std::map<std::string, uint64_t>& tiny_ids);
  void SendC2CMessageReadRequest(ContextPtr context);
  void HandleC2CMessageReadResponse(ContextPtr context, int32_t code, const std::string& message,
                                    im::basic::NQCopyOnWriteBuffer body);
  void UpdateC2CUnreadInfo(ContextPtr context, int code, const std::string& message, uint64_t count);
  void SendGroupMessageReadRequest(ContextPtr context);
  void HandleGroupMessageReadResponse(ContextPtr context, int32_t code, const std::string& message,
                                      im::basic::NQCopyOnWriteBuffer body);

  void HandleMessageReadNotify(const im::Message& message);
  void GetLocalC2CUnreadMessageCount(uint64_t session, std::vector<C2CUnreadInfo> infos,
                                     const std::map<uint64_t, std::string>& ids);
  void OnGetLocalC2CUnreadCount(uint64_t session, C2CUnreadInfo info, int code, const std::string& message,
                                uint64_t count);
  void HandleMessageReceiptNotify(const im::Message& message);
  void UpdateC2CReceiptInfo(uint64_t session, std::vector<im::C2CMessageReceiptInfo> receipts,
                            const std::map<uint64_t, std::string>& ids);

  NotifyCenter* notify_center_;
  MessageReadReportDelegate* delegate_ = nullptr;
  ConversationProvider* conversation_delegate_ = nullptr;
  std::weak_ptr<MessageStorage> message_storage_;
  bool listening_ = false;
  uint64_t session_ = 0;

  base::WeakPtrFactory<MessageReadReport> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_H_
