// ConversationGroupLogic: the conversation-group notices the server pushes
// (event 10003, a C2C message of sub-type 55 whose conversation system
// elements have kind 5 created, 6 deleted or 7 updated), applied locally and
// reported to the app's conversation observer.
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/group/conversation_group_logic.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kConversationNoticeSubType = 55;
constexpr int32_t kKindCreateGroup = 5;
constexpr int32_t kKindDeleteGroup = 6;
constexpr int32_t kKindUpdateGroup = 7;

// A conversation without a local row that holds no mark, custom data or
// group: a row of its own would have nothing to keep (flag bit 4 clear).
bool HoldsNothing(const im::Conversation& conversation) { return (conversation.GetConversationFlag() & 4) == 0; }

}  // namespace

// Lets through only type 1 messages of the notice sub-type; all other traffic on this event is
// dropped before anything is logged. One message may carry several elements, and they are applied
// in order.
void ConversationGroupLogic::OnReceiveConversationNotifyMessage(uint32_t source,
                                                                const std::shared_ptr<im::Message>& message) {
  if (!message || message->message_type != 1 || message->message_sub_type != kConversationNoticeSubType) return;
  NEROVA_LOG(kLogInfo, "mssage_source:%s|message:\n%s", MessageSourceToString(static_cast<int>(source)).c_str(),
             message->ToBriefString().c_str());
  for (const auto& element : message->message_elements) {
    // The type check is what makes the static_cast below valid; an element of another class must
    // not get past it.
    if (!element || element->element_type != im::kElementTypeConversationSystem) continue;
    OnConversationGroupNotify(static_cast<const im::ConversationSystemElement&>(*element));
  }
}

// Applies one element according to its kind; an unknown kind is ignored. The observer is locked
// once for the deletions and renames reported here, while creations and membership changes lock it
// again when their conversations have been loaded.
void ConversationGroupLogic::OnConversationGroupNotify(const im::ConversationSystemElement& element) {
  auto observer = observer_.lock();
  switch (element.type) {
    case kKindCreateGroup:
      ProcessConversationGroupCreateNotify(element.created_group_map);
      break;
    case kKindDeleteGroup:
      for (const im::ConversationGroup& group : element.deleted_group_list) {
        // The app is told by name after the local removal has been started, and also when the
        // stored list did not hold the group.
        InternalDeleteConversationGroup(group.group_id, group.group_name);
        if (observer) observer->OnConversationGroupDeleted(group.group_name);
      }
      break;
    case kKindUpdateGroup:
      for (const auto& [old_name, group] : element.group_name_change_map) {
        // The return value is not needed: the server has already renamed the group, so the app
        // hears of it whether or not the stored list held it.
        InternalRenameConversationGroup(old_name, group);
        if (observer) observer->OnConversationGroupNameChanged(old_name, group.group_name);
      }
      // A notice that renames a group and moves conversations too is
      // applied whole: dropping the membership half would leave the local
      // groups out of step with the server until the next full sync.
      for (const auto& [group, items] : element.group_added_conversation_map) {
        GetConversationListForServerNotify(group, items, NotifyOperation::kAdd);
      }
      for (const auto& [group, items] : element.group_deleted_conversation_map) {
        GetConversationListForServerNotify(group, items, NotifyOperation::kRemove);
      }
      break;
    default:
      break;
  }
}

// Records each new group before any conversation is put into it.
void ConversationGroupLogic::ProcessConversationGroupCreateNotify(
    const std::map<im::ConversationGroup, std::vector<im::ConversationItem>>& created) {
  for (const auto& [group, items] : created) {
    if (auto storage = conversation_storage_.lock()) {
      storage->AddConversationGroup(group.group_id, group.group_name);
    } else {
      NEROVA_LOG(kLogError, "invalid conversation_storage_");
    }
    // An empty group has nothing to load, so it is reported at once with an empty list. Otherwise
    // the report waits for OnGetConversationListForServerNotify, which has the conversations to
    // pass along.
    if (items.empty()) {
      if (auto observer = observer_.lock()) observer->OnConversationGroupCreated(group.group_name, {});
      continue;
    }
    GetConversationListForServerNotify(group, items, NotifyOperation::kCreate);
  }
}

// Turns the server's items into keys and loads the conversations. Group and operation travel with
// the callback, since several such loads may be under way for one notice.
void ConversationGroupLogic::GetConversationListForServerNotify(const im::ConversationGroup& group,
                                                                const std::vector<im::ConversationItem>& items,
                                                                NotifyOperation operation) {
  std::vector<im::ConversationKey> keys;
  keys.reserve(items.size());
  for (const auto& item : items) keys.push_back(GetConversationKeyOfItem(item));
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  // The keys are copied into the callback, because the same vector is also the argument of this
  // call and the handler compares it with what was loaded.
  cache->GetConversationList(
      keys, base::BindOnce(
                [](base::WeakPtr<ConversationGroupLogic> self, im::ConversationGroup group,
                   std::vector<im::ConversationKey> keys, NotifyOperation operation, int32_t, const std::string&,
                   const ConversationList& conversations) {
                  if (self) self->OnGetConversationListForServerNotify(group, std::move(keys), operation, conversations);
                },
                weak_factory_.GetWeakPtr(), group, keys, operation));
}

// Applies a membership change to two kinds of conversation. Those with a local row take the normal
// update and are reported to the app; those without one only have their membership stored, and no
// report is made for them.
void ConversationGroupLogic::OnGetConversationListForServerNotify(im::ConversationGroup group,
                                                                  std::vector<im::ConversationKey> keys,
                                                                  NotifyOperation operation,
                                                                  const ConversationList& conversations) {
  // A create puts its conversations into the group just as an add does; only the observer call
  // differs.
  const bool add = operation != NotifyOperation::kRemove;
  std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> loaded;
  ConversationList local;
  for (const auto& conversation : conversations) {
    loaded[conversation->GetConversationKey()] = conversation;
    // Cloned, because InternalUpdateConversationGroup edits what it is given and the loaded
    // objects may be shared with others.
    if (conversation->IsLocalExist()) local.push_back(std::shared_ptr<im::Conversation>(conversation->Clone()));
  }
  if (!local.empty()) {
    InternalUpdateConversationGroup(group.group_id, group.group_name, add, local);
    if (auto observer = observer_.lock()) {
      ConversationList copies;
      copies.reserve(local.size());
      // A second copy for the app: the objects in local were also handed to the notifier, so
      // changes the app makes to its list do not reach them.
      for (const auto& conversation : local) copies.push_back(std::shared_ptr<im::Conversation>(conversation->Clone()));
      switch (operation) {
        case NotifyOperation::kCreate:
          observer->OnConversationGroupCreated(group.group_name, copies);
          break;
        case NotifyOperation::kAdd:
          observer->OnConversationsAddedToGroup(group.group_name, copies);
          break;
        case NotifyOperation::kRemove:
          observer->OnConversationsDeletedFromGroup(group.group_name, copies);
          break;
      }
    }
  }
  // Conversations without a local row still record their membership, in a
  // row kept for it alone; one left holding nothing loses that row, which
  // would otherwise show in the list as a conversation never active.
  ConversationList kept;
  std::vector<im::ConversationKey> emptied;
  // Walks the requested keys, not the loaded list, so that a key which came back without a
  // conversation is noticed and logged.
  for (const auto& key : keys) {
    auto it = loaded.find(key);
    if (it == loaded.end()) {
      NEROVA_LOG(kLogError, "Unexpected!");
      continue;
    }
    const auto& conversation = it->second;
    // Already handled above through its clone.
    if (conversation->IsLocalExist()) continue;
    if (add) {
      conversation->conversation_group_ids.insert(group.group_id);
      conversation->conversation_group_names.insert(group.group_name);
    } else {
      conversation->conversation_group_ids.erase(group.group_id);
      conversation->conversation_group_names.erase(group.group_name);
    }
    // Must be tested after the sets have changed, because the flag is asked for the state as it is
    // now. A flag of 4 has the bit set and keeps the row; a flag of 3 gives 3 & 4 = 0 and the row
    // goes.
    if (HoldsNothing(*conversation)) {
      emptied.push_back(key);
    } else {
      kept.push_back(conversation);
    }
  }
  auto storage = conversation_storage_.lock();
  if (!storage) return;
  // A key lands in only one of the two lists on each pass, so what is inserted here is not deleted
  // by the next line unless the notice named the same conversation twice.
  if (!kept.empty()) storage->InsertConversationList(kept, true);
  if (!emptied.empty()) storage->DeleteConversationList(emptied);
}
