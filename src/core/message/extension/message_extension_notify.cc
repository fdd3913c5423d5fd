// MessageExtension: the extension change notifications (sub type 104).
#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/message/extension/ext_notify_scope.h"
#include "core/message/extension/message_extension.h"
#include "core/message/store/message_storage.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Compared with the message_type of the notified key, to tell whether the receiver's user ID is
// needed as well.
constexpr int32_t kExtensionNotifyC2C = 1;
constexpr uint32_t kStatusRevoked = 6;

// "<key|sequence>" per item: the logs carry no values.
std::string BriefMap(const MessageExtension::ItemMap& items) {
  std::string text;
  for (const auto& [name, item] : items) text += "<" + item.ToBriefString() + ">";
  return text;
}

}  // namespace

// Decodes and checks the notification, then starts a chain of callbacks: tiny IDs to user IDs, the
// stored message, its stored extensions, and finally the handler for the notification's type. The
// decoded notify is moved from step to step, so no state of it is kept in the object between them.
void MessageExtension::OnReceiveMessageExtensionsNotify(uint32_t source, const std::shared_ptr<im::Message>& message) {
  if (!message || message->message_content.empty() || message->message_sub_type != kNotifySubType) return;
  MessageExtensionNotify notify =
      MessageExtensionCodec::DecodeMessageExtensionsNotify(message->message_content, GetSelfTinyID());
  // Logged before the code is checked, so a notification that did not parse shows type 0 here.
  NEROVA_LOG(kLogInfo, "mssage_source:%s|message_id:%s|extension_notify_type:%u",
             MessageSourceToString(static_cast<int>(source)).c_str(),
             message->GetMessageKey().GetMessageUniqueID().c_str(), notify.notify_type);
  if (notify.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", notify.code, notify.message.c_str());
    return;
  }
  if (notify.notify_type == 0 || notify.entries.empty()) {
    NEROVA_LOG(kLogError, "invalid notify data");
    return;
  }
  // Checked before the lookups start, so a rejected notification neither reads nor writes storage
  // and reports nothing to the observer.
  if (!ExtNotifyNamesUserMessage(*message, notify.key)) {
    NEROVA_LOG(kLogWarn, "extension notify names a message outside its conversation|message_key:%s",
               notify.key.ToString().c_str());
    return;
  }
  const im::MessageKey& key = notify.key;
  // A set, so a key whose sender and receiver are the same asks for that ID once.
  std::set<uint64_t> tiny_ids;
  if (IsValidTinyID(key.sender_tiny_id)) tiny_ids.insert(key.sender_tiny_id);
  if (IsValidTinyID(key.receiver_tiny_id)) tiny_ids.insert(key.receiver_tiny_id);
  // A C2C key needs both IDs, while a group key passes on its group_id alone. With a valid sender,
  // no valid receiver and an empty group_id, the notification is dropped.
  const bool c2c_valid = IsValidTinyID(key.sender_tiny_id) && IsValidTinyID(key.receiver_tiny_id);
  if (!c2c_valid && key.group_id.empty()) {
    NEROVA_LOG(kLogError, "invalid message_key:%s", key.ToString().c_str());
    return;
  }
  // Only a group key gets here without a valid ID, because a C2C key would have failed the check
  // above. Its sender_user_id is not filled in on this path, so if it is empty, OnGetLocalMessage
  // refuses a stored message.
  if (tiny_ids.empty()) return GetLocalMessage(std::move(notify));
  // A group key's sender is converted too: the stored message is checked
  // against it.
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&MessageExtension::OnGetUserIDByTinyIDForNotify,
                                          weak_factory_.GetWeakPtr(), std::move(notify)));
}

// An ID that is missing from the answer, or maps to an empty user ID, leaves the key's field as it
// was. The flow goes on either way, and the sender is checked later against the stored message.
void MessageExtension::OnGetUserIDByTinyIDForNotify(MessageExtensionNotify notify,
                                                    const std::map<uint64_t, std::string>& user_ids) {
  auto sender = user_ids.find(notify.key.sender_tiny_id);
  if (sender != user_ids.end() && !sender->second.empty()) notify.key.sender_user_id = sender->second;
  if (notify.key.message_type == kExtensionNotifyC2C) {
    auto receiver = user_ids.find(notify.key.receiver_tiny_id);
    if (receiver != user_ids.end() && !receiver->second.empty()) notify.key.receiver_user_id = receiver->second;
  }
  GetLocalMessage(std::move(notify));
}

void MessageExtension::GetLocalMessage(MessageExtensionNotify notify) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return;
  }
  // Copied first because notify is moved into the callback within the same call, and the order in
  // which arguments are evaluated is not fixed.
  const im::MessageKey key = notify.key;
  storage->GetMessage(key, base::BindOnce(&MessageExtension::OnGetLocalMessage, weak_factory_.GetWeakPtr(),
                                          std::move(notify)));
}

void MessageExtension::OnGetLocalMessage(MessageExtensionNotify notify, int code, const std::string&,
                                         std::shared_ptr<im::Message> stored) {
  // A failed lookup and a message that is not stored are handled alike: both skip this block and
  // report the notification's own items.
  if (code == 0 && stored) {
    if (stored->message_status == kStatusRevoked) {
      NEROVA_LOG(kLogWarn, "message has been revoked");
      return;
    }
    // The notified sender has to match the stored one before the stored extensions are touched; an
    // unresolved sender counts as a mismatch.
    if (notify.key.sender_user_id.empty() || stored->sender_user_id != notify.key.sender_user_id) {
      NEROVA_LOG(kLogWarn, "extension notify does not match the stored message|sender_user_id:%s|stored:%s",
                 notify.key.sender_user_id.c_str(), stored->sender_user_id.c_str());
      return;
    }
    auto storage = message_storage_.lock();
    if (!storage) {
      NEROVA_LOG(kLogError, "invalid message_storage_");
      return;
    }
    // From here on the stored message's own key is used for storage and for the observer. The
    // notified key stays inside notify, because the update path still needs its tiny IDs for the
    // request.
    const im::MessageKey key = stored->GetMessageKey();
    storage->GetMessageExtensionList(key, base::BindOnce(&MessageExtension::OnGetLocalMessageExtensionsForNotify,
                                                         weak_factory_.GetWeakPtr(), std::move(notify), key));
    return;
  }
  // Not stored here: the notification's own items, in sequence order.
  ItemList items;
  // Entries that need a fetch add nothing here, and no fetch is started for a message that is not
  // stored. A clear reports nothing on this path, since the keys it removed are not known.
  for (const auto& [sequence, entry] : notify.entries) items.insert(items.end(), entry.items.begin(), entry.items.end());
  if (notify.notify_type == MessageExtensionCodec::kOperationSet) ReportChanged(notify.key, items);
  if (notify.notify_type == MessageExtensionCodec::kOperationDelete) ReportDeleted(notify.key, items);
}

// Works out two things for the type handlers: how far the stored sequence may move, and the newest
// item of each key within the notification. |sequence| and |local| are what storage holds now.
void MessageExtension::OnGetLocalMessageExtensionsForNotify(MessageExtensionNotify notify, im::MessageKey key,
                                                            int code, const std::string& message,
                                                            uint32_t sequence, ItemList local) {
  if (code != 0) {
    NEROVA_LOG(kLogInfo, "error_code:%d|error_message:%s", code, message.c_str());
    return;
  }
  // The stored sequence moves only over an unbroken run of carried entries.
  uint32_t newest = sequence;
  for (const auto& [global, entry] : notify.entries) {
    // With 5 stored and entries 6, 7 and 9, newest ends at 7. Moving on to 9 would hide that 8 has
    // not been seen. An entry that needs a fetch ends the run too, as its items are not applied
    // yet.
    if (entry.needs_fetch || global != newest + 1) break;
    newest = global;
  }
  ItemMap latest;
  for (const auto& [global, entry] : notify.entries) {
    for (const im::MessageExtensionItem& item : entry.items) {
      auto it = latest.find(item.key);
      if (it == latest.end()) {
        latest.emplace(item.key, item);
      } else if (item.sequence > it->second.sequence) {
        // Items are compared by their own sequence, not by that of the entry carrying them; on a
        // tie the one from the lower global sequence stays.
        it->second = item;
      }
    }
  }
  ItemMap local_map = ToMap(local);
  switch (notify.notify_type) {
    case MessageExtensionCodec::kOperationSet:
      return ProcessMessageExtensionUpdateNotify(notify, key, newest, latest, std::move(local_map));
    case MessageExtensionCodec::kOperationDelete:
      return ProcessMessageExtensionDeleteNotify(key, newest, latest, local_map);
    case MessageExtensionCodec::kOperationClear:
      // The clear handler gets the stored sequence instead of newest, because it works out its own
      // target from the entries.
      return ProcessMessageExtensionClearNotify(notify, key, sequence, local_map);
    default:
      return;
  }
}

// Applies the carried items at once and asks the server for the others. A notification can hold
// both kinds, and then the observer may be told twice: now, and again after the fetch.
void MessageExtension::ProcessMessageExtensionUpdateNotify(const MessageExtensionNotify& notify,
                                                           const im::MessageKey& key, uint32_t newest,
                                                           const ItemMap& latest, ItemMap local) {
  std::vector<uint32_t> fetch;
  bool carried = false;
  for (const auto& [global, entry] : notify.entries) {
    if (entry.needs_fetch) {
      fetch.push_back(global);
    } else {
      carried = true;
    }
  }
  if (carried) {
    NEROVA_LOG(kLogInfo, "message_key:%s|newest_global_sequence:%u|notify_extension_item:%s",
               key.ToString().c_str(), newest, BriefMap(latest).c_str());
    ItemList changed;
    for (const auto& [name, item] : latest) {
      auto it = local.find(name);
      // An item that is not newer than the local one is skipped, so a notification delivered twice
      // changes and reports nothing the second time.
      if (it != local.end() && item.sequence <= it->second.sequence) continue;
      changed.push_back(item);
      local[name] = item;
    }
    // Written even if no item changed, since newest may have moved on and has to be kept.
    WriteLocalExtensions(key, local, &newest);
    if (!changed.empty()) ReportChanged(key, changed);
  }
  if (fetch.empty()) return;
  std::string sequences;
  for (uint32_t global : fetch) sequences += "<" + std::to_string(global) + ">";
  NEROVA_LOG(kLogInfo, "message_key:%s|newest_global_sequence:%u|sequence_list:%s|", key.ToString().c_str(),
             newest, sequences.c_str());
  // The request names the message by tiny IDs, as the notification did.
  im::MessageKey wire_key = key;
  wire_key.sender_tiny_id = notify.key.sender_tiny_id;
  wire_key.receiver_tiny_id = notify.key.receiver_tiny_id;
  // The newest reached so far goes along with the callback, so the answer can continue the run
  // from there.
  SendLongConnectionRequest(kGetBySequenceCommand, MessageExtensionCodec::EncodeGetBySequenceRequest(wire_key, fetch),
                            base::BindOnce(&MessageExtension::HandleGetSpecificMessageExtensionsResponse,
                                           weak_factory_.GetWeakPtr(), key, fetch, newest));
}

void MessageExtension::HandleGetSpecificMessageExtensionsResponse(im::MessageKey key, std::vector<uint32_t> sequences,
                                                                  uint32_t newest, int32_t code,
                                                                  const std::string& message,
                                                                  im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return;
  }
  MessageExtensionBySequence result = MessageExtensionCodec::DecodeGetBySequenceResponse(body);
  if (result.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", result.code, result.message.c_str());
    return;
  }
  // The requested sequences are in ascending order, taken from the map. If newest was 6 and 7, 8
  // and 10 were requested, it ends at 8.
  for (uint32_t global : sequences) {
    if (global != newest + 1) break;
    newest = global;
  }
  // The same choice as for carried items: of several changes to one key, the one with the highest
  // item sequence is kept.
  ItemMap kept;
  for (const auto& [global, items] : result.entries) {
    for (const im::MessageExtensionItem& item : items) {
      auto it = kept.find(item.key);
      if (it == kept.end()) {
        kept.emplace(item.key, item);
      } else if (item.sequence > it->second.sequence) {
        it->second = item;
      }
    }
  }
  NEROVA_LOG(kLogInfo, "message_key:%s|newest_global_sequence:%u|update_extension_item:%s|", key.ToString().c_str(),
             newest, BriefMap(kept).c_str());
  // The fetched items go over the row as it is now, so the items that the
  // same notification applied at once stay.
  auto storage = message_storage_.lock();
  // Without storage there is nothing to merge with, so the fetched items are reported as they
  // came.
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    ItemList items;
    for (const auto& [name, item] : kept) items.push_back(item);
    if (!items.empty()) ReportChanged(key, items);
    return;
  }
  storage->GetMessageExtensionList(key, base::BindOnce(&MessageExtension::OnGetLocalMessageExtensionsForFetch,
                                                       weak_factory_.GetWeakPtr(), key, newest, std::move(kept)));
}

void MessageExtension::OnGetLocalMessageExtensionsForFetch(im::MessageKey key, uint32_t newest, ItemMap kept, int,
                                                           const std::string&, uint32_t sequence, ItemList local) {
  ItemMap merged = ToMap(local);
  ItemList items;
  for (const auto& [name, item] : kept) {
    // A later change of the key may have been applied while the fetch was
    // on its way: the older fetched value neither replaces nor is reported.
    auto it = merged.find(name);
    // Only a strictly newer local item wins. With the local item at 9, a fetched 8 is dropped,
    // while a fetched 9 is written and reported.
    if (it != merged.end() && it->second.sequence > item.sequence) continue;
    merged[name] = item;
    items.push_back(item);
  }
  // Other notifications may have moved the stored sequence while the fetch ran; the maximum keeps
  // it from going back. If the row is at 12 and newest is 8, 12 stays.
  const uint32_t stored = std::max(sequence, newest);
  WriteLocalExtensions(key, merged, &stored);
  if (!items.empty()) ReportChanged(key, items);
}

// Turns matching local items into emptied ones instead of erasing them. The item stays in the
// written map with the delete's sequence, so an older update that arrives late can be recognised:
// after a delete at 8, an update at 7 fails the sequence test in the update handler.
void MessageExtension::ProcessMessageExtensionDeleteNotify(const im::MessageKey& key, uint32_t newest,
                                                           const ItemMap& latest, const ItemMap& local) {
  NEROVA_LOG(kLogInfo, "message_key:%s|notify_extension_item:%s", key.ToString().c_str(), BriefMap(latest).c_str());
  ItemMap result = local;
  ItemList removed;
  for (auto& [name, item] : result) {
    auto it = latest.find(name);
    // Keys that are not held locally are neither added nor reported, and neither is a delete that
    // is no newer than the local item.
    if (it == latest.end() || it->second.sequence <= item.sequence) continue;
    item = it->second;
    item.value.clear();
    removed.push_back(item);
  }
  WriteLocalExtensions(key, result, &newest);
  if (!removed.empty()) ReportDeleted(key, removed);
}

// Removes the local items up to the highest notified clear and keeps later ones. With clears at 8
// and 10, items at 9 and 10 go and one at 12 stays.
void MessageExtension::ProcessMessageExtensionClearNotify(const MessageExtensionNotify& notify,
                                                          const im::MessageKey& key, uint32_t stored_sequence,
                                                          const ItemMap& local) {
  std::string sequences;
  uint32_t clear = 0;
  for (const auto& [global, entry] : notify.entries) {
    sequences += "<" + std::to_string(global) + ">";
    clear = std::max(clear, global);
  }
  NEROVA_LOG(kLogInfo, "message_key:%s|clear_sequence:%s", key.ToString().c_str(), sequences.c_str());
  ItemMap kept;
  ItemList removed;
  for (const auto& [name, item] : local) {
    if (item.sequence > clear) {
      kept.emplace(name, item);
    } else {
      removed.push_back(item);
    }
  }
  // Unlike updates and deletes, a clear may jump over a gap in the sequences, since it overrides
  // the changes before it. The maximum keeps a late clear from lowering the stored sequence.
  const uint32_t sequence = std::max(stored_sequence, clear);
  WriteLocalExtensions(key, kept, &sequence);
  if (!removed.empty()) ReportDeleted(key, removed);
}

// Both report methods hold the observer weakly, so a report is dropped if the observer is gone.
void MessageExtension::ReportChanged(const im::MessageKey& key, const ItemList& items) {
  if (items.empty()) return;
  if (auto observer = message_observer_.lock()) observer->OnReceiveMessageExtensionsChanged(key, items);
}

void MessageExtension::ReportDeleted(const im::MessageKey& key, const ItemList& items) {
  if (items.empty()) return;
  std::vector<std::string> keys;
  keys.reserve(items.size());
  // A delete passes on the keys alone; the values and sequences of the items are left out.
  for (const im::MessageExtensionItem& item : items) keys.push_back(item.key);
  if (auto observer = message_observer_.lock()) observer->OnReceiveMessageExtensionsDeleted(key, keys);
}
