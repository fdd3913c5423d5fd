// ConversationNotifyHandler: the server's conversation notices (delete, pin,
// unpin, mark and custom data, group order data), the groups' revoke times,
// the receive options of groups and peers, and the topic conversations made
// from their last messages.
#include <algorithm>
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/group/conversation_group_logic.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/notify/conversation_notify_handler.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/value/value.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Tested together with message_type 1 when a message arrives. Any other pair is left alone by this
// handler.
constexpr uint32_t kNotifyHandlerSystemConversationNoticeSubType = 55;
// These are compared with the type carried by a received element, so the values have to stay as
// the sender writes them.
constexpr int32_t kKindDelete = 1;
constexpr int32_t kKindPlaceHead = 2;
constexpr int32_t kKindUnplaceHead = 3;
constexpr int32_t kKindMark = 4;
constexpr int32_t kKindOrderData = 8;
// Compared for equality, not tested as bits: 3 is a case of its own that takes in both mark and
// custom data. A change value such as 0 or 4 therefore alters nothing in a conversation that has a
// local row.
constexpr uint64_t kMarkChanged = 1;
constexpr uint64_t kCustomDataChanged = 2;
constexpr uint64_t kBothChanged = 3;

// A conversation without a local row that holds no mark, custom data or
// group: a row of its own would have nothing to keep (flag bit 4 clear).
bool NotifyHandlerSystemHoldsNothing(const im::Conversation& conversation) { return (conversation.GetConversationFlag() & 4) == 0; }

}  // namespace

// Subscribes the handlers below to the notify center. Each is bound to a weak pointer, so an event
// that arrives after this object is gone is dropped instead of running on freed memory.
void ConversationNotifyHandler::RegisterSystemNotifyEvents() {
  auto weak = weak_factory_.GetWeakPtr();
  notify_center_->Register(kNotifyMessageEvent, this,
                           base::BindRepeating(&ConversationNotifyHandler::OnReceiveConversationNotifyMessage, weak));
  notify_center_->Register(kTopicLastMessageEvent, this,
                           base::BindRepeating(&ConversationNotifyHandler::OnUpdateTopicLastMessageList, weak));
  notify_center_->Register(kGroupRevokeTimeEvent, this,
                           base::BindRepeating(&ConversationNotifyHandler::OnUpdateGroupRevokeTime, weak));
  notify_center_->Register(kGroupReceiveOptionEvent, this,
                           base::BindRepeating(&ConversationNotifyHandler::OnUpdateGroupReceiveOption, weak));
  notify_center_->Register(kUserReceiveOptionEvent, this,
                           base::BindRepeating(&ConversationNotifyHandler::OnUpdateUserReceiveMessageOption, weak));
}

// Picks out the conversation notices and hands each fitting element to the handler of its kind.
// One message can hold several elements, which are started in list order; the pin and mark
// handlers go on in a cache callback, so their effect may come later than that of an element
// behind them.
void ConversationNotifyHandler::OnReceiveConversationNotifyMessage(uint32_t source,
                                                                   const std::shared_ptr<im::Message>& message) {
  if (!message || message->message_type != 1 || message->message_sub_type != kNotifyHandlerSystemConversationNoticeSubType) return;
  NEROVA_LOG(kLogInfo, "mssage_source:%s|message:\n%s", MessageSourceToString(static_cast<int>(source)).c_str(),
             message->ToBriefString().c_str());
  for (const auto& element : message->message_elements) {
    // The element type test is what makes the static_cast below valid, since the cast itself
    // checks nothing at run time. A null element is skipped without ending the loop.
    if (!element || element->element_type != im::kElementTypeConversationSystem) continue;
    const auto& system = static_cast<const im::ConversationSystemElement&>(*element);
    switch (system.type) {
      case kKindDelete:
        OnConversationDeletedNotify(system);
        break;
      // Both kinds share one handler: 2 arrives there as pin = true, 3 as pin = false.
      case kKindPlaceHead:
      case kKindUnplaceHead:
        OnReceiveConversationPlaceHeadNotify(system, system.type == kKindPlaceHead);
        break;
      case kKindMark:
        OnConversationMarkChangedNotify(system);
        break;
      case kKindOrderData:
        OnConversationGroupOrderDataNotify(system);
        break;
      default:  // 5 to 7 belong to the conversation group logic.
        break;
    }
  }
}

// Drops the listed conversations from storage and cache, then reports them. No load is needed
// because the keys alone are enough, and each collaborator is optional: one that is gone is
// skipped and the others still get the keys.
void ConversationNotifyHandler::OnConversationDeletedNotify(const im::ConversationSystemElement& element) {
  std::vector<im::ConversationKey> keys;
  for (const auto& item : element.conversation_list) keys.push_back(GetConversationKeyOfItem(item));
  if (keys.empty()) return;
  if (auto storage = conversation_storage_.lock()) storage->DeleteConversationList(keys);
  if (auto cache = conversation_cache_.lock()) cache->RemoveConversationList(keys);
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationDeleted(keys);
  // Comes last, so that the recount is asked for after storage and cache have been told to drop
  // the conversations.
  if (delegate_ != nullptr) delegate_->OnConversationUnreadChanged();
}

// Reduces the items to keys and loads their conversations; the pin flag travels along as a bound
// argument because the cache's answer holds conversations only. HandleConversationPlaceHeadNotify
// does the change.
void ConversationNotifyHandler::OnReceiveConversationPlaceHeadNotify(const im::ConversationSystemElement& element,
                                                                     bool pin) {
  std::vector<im::ConversationKey> keys;
  for (const auto& item : element.conversation_list) keys.push_back(GetConversationKeyOfItem(item));
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  cache->GetConversationList(
      keys, base::BindOnce(
                [](base::WeakPtr<ConversationNotifyHandler> self, bool pin, int32_t, const std::string&,
                   const ConversationList& conversations) {
                  // The weak pointer is a plain argument of the lambda here, not the receiver of a
                  // bound method, so the binding does not cancel the call and the lambda has to
                  // test it itself.
                  if (self) self->HandleConversationPlaceHeadNotify(pin, conversations);
                },
                weak_factory_.GetWeakPtr(), pin));
}

// Applies a pin or unpin that the server already made, so nothing is sent back. Conversations are
// split by whether they had a local row: with pin = true, a local A goes to changed and gets a
// column update, while a B without a row goes to added, is inserted whole and is reported as new.
void ConversationNotifyHandler::HandleConversationPlaceHeadNotify(bool pin, const ConversationList& conversations) {
  auto storage = conversation_storage_.lock();
  ConversationList changed;
  ConversationList added;
  ConversationStorage::ColumnChanges rows;
  for (const auto& conversation : conversations) {
    // Read before the setters below, so that the split rests on the state in which the
    // conversation was loaded.
    const bool was_local = conversation->IsLocalExist();
    // An unpin has nothing to undo where no row exists, and going on would insert a conversation
    // merely to say that it is not pinned.
    if (!was_local && !pin) {
      NEROVA_LOG(kLogWarn, "ignore server notify| conversation_key:%s|is_local_exist:false|is_place_head:false",
                 conversation->GetConversationKey().ToString().c_str());
      continue;
    }
    if (storage) conversation->SetActiveTime(storage->GetNextActiveTime());
    conversation->SetPlaceHead(pin);
    if (was_local) {
      changed.push_back(conversation);
      base::Value row(base::Value::Type::DICTIONARY);
      // Read after both setters have run, so the row gets the value they leave behind.
      row.SetKey("active_time", base::Value(conversation->active_time));
      rows[conversation->GetConversationKey()] = std::move(row);
    } else {
      added.push_back(conversation);
    }
  }
  if (storage) {
    if (!added.empty()) storage->InsertConversationList(added, true);
    if (!rows.empty()) storage->UpdateConversationList(rows);
  }
  // The listeners hear of the change after the writes were handed to storage. They are told even
  // when storage is gone, since the conversation objects have changed all the same.
  if (auto notifier = conversation_event_notifier_.lock()) {
    if (!added.empty()) notifier->NotifyNewConversation(added);
    if (!changed.empty()) notifier->NotifyConversationChanged(changed);
  }
}

// Splits the change map into items and change values, both looked up by key once the conversations
// are loaded. If two items give the same key, the later one in map order replaces the earlier in
// both maps, so item and change value stay a pair.
void ConversationNotifyHandler::OnConversationMarkChangedNotify(const im::ConversationSystemElement& element) {
  std::vector<im::ConversationKey> keys;
  std::map<im::ConversationKey, im::ConversationItem> items;
  std::map<im::ConversationKey, uint64_t> flags;
  for (const auto& [item, change] : element.conversation_change_map) {
    const im::ConversationKey key = GetConversationKeyOfItem(item);
    keys.push_back(key);
    items[key] = item;
    flags[key] = change;
  }
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  cache->GetConversationList(
      keys, base::BindOnce(
                [](base::WeakPtr<ConversationNotifyHandler> self, std::map<im::ConversationKey, im::ConversationItem> items,
                   std::map<im::ConversationKey, uint64_t> flags, int32_t, const std::string&,
                   const ConversationList& conversations) {
                  if (self) self->HandleConversationMarkChanged(std::move(items), std::move(flags), conversations);
                },
                weak_factory_.GetWeakPtr(), std::move(items), std::move(flags)));
}

// Works in two passes. The first changes conversations with a local row, guided by the change
// value, and reports those that really differ. The second takes the ones without a local row,
// which the first pass skipped but noted in answered.
void ConversationNotifyHandler::HandleConversationMarkChanged(std::map<im::ConversationKey, im::ConversationItem> items,
                                                              std::map<im::ConversationKey, uint64_t> flags,
                                                              const ConversationList& conversations) {
  std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> answered;
  ConversationList changed;
  ConversationStorage::ColumnChanges rows;
  for (const auto& conversation : conversations) {
    const im::ConversationKey key = conversation->GetConversationKey();
    answered[key] = conversation;
    auto item = items.find(key);
    auto flag = flags.find(key);
    if (!conversation->IsLocalExist() || item == items.end() || flag == flags.end()) continue;
    const uint64_t f = flag->second;
    bool mark_changed = false;
    bool data_changed = false;
    // A mark equal to the present one is no change, so a notice that repeats a known state causes
    // neither a write nor a report.
    if ((f == kMarkChanged || f == kBothChanged) && conversation->mark_value != item->second.mark) {
      conversation->mark_value = item->second.mark;
      mark_changed = true;
    }
    if (f == kCustomDataChanged || f == kBothChanged) {
      // Data over the limit is refused on its own: the old custom data stays, and a mark taken
      // from the same item just above is still stored and reported.
      if (item->second.custom_data.size() > ConversationStorage::kMaxCustomDataSize) {
        NEROVA_LOG(kLogError, "invalid custom data size:%ld", static_cast<long>(item->second.custom_data.size()));
      } else if (conversation->custom_data != item->second.custom_data) {
        conversation->custom_data = item->second.custom_data;
        data_changed = true;
      }
    }
    if (!mark_changed && !data_changed) continue;
    changed.push_back(conversation);
    base::Value row(base::Value::Type::DICTIONARY);
    // Both columns are written even if one changed; the other gets the value the conversation
    // already has, so it is not lost.
    row.SetKey("mark", base::Value(conversation->mark_value));
    row.SetKey("custom_info", base::Value(conversation->custom_data));
    rows[key] = std::move(row);
  }
  auto storage = conversation_storage_.lock();
  if (storage && !rows.empty()) storage->UpdateConversationList(rows);
  if (auto notifier = conversation_event_notifier_.lock(); notifier && !changed.empty()) {
    notifier->NotifyConversationChanged(changed);
  }

  // Conversations without a local row keep what the server says in a row of
  // their own, not reported. The custom data is bounded for them too: the
  // row is written whole and would otherwise take data of any size.
  ConversationList kept;
  std::vector<im::ConversationKey> emptied;
  for (const auto& [key, item] : items) {
    auto it = answered.find(key);
    // The cache's answer held no conversation for this key, so there is no object to fill; the
    // other items go on.
    if (it == answered.end()) {
      NEROVA_LOG(kLogError, "Unexpected!");
      continue;
    }
    const auto& conversation = it->second;
    if (conversation->IsLocalExist()) continue;
    // The change value is not consulted here: mark and custom data are both taken from the item,
    // whatever it says has changed.
    conversation->mark_value = item.mark;
    if (item.custom_data.size() > ConversationStorage::kMaxCustomDataSize) {
      NEROVA_LOG(kLogError, "invalid custom data size:%ld", static_cast<long>(item.custom_data.size()));
    } else {
      conversation->custom_data = item.custom_data;
    }
    // A row that holds nothing would show in the list as a conversation
    // never active.
    if (NotifyHandlerSystemHoldsNothing(*conversation)) {
      emptied.push_back(key);
    } else {
      kept.push_back(conversation);
    }
  }
  if (!storage) return;
  if (!kept.empty()) storage->InsertConversationList(kept, true);
  // Covers the row that an earlier notice may have made for the same key: once the mark and the
  // data it was kept for are gone, the row goes too.
  if (!emptied.empty()) storage->DeleteConversationList(emptied);
}

// Saves the order data as it came, unparsed, under the key that ConversationGroupLogic defines,
// and then passes the same text to the listeners.
void ConversationNotifyHandler::OnConversationGroupOrderDataNotify(const im::ConversationSystemElement& element) {
  UserConfig::GetInstance()->SetStringValue(ConversationGroupLogic::kOrderDataKey, element.content);
  if (auto notifier = conversation_event_notifier_.lock()) {
    notifier->NotifyConversationGroupOrderDataChanged(element.content);
  }
}

// Brings each group's revoke time to three places: the cache, the conversations waiting in the
// notifier's queue, and storage. The rows are gathered and written in one batch after the loop. No
// change notice is raised here.
void ConversationNotifyHandler::OnUpdateGroupRevokeTime(const std::map<std::string, uint64_t>& revoke_times) {
  ConversationStorage::ColumnChanges rows;
  auto cache = conversation_cache_.lock();
  auto notifier = conversation_event_notifier_.lock();
  for (const auto& [group_id, time] : revoke_times) {
    const im::ConversationKey key(2, group_id);
    base::Value row(base::Value::Type::DICTIONARY);
    row.SetKey("group_revoke_time", base::Value(time));
    rows[key] = std::move(row);
    if (cache) cache->UpdateGroupRevokeTime(key, time);
    if (notifier) notifier->UpdateQueuedGroupRevokeTime(key, time);
  }
  if (rows.empty()) return;
  if (auto storage = conversation_storage_.lock()) storage->UpdateConversationList(rows);
}

// Loads the group's conversation and sets the option on the object. Nothing is written to storage
// here.
void ConversationNotifyHandler::OnUpdateGroupReceiveOption(const std::string& group_id, uint32_t option) {
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  cache->GetConversation(
      im::ConversationKey(2, group_id),
      base::BindOnce(
          [](base::WeakPtr<ConversationNotifyHandler> self, uint32_t option,
             const std::shared_ptr<im::Conversation>& conversation) {
            if (!self) return;
            conversation->group_receive_message_option = static_cast<int32_t>(option);
            // The option is set before this test, so a conversation without a local row carries it
            // too, but the listeners are not told of one they have no row for.
            if (!conversation->IsLocalExist()) return;
            if (auto notifier = self->conversation_event_notifier_.lock()) {
              notifier->NotifyConversationChanged({conversation});
            }
          },
          weak_factory_.GetWeakPtr(), option));
}

// Does for many peers what OnUpdateGroupReceiveOption does for one group, with one load and at
// most one notice for them all. The options are bound by value, as the caller's map may be gone
// when the cache answers.
void ConversationNotifyHandler::OnUpdateUserReceiveMessageOption(const std::map<std::string, uint32_t>& options) {
  std::vector<im::ConversationKey> keys;
  for (const auto& [user_id, option] : options) keys.emplace_back(1, user_id);
  if (keys.empty()) return;
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  cache->GetConversationList(
      keys, base::BindOnce(
                [](base::WeakPtr<ConversationNotifyHandler> self, std::map<std::string, uint32_t> options, int32_t,
                   const std::string&, const ConversationList& conversations) {
                  if (!self) return;
                  ConversationList changed;
                  for (const auto& conversation : conversations) {
                    auto it = options.find(conversation->user_id);
                    if (it == options.end()) continue;
                    conversation->c2c_receive_message_option = static_cast<int32_t>(it->second);
                    if (conversation->IsLocalExist()) changed.push_back(conversation);
                  }
                  if (changed.empty()) return;
                  if (auto notifier = self->conversation_event_notifier_.lock()) {
                    notifier->NotifyConversationChanged(changed);
                  }
                },
                weak_factory_.GetWeakPtr(), options));
}

// Takes the messages from oldest to newest, so that for several messages of one group the newest
// is applied last, and the active times are drawn in the same order. The caller's list is left as
// it is; the sorting is done on a copy.
void ConversationNotifyHandler::OnUpdateTopicLastMessageList(const std::vector<std::shared_ptr<im::Message>>& messages) {
  std::vector<std::shared_ptr<im::Message>> sorted = messages;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::shared_ptr<im::Message>& a, const std::shared_ptr<im::Message>& b) {
                     // Puts null entries behind all others. Two nulls compare as equal, which
                     // std::stable_sort needs for a consistent order.
                     if (!a || !b) return a != nullptr && b == nullptr;
                     const uint64_t ta = GetMessageTime(a.get());
                     const uint64_t tb = GetMessageTime(b.get());
                     if (ta != tb) return ta < tb;
                     // Settles messages of the same time. With (time, sequence) of (105, 9), (100,
                     // 7) and (105, 8), the result is (100, 7), (105, 8), (105, 9).
                     return a->sequence < b->sequence;
                   });
  auto storage = conversation_storage_.lock();
  auto cache = conversation_cache_.lock();
  auto notifier = conversation_event_notifier_.lock();
  ConversationList topics;
  for (const auto& message : sorted) {
    if (!message) continue;
    notify_center_->Post(kLastMessageFromServerEvent, message);
    if (cache) cache->UpdateLastMessage(message);
    if (notifier) notifier->UpdateQueuedLastMessage(message);
    // A fresh conversation is built from the message alone, without a load, so it holds just the
    // group, the last message and the active time.
    auto conversation = std::make_shared<im::Conversation>();
    conversation->conversation_type = 2;
    conversation->group_id = message->group_id;
    conversation->SetLastMessage(message);
    if (storage) conversation->SetActiveTime(storage->GetNextActiveTime());
    topics.push_back(std::move(conversation));
  }
  if (storage && !topics.empty()) storage->InsertConversationList(topics, false);
}
