// MessageExtension: the key/value extensions of sent messages. It sets,
// reads and deletes them on the server ("bravik_msg_ext.set_key_values",
// "bravik_msg_ext.get_key_values"), mirrors them in the message's row
// ("extension_sequence": the newest global sequence applied in full;
// "extension_content": every item, removed keys with empty values
// included), and applies the server's change notifications (sub type 104 of
// event 10003), fetching by sequence ("bravik_msg_ext.get_key_values_by_seq")
// the entries a notification announces without their items, and reports
// them to the app's message observer.
//
// Reads of one message share one exchange; reads run one after another
// through a queue. The answers of sets, deletes and clears are written one
// at a time, each applied to the stored list as it is after the previous
// one's write (not to the list read before the request). Without a
// connection a read answers the stored list, a set refuses (9508), a delete
// is sent anyway.
//
// A notification is applied only to the message it names in a conversation
// of the user: a C2C key must have the user as sender or receiver, a
// notification carried by a group message may name only that group's
// messages, and a stored message must have the key's sender.
//
// Logic thread only. Every callback handed to the storage, the ID converter
// or the long connection is bound to a weak reference and dropped when the
// component is gone. Owned by MessageCenter; the storage and the observer
// are set before Init.
#ifndef NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_H_
#define NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/extension/message_extension_codec.h"
#include "core/message/extension/message_extension_get_task.h"
#include "core/model/message/message.h"
#include "platform/base/weak_ptr.h"

class MessageStorage;
class NotifyCenter;

class MessageExtension {
 public:
  static constexpr char kSetCommand[] = "bravik_msg_ext.set_key_values";
  static constexpr char kGetCommand[] = "bravik_msg_ext.get_key_values";
  static constexpr char kGetBySequenceCommand[] = "bravik_msg_ext.get_key_values_by_seq";
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr uint32_t kNotifySubType = 104;
  static constexpr size_t kMaxItemCount = 20;
  // A read asks for at most this many pages; a page that does not move the
  // sequence forward also ends it.
  static constexpr uint32_t kMaxPages = 1000;
  static constexpr uint32_t kResultKeyOutdated = 23001;

  using ItemList = std::vector<im::MessageExtensionItem>;
  using ResultList = std::vector<im::MessageExtensionResultItem>;
  using SetCallback = ModuleCallback<const ResultList&>;
  using GetCallback = MessageExtensionGetTask::Callback;
  // Extension key to item, in byte order of the keys.
  using ItemMap = std::map<std::string, im::MessageExtensionItem>;

  explicit MessageExtension(NotifyCenter* notify_center = nullptr);
  virtual ~MessageExtension();
  MessageExtension(const MessageExtension&) = delete;
  MessageExtension& operator=(const MessageExtension&) = delete;

  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }
  void SetMessageObserver(std::weak_ptr<im::IMMessageObserver> observer) { message_observer_ = std::move(observer); }
  // Listens to event 10003.
  void Init();
  // Stops listening and answers every queued read 7009 "interupt by uninit".
  void Uninit();

  // Each answers once on the logic thread: 6017 for a message not sent
  // successfully or without extension support and for a list out of range
  // (set: 1 to 20 items; delete: up to 20 keys, none clears every key),
  // 9508 for a set without a connection, the server's or transport's code,
  // or (0, "OK") with the per-key results (set, delete) or the values
  // (read; keys whose value is empty are left out).
  void SetMessageExtensions(std::unique_ptr<im::Message> message, const ItemList& items, SetCallback callback);
  void GetMessageExtensions(std::unique_ptr<im::Message> message, GetCallback callback);
  void DeleteMessageExtensions(std::unique_ptr<im::Message> message, const std::vector<std::string>& keys,
                               SetCallback callback);

  // Event 10003.
  void OnReceiveMessageExtensionsNotify(uint32_t source, const std::shared_ptr<im::Message>& message);

  // For tests.
  size_t queued_reads() const { return get_tasks_.size(); }

 private:
  // Where a key goes once its C2C tiny IDs are filled in (or not).
  using KeyStep = base::OnceCallback<void(im::MessageKey)>;

  bool CheckMessage(const im::Message& message, const char* unsupported, int32_t* code, std::string* text) const;
  void FillTinyIDs(im::MessageKey key, KeyStep next);
  void OnGetTinyIDByUserID(im::MessageKey key, KeyStep next, const std::map<std::string, uint64_t>& tiny_ids);
  // Writes the row's content and, when |sequence| is set, its sequence.
  void WriteLocalExtensions(const im::MessageKey& key, const ItemMap& items, const uint32_t* sequence);
  static ItemMap ToMap(const ItemList& items);

  // Set.
  void GetLocalMessageExtensionsForSet(ItemList items, SetCallback callback, im::MessageKey key);
  void OnGetLocalMessageExtensionsForSet(im::MessageKey key, ItemList items, SetCallback callback, int code,
                                         const std::string& message, uint32_t sequence, ItemList local);
  void HandleSetMessageExtensionsResponse(im::MessageKey key, bool add_new, SetCallback callback, int32_t code,
                                          const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  // The server's answer of a set or delete applied to a fresh read of the
  // stored list, then the caller answered; one such write at a time.
  void ApplySetResult(im::MessageKey key, bool add_new, MessageExtensionSetResult result, SetCallback callback,
                      uint64_t edit_id);
  void OnGetLocalMessageExtensionsForResult(im::MessageKey key, bool add_new, MessageExtensionSetResult result,
                                            SetCallback callback, uint64_t edit_id, int code,
                                            const std::string& message, uint32_t sequence, ItemList local);
  void ApplyClearResult(im::MessageKey key, uint32_t sequence, SetCallback callback, uint64_t edit_id);
  // Runs |edit| with its ID once the edits queued before it are written;
  // FinishEdit with that ID starts the next one.
  void QueueEdit(base::OnceCallback<void(uint64_t edit_id)> edit);
  void FinishEdit(uint64_t edit_id);
  void StartNextEdit();
  // Delete and clear.
  void GetLocalMessageExtensionsForDelete(std::vector<std::string> keys, SetCallback callback, im::MessageKey key);
  void OnGetLocalMessageExtensionsForDelete(im::MessageKey key, std::vector<std::string> keys, SetCallback callback,
                                            int code, const std::string& message, uint32_t sequence,
                                            ItemList local);
  void ClearMessageExtensionsRequest(SetCallback callback, im::MessageKey key);
  void HandleClearMessageExtensionsResponse(im::MessageKey key, SetCallback callback, int32_t code,
                                            const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  // Read.
  void RunNextGetTask();
  void OnGetLocalMessageExtensions(std::shared_ptr<MessageExtensionGetTask> task, int code,
                                   const std::string& message, uint32_t sequence, ItemList local);
  void GetWholeMessageExtensionsRequest(std::shared_ptr<MessageExtensionGetTask> task, im::MessageKey key);
  void HandleGetWholeMessageExtensionsResponse(std::shared_ptr<MessageExtensionGetTask> task, int32_t code,
                                               const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void CompleteGetTask(std::shared_ptr<MessageExtensionGetTask> task, int32_t code, const std::string& message,
                       const ItemList& items);

  // Notification (message_extension_notify.cc).
  void OnGetUserIDByTinyIDForNotify(MessageExtensionNotify notify, const std::map<uint64_t, std::string>& user_ids);
  void GetLocalMessage(MessageExtensionNotify notify);
  void OnGetLocalMessage(MessageExtensionNotify notify, int code, const std::string& message,
                         std::shared_ptr<im::Message> stored);
  void OnGetLocalMessageExtensionsForNotify(MessageExtensionNotify notify, im::MessageKey key, int code,
                                            const std::string& message, uint32_t sequence, ItemList local);
  void ProcessMessageExtensionUpdateNotify(const MessageExtensionNotify& notify, const im::MessageKey& key,
                                           uint32_t newest, const ItemMap& latest, ItemMap local);
  void HandleGetSpecificMessageExtensionsResponse(im::MessageKey key, std::vector<uint32_t> sequences,
                                                  uint32_t newest, int32_t code, const std::string& message,
                                                  im::basic::NQCopyOnWriteBuffer body);
  void OnGetLocalMessageExtensionsForFetch(im::MessageKey key, uint32_t newest, ItemMap kept, int code,
                                           const std::string& message, uint32_t sequence, ItemList local);
  void ProcessMessageExtensionDeleteNotify(const im::MessageKey& key, uint32_t newest, const ItemMap& latest,
                                           const ItemMap& local);
  void ProcessMessageExtensionClearNotify(const MessageExtensionNotify& notify, const im::MessageKey& key,
                                          uint32_t stored_sequence, const ItemMap& local);
  void ReportChanged(const im::MessageKey& key, const ItemList& items);
  void ReportDeleted(const im::MessageKey& key, const ItemList& items);

  NotifyCenter* notify_center_;
  std::weak_ptr<im::IMMessageObserver> message_observer_;
  std::weak_ptr<MessageStorage> message_storage_;
  std::vector<std::shared_ptr<MessageExtensionGetTask>> get_tasks_;
  bool listening_ = false;
  std::deque<base::OnceCallback<void(uint64_t)>> edits_;
  uint64_t last_edit_id_ = 0;
  // The edit under way; 0: none.
  uint64_t current_edit_id_ = 0;
  base::WeakPtrFactory<MessageExtension> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_H_
