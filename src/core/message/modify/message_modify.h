// MessageModify: changes the content of a message already sent, on the
// server ("im_open_msg.modify_msg") and in local storage, and applies the
// modify notifies the server pushes when a message was changed elsewhere
// (sub type 100 of event 10003). The server keeps the authoritative
// version: when it refuses a modification and returns its own version,
// that version replaces the local one and the caller hears 8006.
//
// A modification from elsewhere (a notify, or the server's version after a
// conflict) reaches the app's observer (OnReceiveMessageModified), then the
// conversation module (event 10004, reason 12) and the signaling module
// (event 10033); the caller's own successful modification reaches only the
// caller.
//
// Each change is answered and told once its row is written, so that a
// lookup made then finds the new content. A row that could not be written
// is told to nobody, and the caller hears the storage's failure instead of
// a success (a conflict stays a conflict); the answer still carries the
// content the server holds.
//
// A notify is applied only to a stored message whose sender is the sender
// the notify names (a notify cannot rewrite someone else's message here),
// and never to a deleted or revoked one; the server's message it carries
// must name the same sender too.
//
// Logic thread only; every callback handed to the long connection, the ID
// converter, the profile provider or the storage is bound to a weak
// reference. The 10003 listener lives from Init to Uninit. Owned by
// MessageCenter.
#ifndef NEROVA_CORE_MESSAGE_MODIFY_MESSAGE_MODIFY_H_
#define NEROVA_CORE_MESSAGE_MODIFY_MESSAGE_MODIFY_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/provider/brief_user_info_provider.h"
#include "core/engine/provider/message_provider.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class MessageStorage;
class NotifyCenter;

class MessageModify {
 public:
  static constexpr char kModifyCommand[] = "im_open_msg.modify_msg";
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kConversationMessageEvent = 10004;
  static constexpr int32_t kMessageModifiedEvent = 10033;
  static constexpr uint32_t kModifyReason = 12;
  static constexpr uint32_t kModifyNotifySubType = 100;
  static constexpr int32_t kInvalidStatusCode = 6017;
  static constexpr int32_t kInterruptedCode = 7009;
  static constexpr int32_t kMissingCollaboratorCode = 7012;
  static constexpr int32_t kConflictCode = 8006;
  static constexpr int32_t kDisconnectedCode = 9508;
  static constexpr char kConflictText[] =
      "Message modification conflict, the message you requested to modify has been modified by someone else.";
  static constexpr char kMissingStorageText[] = "invalid message_storage_";
  static constexpr char kInterruptedText[] = "interrupt by uninit";

  // |notify_center| null: the process's.
  explicit MessageModify(NotifyCenter* notify_center = nullptr);
  virtual ~MessageModify();
  MessageModify(const MessageModify&) = delete;
  MessageModify& operator=(const MessageModify&) = delete;

  void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) { message_observer_ = std::move(observer); }
  // Not owned; null detaches.
  void SetBriefUserInfoProvider(BriefUserInfoProvider* provider) { relationship_delegate_ = provider; }
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void Init();
  void Uninit();

  // Sends |message| with its new content. Answers once, always with a
  // message: 6017 "the message status must be sent successfully" (statuses
  // 0, 1, 3) and 9508 "network is disconnected" with the caller's own
  // object; a locally imported message (status 5) is only rewritten here;
  // the server's code and text; 8006 with the server's version after a
  // conflict; (0, "OK") with a copy of the message as stored. Without the
  // message storage (gone at teardown) nothing is written and nothing told:
  // 7012 "invalid message_storage_" instead of a success (a conflict stays
  // 8006); 7009 when this object goes before the row is written.
  void ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback);

  // Event 10003.
  void OnReceiveNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  // The answer of a storage write (MessageStorage's).
  using WriteCallback = base::OnceCallback<void(int code, const std::string& message)>;

  void OnGetTinyIDByUserID(std::unique_ptr<im::Message> message, OwnedMessageCallback callback,
                           const std::map<std::string, uint64_t>& tiny_ids);
  void SendMessageModifyRequest(std::unique_ptr<im::Message> message, OwnedMessageCallback callback);
  void HandleMessageModifyResponse(std::unique_ptr<im::Message> message, OwnedMessageCallback callback,
                                   int32_t code, const std::string& text, im::basic::NQCopyOnWriteBuffer body);

  // |message| takes the stored row's local-only state, is stored by
  // UpdateLocalMessage and, once written, answered with (code, text) (a
  // success whose write failed with the storage's failure).
  void StoreModifiedMessage(std::shared_ptr<im::Message> message, bool notify, int32_t code, std::string text,
                            OwnedMessageCallback callback);
  // Writes the content columns of |message| under its key; once written,
  // with |notify|, completes the sender's profile and reports the
  // modification. |written| receives the write's answer in any case.
  void UpdateLocalMessage(std::shared_ptr<im::Message> message, bool notify, WriteCallback written);
  static void OnLocalMessageUpdated(base::WeakPtr<MessageModify> self, std::shared_ptr<im::Message> message,
                                    bool notify, WriteCallback written, int code,
                                    const std::string& text);
  void GetSenderUserInfo(std::shared_ptr<im::Message> message);
  void OnGetSenderUserInfo(std::shared_ptr<im::Message> message, int32_t code, const std::string& text,
                           const BriefUserInfoMap& infos);
  void NotifyMessageModified(const std::shared_ptr<im::Message>& message);

  void HandleModifiedMessage(const im::Message& message);
  void OnGetUserIDByTinyID(im::MessageKey key, uint32_t risk_type, std::shared_ptr<PbFieldReader> modified,
                           const std::map<uint64_t, std::string>& user_ids);
  void OnGetLocalMessage(im::MessageKey key, uint32_t risk_type, std::shared_ptr<PbFieldReader> modified, int code,
                         const std::string& text, std::shared_ptr<im::Message> stored);

  NotifyCenter* notify_center_;
  std::weak_ptr<im::IMMessageObserver> message_observer_;
  std::weak_ptr<MessageStorage> message_storage_;
  BriefUserInfoProvider* relationship_delegate_ = nullptr;
  bool listening_ = false;
  base::WeakPtrFactory<MessageModify> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_MODIFY_MESSAGE_MODIFY_H_
