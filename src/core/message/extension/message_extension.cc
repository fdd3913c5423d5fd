/*
 * Runs each set, delete, clear or read as a chain of one-shot callbacks: the message is checked,
 * the stored list and the C2C tiny IDs are looked up, a long-connection request goes out, and its
 * answer is merged into the message's row. Two queues keep the chains apart. get_tasks_ holds
 * reads, and its front task stays in place until CompleteGetTask removes it. edits_ holds the row
 * writes of sets, deletes and clears, and an edit must end in FinishEdit before the next one
 * starts. Uninit empties both queues and leaves marks (a task without callbacks, an edit ID that
 * is no longer current) by which late answers recognise that they are stale.
 */
#include "core/message/extension/message_extension.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/message/store/message_table.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// The one message_status that CheckMessage accepts; a message in another state is refused before
// anything is sent.
constexpr uint32_t kStatusSuccess = 2;
constexpr int32_t kInvalidParamsCode = 6017;
// Answered when the weak storage pointer has expired by the time a set, delete or read needs the
// stored list.
constexpr int32_t kMissingCode = 7012;
constexpr int32_t kInterruptedCode = 7009;
constexpr int32_t kNetworkCode = 9508;

// Decides which per-key results may change the stored list. A key with another code keeps its
// stored item, though its result still reaches the caller.
bool TakenLocally(uint32_t code) { return code == 0 || code == MessageExtension::kResultKeyOutdated; }

// A template because set and read callbacks take different list types; the {} becomes an empty
// list of either. The callback is taken by reference and consumed here, so callers return right
// after. A null callback is allowed, and then only the log line remains.
template <typename Callback>
void Refuse(Callback& callback, int32_t code, const std::string& message) {
  NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
  if (callback) std::move(callback).Run(code, message, {});
}

}  // namespace

// A null argument selects the shared center. The pointer is not owned and is used again in Uninit
// and the destructor, so the center must outlive this object.
MessageExtension::MessageExtension(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

// Only the registration is undone here. Queued reads get their interruption answer from Uninit, so
// it has to run first if their callers are to hear back.
MessageExtension::~MessageExtension() {
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

void MessageExtension::Init() {
  // Makes a repeated Init harmless: without the flag the handler would be registered a second
  // time. Uninit resets it, so Init can be called again afterwards.
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(
      kNotificationEvent, this,
      base::BindRepeating(&MessageExtension::OnReceiveMessageExtensionsNotify, weak_factory_.GetWeakPtr()));
}

void MessageExtension::Uninit() {
  // Writes still waiting belong to the user who left; an answer of the one
  // under way finds its ID no longer current.
  edits_.clear();
  // IDs start at 1, so 0 matches no running edit and lets the next QueueEdit start at once.
  // last_edit_id_ is deliberately left as it is: if edit 5 is under way now, the next one gets 6,
  // and a late FinishEdit(5) cannot end it.
  current_edit_id_ = 0;
  if (listening_) {
    listening_ = false;
    notify_center_->Unregister(kNotificationEvent, this);
  }
  // The queue is emptied before any callback runs, so a read started from inside one enters an
  // empty queue and is not swept up by this loop.
  std::vector<std::shared_ptr<MessageExtensionGetTask>> tasks;
  tasks.swap(get_tasks_);
  for (const auto& task : tasks) {
    std::vector<GetCallback> callbacks;
    // Taking the callbacks out also cancels the task: storage and server answers still on their
    // way find the list empty and stop. It works as a mark because a live task holds at least one
    // entry, even if that entry is a null callback.
    callbacks.swap(task->callbacks);
    for (GetCallback& callback : callbacks) {
      if (callback) std::move(callback).Run(kInterruptedCode, "interupt by uninit", {});
    }
  }
}

// Fills |code| and |text| only when it returns false. |unsupported| is the text for a message
// without extension support, since each operation words that differently.
bool MessageExtension::CheckMessage(const im::Message& message, const char* unsupported, int32_t* code,
                                    std::string* text) const {
  if (message.message_status != kStatusSuccess) {
    NEROVA_LOG(kLogError, "invalid message status:%s", MessageStatusToString(message.message_status).c_str());
    *code = kInvalidParamsCode;
    *text = "invalid message status";
    return false;
  }
  if (!message.support_message_extension) {
    *code = kInvalidParamsCode;
    *text = unsupported;
    return false;
  }
  return true;
}

MessageExtension::ItemMap MessageExtension::ToMap(const ItemList& items) {
  ItemMap map;
  // emplace keeps the first item of a repeated key; later ones are ignored.
  for (const im::MessageExtensionItem& item : items) map.emplace(item.key, item);
  return map;
}

// Passes the key on to |next| in every case, at once for a group key and after the lookup for a
// C2C key. A failed lookup does not stop the chain.
void MessageExtension::FillTinyIDs(im::MessageKey key, KeyStep next) {
  if (!key.group_id.empty()) return std::move(next).Run(std::move(key));
  // A set, so that a chat with oneself asks for one ID; both finds in OnGetTinyIDByUserID then hit
  // the same entry.
  std::set<std::string> user_ids;
  if (!key.sender_user_id.empty()) user_ids.insert(key.sender_user_id);
  if (!key.receiver_user_id.empty()) user_ids.insert(key.receiver_user_id);
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids), base::BindOnce(&MessageExtension::OnGetTinyIDByUserID, weak_factory_.GetWeakPtr(),
                                          std::move(key), std::move(next)));
}

void MessageExtension::OnGetTinyIDByUserID(im::MessageKey key, KeyStep next,
                                           const std::map<std::string, uint64_t>& tiny_ids) {
  auto sender = tiny_ids.find(key.sender_user_id);
  auto receiver = tiny_ids.find(key.receiver_user_id);
  // Both IDs are filled in or neither is, so a key never goes on with just one of them newly set.
  if (sender != tiny_ids.end() && receiver != tiny_ids.end()) {
    key.sender_tiny_id = sender->second;
    key.receiver_tiny_id = receiver->second;
  } else {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
  }
  std::move(next).Run(std::move(key));
}

// Replaces the whole stored content, so |items| must be the complete list and not just the changed
// entries. With an expired storage it logs and returns, and callers are not told.
void MessageExtension::WriteLocalExtensions(const im::MessageKey& key, const ItemMap& items,
                                            const uint32_t* sequence) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return;
  }
  ItemList list;
  list.reserve(items.size());
  for (const auto& [name, item] : items) list.push_back(item);
  std::vector<uint8_t> content;
  // An empty list skips the encoder and stores empty content, which is how a clear wipes the row's
  // items.
  if (!list.empty()) MessageStorageCodec().EncodeMessageExtensions(list, &content);
  base::Value values(base::Value::Type::DICTIONARY);
  // Without a sequence the column is left out of the update and keeps its old value.
  if (sequence != nullptr) values.SetKey(message_table::kExtensionSequence, base::Value(*sequence));
  values.SetKey(message_table::kExtensionContent, base::Value(std::move(content)));
  storage->UpdateMessage(key, std::move(values));
}

// ---- Set ----

void MessageExtension::SetMessageExtensions(std::unique_ptr<im::Message> message, const ItemList& items,
                                            SetCallback callback) {
  int32_t code = 0;
  std::string text;
  // Has to come first, because CheckMessage takes a reference and the pointer is dereferenced for
  // it.
  if (!message) return Refuse(callback, kInvalidParamsCode, "invalid message");
  if (!CheckMessage(*message, "this message does not support setting extensions", &code, &text)) {
    return Refuse(callback, code, text);
  }
  if (items.empty()) return Refuse(callback, kInvalidParamsCode, "empty extension list");
  if (items.size() > kMaxItemCount) return Refuse(callback, kInvalidParamsCode, "extension count exceed max limit(20)");
  if (!IsNetworkConnected()) return Refuse(callback, kNetworkCode, "network is disconnected");
  // The items are copied into the callback because the caller's list is only borrowed for the
  // duration of this call, while the ID lookup may answer later.
  FillTinyIDs(message->GetMessageKey(),
              base::BindOnce(&MessageExtension::GetLocalMessageExtensionsForSet, weak_factory_.GetWeakPtr(), items,
                             std::move(callback)));
}

void MessageExtension::GetLocalMessageExtensionsForSet(ItemList items, SetCallback callback, im::MessageKey key) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return Refuse(callback, kMissingCode, "invalid message storage");
  }
  // This read only supplies the sequences to send. The list that gets changed is read again in
  // ApplySetResult once the server has answered.
  storage->GetMessageExtensionList(
      key, base::BindOnce(&MessageExtension::OnGetLocalMessageExtensionsForSet, weak_factory_.GetWeakPtr(), key,
                          std::move(items), std::move(callback)));
}

void MessageExtension::OnGetLocalMessageExtensionsForSet(im::MessageKey key, ItemList items, SetCallback callback,
                                                         int, const std::string&, uint32_t /*sequence*/,
                                                         ItemList local) {
  // A failed read goes on with what it answered: the server decides.
  ItemMap local_map = ToMap(local);
  for (im::MessageExtensionItem& item : items) {
    auto it = local_map.find(item.key);
    // The stored sequence replaces whatever the caller put in the item. For a key that is not
    // stored, the caller's own value is sent.
    if (it != local_map.end()) item.sequence = it->second.sequence;
  }
  SendLongConnectionRequest(
      kSetCommand, MessageExtensionCodec::EncodeSetRequest(key, MessageExtensionCodec::kOperationSet, items),
      base::BindOnce(&MessageExtension::HandleSetMessageExtensionsResponse, weak_factory_.GetWeakPtr(), key, true,
                     std::move(callback)));
}

// Set and delete: the per-key results taken here (0 and the "outdated" code
// that carries the server's newer item) replace the stored items; a set also
// adds keys not held yet. They are applied to the list as stored when the
// answer is written: the list read before the request may have changed
// meanwhile (another set, a notification).
void MessageExtension::HandleSetMessageExtensionsResponse(im::MessageKey key, bool add_new, SetCallback callback,
                                                          int32_t code, const std::string& message,
                                                          im::basic::NQCopyOnWriteBuffer body) {
  // Two layers can fail: |code| belongs to the request itself, result.code to the decoded answer.
  // Either one ends the operation with nothing written.
  if (code != 0) return Refuse(callback, code, message);
  MessageExtensionSetResult result = MessageExtensionCodec::DecodeSetResponse(body);
  if (result.code != 0) return Refuse(callback, result.code, result.message);
  std::string list_text;
  // Info logs carry keys and sequences, never values.
  for (const im::MessageExtensionResultItem& item : result.results) list_text += "<" + item.ToBriefString() + ">";
  NEROVA_LOG(kLogInfo, "result_item_list:%s", list_text.c_str());
  // The write waits its turn because it is a read followed by an update. Two of these interleaved
  // would both start from the same list, and the later update would erase the earlier one's keys.
  QueueEdit(base::BindOnce(&MessageExtension::ApplySetResult, weak_factory_.GetWeakPtr(), std::move(key), add_new,
                           std::move(result), std::move(callback)));
}

void MessageExtension::ApplySetResult(im::MessageKey key, bool add_new, MessageExtensionSetResult result,
                                      SetCallback callback, uint64_t edit_id) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    // The server has already accepted the change, so the caller gets its results even though they
    // cannot be stored. FinishEdit is still needed, or the edits behind this one would never run.
    if (callback) std::move(callback).Run(0, "OK", result.results);
    return FinishEdit(edit_id);
  }
  storage->GetMessageExtensionList(
      key, base::BindOnce(&MessageExtension::OnGetLocalMessageExtensionsForResult, weak_factory_.GetWeakPtr(), key,
                          add_new, std::move(result), std::move(callback), edit_id));
}

void MessageExtension::OnGetLocalMessageExtensionsForResult(im::MessageKey key, bool add_new,
                                                            MessageExtensionSetResult result, SetCallback callback,
                                                            uint64_t edit_id, int code, const std::string& message,
                                                            uint32_t sequence, ItemList stored) {
  if (code != 0) {
    // Nothing is written over a list that could not be read.
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  } else {
    ItemMap local = ToMap(stored);
    // Say a is stored at sequence 3 and the results are a with code 0 at 9, b with 23001 at 8, and
    // c with another code. Then a takes the new value and 9, c is skipped, and b is added after a
    // set but ignored after a delete.
    for (const im::MessageExtensionResultItem& item : result.results) {
      if (!TakenLocally(item.error_code)) continue;
      auto it = local.find(item.extension.key);
      if (it != local.end()) {
        it->second.value = item.extension.value;
        it->second.sequence = item.extension.sequence;
      } else if (add_new) {
        local.emplace(item.extension.key, item.extension);
      }
    }
    // The stored sequence moves only if this change directly follows it. With 7 stored, an answer
    // of 8 is written as 8. An answer of 10 leaves 7 in place, so the next read asks from 8 and
    // still picks up the changes in between; storing 10 would hide them.
    const uint32_t next = sequence + 1;
    WriteLocalExtensions(key, local, result.sequence == next ? &next : nullptr);
  }
  if (callback) std::move(callback).Run(0, "OK", result.results);
  FinishEdit(edit_id);
}

void MessageExtension::ApplyClearResult(im::MessageKey key, uint32_t sequence, SetCallback callback,
                                        uint64_t edit_id) {
  // The sequence is written without comparing it with the stored one, unlike for a set. Nothing
  // has to be read first, so this edit finishes before it returns.
  WriteLocalExtensions(key, {}, &sequence);
  if (callback) std::move(callback).Run(0, "OK", {});
  FinishEdit(edit_id);
}

// May run |edit| before returning if none is under way. Whatever is queued must lead to FinishEdit
// with the ID it was given, on failure paths too, or the queue stands still.
void MessageExtension::QueueEdit(base::OnceCallback<void(uint64_t edit_id)> edit) {
  edits_.push_back(std::move(edit));
  if (current_edit_id_ == 0) StartNextEdit();
}

void MessageExtension::FinishEdit(uint64_t edit_id) {
  // Ignores an edit that Uninit has already abandoned. Without this check its late answer would
  // end a newer edit early and let two run at once.
  if (edit_id != current_edit_id_) return;
  current_edit_id_ = 0;
  StartNextEdit();
}

void MessageExtension::StartNextEdit() {
  if (edits_.empty()) return;
  // The edit is taken off the queue and its ID made current before it runs, because it may finish
  // inside Run. ApplyClearResult does so: its FinishEdit calls back into this method, which must
  // find the next edit in front and the right ID set.
  base::OnceCallback<void(uint64_t)> edit = std::move(edits_.front());
  edits_.pop_front();
  current_edit_id_ = ++last_edit_id_;
  std::move(edit).Run(current_edit_id_);
}

// ---- Delete and clear ----

void MessageExtension::DeleteMessageExtensions(std::unique_ptr<im::Message> message,
                                               const std::vector<std::string>& keys, SetCallback callback) {
  int32_t code = 0;
  std::string text;
  if (!message) return Refuse(callback, kInvalidParamsCode, "invalid message");
  if (!CheckMessage(*message, "the message does not support removing extensions", &code, &text)) {
    return Refuse(callback, code, text);
  }
  if (keys.size() > kMaxItemCount) return Refuse(callback, kInvalidParamsCode, "extension count exceed max limit(20)");
  // No keys means clear, which goes straight from the tiny IDs to the request: it names no items,
  // so no stored sequences are needed.
  if (keys.empty()) {
    return FillTinyIDs(message->GetMessageKey(),
                       base::BindOnce(&MessageExtension::ClearMessageExtensionsRequest, weak_factory_.GetWeakPtr(),
                                      std::move(callback)));
  }
  FillTinyIDs(message->GetMessageKey(),
              base::BindOnce(&MessageExtension::GetLocalMessageExtensionsForDelete, weak_factory_.GetWeakPtr(), keys,
                             std::move(callback)));
}

void MessageExtension::GetLocalMessageExtensionsForDelete(std::vector<std::string> keys, SetCallback callback,
                                                          im::MessageKey key) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return Refuse(callback, kMissingCode, "invalid message storage");
  }
  storage->GetMessageExtensionList(
      key, base::BindOnce(&MessageExtension::OnGetLocalMessageExtensionsForDelete, weak_factory_.GetWeakPtr(), key,
                          std::move(keys), std::move(callback)));
}

void MessageExtension::OnGetLocalMessageExtensionsForDelete(im::MessageKey key, std::vector<std::string> keys,
                                                            SetCallback callback, int code,
                                                            const std::string& message, uint32_t /*sequence*/,
                                                            ItemList local) {
  // A failed read ends a delete here, whereas a set carries on with whatever the read returned.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message, {});
    return;
  }
  ItemMap local_map = ToMap(local);
  ItemList items;
  items.reserve(keys.size());
  for (const std::string& name : keys) {
    im::MessageExtensionItem item;
    item.key = name;
    auto it = local_map.find(name);
    // A key that is not stored is still sent, with sequence 0, so the server gets to answer for
    // it. The item's value is not set for any key.
    item.sequence = it != local_map.end() ? it->second.sequence : 0;
    items.push_back(std::move(item));
  }
  SendLongConnectionRequest(
      kSetCommand, MessageExtensionCodec::EncodeSetRequest(key, MessageExtensionCodec::kOperationDelete, items),
      base::BindOnce(&MessageExtension::HandleSetMessageExtensionsResponse, weak_factory_.GetWeakPtr(), key, false,
                     std::move(callback)));
}

void MessageExtension::ClearMessageExtensionsRequest(SetCallback callback, im::MessageKey key) {
  SendLongConnectionRequest(
      kSetCommand, MessageExtensionCodec::EncodeSetRequest(key, MessageExtensionCodec::kOperationClear, {}),
      base::BindOnce(&MessageExtension::HandleClearMessageExtensionsResponse, weak_factory_.GetWeakPtr(), key,
                     std::move(callback)));
}

void MessageExtension::HandleClearMessageExtensionsResponse(im::MessageKey key, SetCallback callback, int32_t code,
                                                            const std::string& message,
                                                            im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) return Refuse(callback, code, message);
  MessageExtensionSetResult result = MessageExtensionCodec::DecodeSetResponse(body);
  if (result.code != 0) return Refuse(callback, result.code, result.message);
  // Goes through the same queue as sets and deletes, so a clear cannot land between another edit's
  // read and its write.
  QueueEdit(base::BindOnce(&MessageExtension::ApplyClearResult, weak_factory_.GetWeakPtr(), std::move(key),
                           result.sequence, std::move(callback)));
}

// ---- Read ----

void MessageExtension::GetMessageExtensions(std::unique_ptr<im::Message> message, GetCallback callback) {
  int32_t code = 0;
  std::string text;
  if (!message) return Refuse(callback, kInvalidParamsCode, "invalid message");
  if (!CheckMessage(*message, "this message does not support message extensions", &code, &text)) {
    return Refuse(callback, code, text);
  }
  const im::MessageKey key = message->GetMessageKey();
  // A second read of the same message joins the waiting or running task and gets that task's
  // answer, without a request of its own.
  for (const auto& task : get_tasks_) {
    if (task->message_key == key) {
      task->callbacks.push_back(std::move(callback));
      return;
    }
  }
  auto task = std::make_shared<MessageExtensionGetTask>();
  task->message_key = key;
  task->callbacks.push_back(std::move(callback));
  get_tasks_.push_back(std::move(task));
  // A size of 1 means nothing was running, so the new task starts now. Otherwise CompleteGetTask
  // starts it when its turn comes.
  if (get_tasks_.size() == 1) RunNextGetTask();
}

void MessageExtension::RunNextGetTask() {
  if (get_tasks_.empty()) return;
  // The task stays at the front while it runs; that is what makes later reads wait and lets reads
  // of the same message find it.
  std::shared_ptr<MessageExtensionGetTask> task = get_tasks_.front();
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return CompleteGetTask(std::move(task), kMissingCode, "invalid message storage", {});
  }
  // Copied because |task| is moved into the callback within the same call that needs the key, and
  // arguments are evaluated in no fixed order.
  const im::MessageKey key = task->message_key;
  storage->GetMessageExtensionList(key, base::BindOnce(&MessageExtension::OnGetLocalMessageExtensions,
                                                       weak_factory_.GetWeakPtr(), std::move(task)));
}

void MessageExtension::OnGetLocalMessageExtensions(std::shared_ptr<MessageExtensionGetTask> task, int code,
                                                   const std::string& message, uint32_t sequence, ItemList local) {
  // Uninit has already answered these callers and dropped the task from the queue, so there is
  // nothing left to complete.
  if (task->callbacks.empty()) {
    NEROVA_LOG(kLogInfo, "request task has been canceled");
    return;
  }
  if (!IsNetworkConnected()) {
    NEROVA_LOG(kLogInfo, "network is disconnected, return local message extension list");
    return CompleteGetTask(std::move(task), code, message, local);
  }
  // The stored sequence is where fetching begins: with 7 stored, the first request asks from 8.
  // The local list is kept for the merge and as the fallback answer if the server fails.
  task->sequence = sequence;
  task->local_extensions = std::move(local);
  const im::MessageKey key = task->message_key;
  FillTinyIDs(key, base::BindOnce(&MessageExtension::GetWholeMessageExtensionsRequest, weak_factory_.GetWeakPtr(),
                                  std::move(task)));
}

// Sends the request for one page and is entered again for each further one. The tiny IDs are
// looked up once, before the first page, since the key stored here already carries them.
void MessageExtension::GetWholeMessageExtensionsRequest(std::shared_ptr<MessageExtensionGetTask> task,
                                                        im::MessageKey key) {
  // The queued task keeps the key with its tiny IDs from now on.
  task->message_key = key;
  ++task->pages;
  // Encoded before the call whose callback takes the task away.
  auto body = MessageExtensionCodec::EncodeGetRequest(key, task->sequence + 1);
  SendLongConnectionRequest(kGetCommand, std::move(body),
                            base::BindOnce(&MessageExtension::HandleGetWholeMessageExtensionsResponse,
                                           weak_factory_.GetWeakPtr(), std::move(task)));
}

void MessageExtension::HandleGetWholeMessageExtensionsResponse(std::shared_ptr<MessageExtensionGetTask> task,
                                                               int32_t code, const std::string& message,
                                                               im::basic::NQCopyOnWriteBuffer body) {
  if (task->callbacks.empty()) {
    NEROVA_LOG(kLogInfo, "request task has been canceled");
    return;
  }
  // Any failing page ends the read: pages fetched so far are discarded, the row is left alone, and
  // callers get the error code together with the stored list.
  if (code != 0) return CompleteGetTask(task, code, message, task->local_extensions);
  MessageExtensionPage page = MessageExtensionCodec::DecodeGetResponse(body);
  if (page.code != 0) return CompleteGetTask(task, page.code, page.message, task->local_extensions);
  // Must be worked out before the next line overwrites the old sequence. A page that ends where
  // the last one did would otherwise be requested again and again until the page limit.
  const bool moved = page.sequence > task->sequence;
  task->sequence = page.sequence;
  for (im::MessageExtensionItem& item : page.items) task->server_extensions.push_back(std::move(item));
  // For example, a read starting at 7 gets an incomplete page ending at 12 and asks again from 13.
  // If that page also reports 12, the loop stops and what has arrived is merged.
  if (!page.complete && moved && task->pages < kMaxPages) {
    const im::MessageKey key = task->message_key;
    return GetWholeMessageExtensionsRequest(std::move(task), key);
  }
  if (!page.complete) {
    NEROVA_LOG(kLogWarn, "extension pages stopped|pages:%u|sequence:%u", task->pages, task->sequence);
  }
  ItemMap merged;
  // The order matters: local items go in first and server items after them, so for a repeated key
  // the server's item wins, and a later page wins over an earlier one.
  for (const ItemList* list : {&task->local_extensions, &task->server_extensions}) {
    for (const im::MessageExtensionItem& item : *list) {
      // Drops what the last clear removed, from both lists. With a clear sequence of 5, an item at
      // 5 or below disappears and one at 6 stays.
      if (item.sequence <= page.clear_sequence || item.key.empty()) continue;
      merged[item.key] = item;
    }
  }
  // Stores the merged list with its empty-valued entries, which are filtered only for the answer
  // below. They keep their sequences in the row, where a later set or delete of the key looks them
  // up.
  WriteLocalExtensions(task->message_key, merged, &page.sequence);
  ItemList answer;
  for (const auto& [name, item] : merged) {
    if (!item.value.empty()) answer.push_back(item);
  }
  CompleteGetTask(std::move(task), 0, "OK", answer);
}

// Ends a read on success and failure alike: it frees the front of the queue, answers everyone who
// joined, then starts the next task. |items| may belong to the task, so the shared pointer held
// here also keeps that list alive during the callbacks.
void MessageExtension::CompleteGetTask(std::shared_ptr<MessageExtensionGetTask> task, int32_t code,
                                       const std::string& message, const ItemList& items) {
  std::vector<GetCallback> callbacks;
  callbacks.swap(task->callbacks);
  // The task leaves the queue before the callers run, so a read they start
  // queues anew.
  if (!get_tasks_.empty() && get_tasks_.front() == task) get_tasks_.erase(get_tasks_.begin());
  // A read that a caller starts into an empty queue starts itself.
  const bool next_waiting = !get_tasks_.empty();
  // A caller's callback may destroy this object. The loop touches only locals and parameters, and
  // the weak pointer is checked before members are used again.
  base::WeakPtr<MessageExtension> self = weak_factory_.GetWeakPtr();
  for (GetCallback& callback : callbacks) {
    if (callback) std::move(callback).Run(code, message, items);
  }
  // If B was waiting and a caller adds C, the queue has two entries, so C did not start itself and
  // B is started here. If the queue was empty, C started itself, and running it here as well would
  // send its requests twice.
  if (self && next_waiting) RunNextGetTask();
}
