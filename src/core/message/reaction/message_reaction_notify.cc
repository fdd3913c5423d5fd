// MessageReaction: the reaction change notifications (sub type 112).
#include <climits>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/message/extension/ext_notify_scope.h"
#include "core/message/reaction/message_reaction.h"
#include "core/message/store/message_storage.h"
#include "platform/base/bind.h"

namespace {

// These limits keep the log line bounded, whatever the size of the notification.
constexpr size_t kLoggedMessages = 5;
constexpr size_t kLoggedItems = 10;

// "\n<unique ID|item|item|>" per message, at most five messages and ten
// items each, "..." for the rest.
std::string ReactionMapText(const MessageReactionMap& reactions) {
  std::string text;
  size_t messages = 0;
  for (const auto& [key, items] : reactions) {
    // The counter is compared before it is raised, so five messages are written in full and the
    // sixth only adds the dots.
    if (messages++ == kLoggedMessages) {
      text += "...";
      break;
    }
    text += "\n<" + key.GetMessageUniqueID() + "|";
    for (size_t i = 0; i < items.size(); ++i) {
      if (i == kLoggedItems) {
        text += "...";
        break;
      }
      text += items[i].ToString() + "|";
    }
    text += ">";
  }
  return text;
}

}  // namespace

// Starts the handling of a notification: it decodes the content, drops the keys that do not belong
// to the message's conversation and asks for the user IDs of all tiny IDs in one request.
// OnGetUserIDsForNotify goes on with the answer, storing and reporting the change.
void MessageReaction::OnReceiveMessageReactionsNotify(uint32_t, const std::shared_ptr<im::Message>& message) {
  if (!message || message->message_content.empty() || message->message_sub_type != kNotifySubType) return;
  MessageReactionNotify notify = MessageReactionCodec::DecodeMessageReactionsNotify(message->message_content,
                                                                                   GetSelfTinyID());
  if (notify.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", notify.code, notify.message.c_str());
    return;
  }
  for (auto it = notify.reactions.begin(); it != notify.reactions.end();) {
    if (ExtNotifyNamesUserMessage(*message, it->first)) {
      ++it;
      continue;
    }
    NEROVA_LOG(kLogWarn, "reaction notify names a message outside its conversation|message_key:%s",
               it->first.ToString().c_str());
    // erase returns the next position, so the loop steps forward itself only for the keys it
    // keeps.
    it = notify.reactions.erase(it);
  }
  if (notify.reactions.empty()) return;
  // Reading the first key is valid only because an empty map has returned above.
  NEROVA_LOG(kLogInfo, "conversation_key:%s|reaction_item_list:%s",
             GetConversationKeyOfMessageKey(notify.reactions.begin()->first).ToString().c_str(),
             ReactionMapText(notify.reactions).c_str());
  // A set asks for each ID once, though a user may appear as sender, receiver and reactor. A
  // message from 7 to 9 with reactors 7 and 12 asks for 7, 9 and 12. A key's tiny ID of 0 means
  // none is known.
  std::set<uint64_t> tiny_ids;
  for (const auto& [key, items] : notify.reactions) {
    if (key.sender_tiny_id != 0) tiny_ids.insert(key.sender_tiny_id);
    if (key.receiver_tiny_id != 0) tiny_ids.insert(key.receiver_tiny_id);
    for (const im::MessageReactionItem& item : items) {
      tiny_ids.insert(item.user_tiny_id_list.begin(), item.user_tiny_id_list.end());
    }
  }
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&MessageReaction::OnGetUserIDsForNotify, weak_factory_.GetWeakPtr(),
                                          std::move(notify.reactions)));
}

// Puts the converted user IDs into keys and items, then sends the result two ways: into the edit
// queue for the stored lists and, with profiles where possible, to the observer. The map is
// rebuilt because the keys of a std::map cannot be changed in place.
void MessageReaction::OnGetUserIDsForNotify(MessageReactionMap reactions,
                                            const std::map<uint64_t, std::string>& user_ids) {
  // An empty user ID counts as not found. The pointer refers into the converter's map and must not
  // outlive this call.
  auto user_of = [&](uint64_t tiny_id) -> const std::string* {
    auto it = user_ids.find(tiny_id);
    return it != user_ids.end() && !it->second.empty() ? &it->second : nullptr;
  };
  MessageReactionMap resolved;
  std::set<std::string> users;
  for (auto& [decoded, items] : reactions) {
    im::MessageKey key = decoded;
    if (const std::string* sender = user_of(key.sender_tiny_id)) key.sender_user_id = *sender;
    if (key.message_type == 1) {
      if (const std::string* receiver = user_of(key.receiver_tiny_id)) key.receiver_user_id = *receiver;
    }
    for (im::MessageReactionItem& item : items) {
      // A user who cannot be converted is left out of the user IDs, while the tiny IDs and the
      // total stay as sent. With tiny IDs 7 and 12 and only 7 known, the item names one user and
      // may still count two.
      for (uint64_t tiny_id : item.user_tiny_id_list) {
        if (const std::string* user = user_of(tiny_id)) {
          item.user_id_list.push_back(*user);
          users.insert(*user);
        }
      }
    }
    resolved.emplace(std::move(key), std::move(items));
  }
  QueueEdit(base::BindOnce(&MessageReaction::GetLocalMessagesReactionsForNotify, weak_factory_.GetWeakPtr(), resolved));
  // Without a known user or a provider there are no profiles to wait for, so the change is
  // reported at once with the IDs alone.
  if (users.empty() || relationship_delegate_ == nullptr) return ReportReactionsChanged(resolved);
  relationship_delegate_->GetUsersBriefInfo(
      std::vector<std::string>(users.begin(), users.end()), false,
      base::BindOnce(
          [](base::WeakPtr<MessageReaction> self, MessageReactionMap reactions, int32_t, const std::string&,
             const BriefUserInfoMap& infos) {
            // The weak pointer is a plain argument of this lambda, so it has to be tested by hand.
            // The code and text of the profile answer are ignored: missing profiles do not hold
            // back the report.
            if (!self) return;
            for (auto& [key, items] : reactions) {
              for (im::MessageReactionItem& item : items) FillProfiles(infos, &item);
            }
            self->ReportReactionsChanged(reactions);
          },
          weak_factory_.GetWeakPtr(), std::move(resolved)));
}

void MessageReaction::ReportReactionsChanged(const MessageReactionMap& reactions) {
  // Locking keeps the observer alive during the call. If it is already gone, the report is
  // dropped.
  if (auto observer = message_observer_.lock()) observer->OnReceiveMessageReactionsChanged(reactions);
}

// Runs as a queued edit, so the lists it reads cannot be changed by another edit before its own
// write is posted.
void MessageReaction::GetLocalMessagesReactionsForNotify(MessageReactionMap reactions, uint64_t edit_id) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    // The edit must be finished here too, or the edits queued behind it would never start.
    return FinishEdit(edit_id);
  }
  // The keys are copied out first because the map itself is moved into the callback below.
  std::vector<im::MessageKey> keys;
  keys.reserve(reactions.size());
  for (const auto& [key, items] : reactions) keys.push_back(key);
  // The largest limit is asked for because the lists read here are written back: whatever a
  // smaller one cut off would be lost from the row.
  storage->GetReactionListForMultipleMessage(
      keys, INT32_MAX,
      base::BindOnce(&MessageReaction::OnGetLocalMessagesReactionsForNotify, weak_factory_.GetWeakPtr(),
                     std::move(reactions), edit_id));
}

// Merges the notified items into each stored list and writes it back. Notified items replace
// stored ones in place, new ones follow in order of reaction ID, and items without users are
// dropped. Stored A(3), B(1) with notified B(0), C(2) gives A(3), C(2).
void MessageReaction::OnGetLocalMessagesReactionsForNotify(MessageReactionMap reactions, uint64_t edit_id, int,
                                                           const std::string&, ResultList stored) {
  for (im::MessageReactionResultItem& entry : stored) {
    auto notified = reactions.find(entry.message_key);
    if (entry.error_code != 0 || notified == reactions.end()) continue;
    if (notified->first.sender_user_id != entry.message_key.sender_user_id) {
      // The stored message has another sender: not the message notified.
      NEROVA_LOG(kLogWarn, "reaction notify does not match the stored message|message_key:%s",
                 notified->first.ToString().c_str());
      // Taking the key out also keeps the last loop from writing this list.
      reactions.erase(notified);
      continue;
    }
    // Notified items by reaction ID; the first of an ID wins.
    std::map<std::string, const im::MessageReactionItem*> index;
    // The index points into the notified list, so that entry must stay in the map until the merge
    // is done.
    for (const im::MessageReactionItem& item : notified->second) index.emplace(item.reaction_id, &item);
    ReactionList merged;
    for (im::MessageReactionItem& item : entry.reaction_item_list) {
      auto it = index.find(item.reaction_id);
      if (it != index.end()) {
        merged.push_back(*it->second);
        // What is left in the index after this loop are the reactions the stored list did not
        // have.
        index.erase(it);
      } else {
        merged.push_back(std::move(item));
      }
    }
    for (const auto& [id, item] : index) merged.push_back(*item);
    ReactionList kept;
    for (im::MessageReactionItem& item : merged) {
      if (item.total_user_count != 0) kept.push_back(std::move(item));
    }
    // The write is made even when nothing was kept, since the last reaction of a message may just
    // have been removed.
    WriteLocalReactions(entry.message_key, kept);
    // Without this the last loop would write the notified items alone over the merged list.
    reactions.erase(notified);
  }
  // Messages without a stored list (or not stored: the write finds no row).
  for (const auto& [key, items] : reactions) {
    ReactionList kept;
    for (const im::MessageReactionItem& item : items) {
      if (item.total_user_count != 0) kept.push_back(item);
    }
    WriteLocalReactions(key, kept);
  }
  // Comes after the writes, so that the next edit reads the lists as changed here.
  FinishEdit(edit_id);
}
