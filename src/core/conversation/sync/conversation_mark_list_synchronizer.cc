#include "core/conversation/sync/conversation_mark_list_synchronizer.h"

#include <set>
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/query/conversation_info_supplement.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/engine/id/id_convertor.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/value/value.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/user_config.h"
#include "platform/base/bind.h"

namespace {

constexpr uint32_t kSupplyAll = 7;
constexpr int32_t kMarkListSynchronizerC2C = 1;

}  // namespace

ConversationMarkListSynchronizer::ConversationMarkListSynchronizer() = default;
ConversationMarkListSynchronizer::~ConversationMarkListSynchronizer() = default;

void ConversationMarkListSynchronizer::Init(std::weak_ptr<ConversationCache> cache,
                                            std::weak_ptr<ConversationEventNotifier> notifier,
                                            std::weak_ptr<ConversationInfoSupplement> supplement,
                                            std::weak_ptr<ConversationStorage> storage) {
  conversation_cache_ = std::move(cache);
  conversation_event_notifier_ = std::move(notifier);
  conversation_supplement_ = std::move(supplement);
  conversation_storage_ = std::move(storage);
}

void ConversationMarkListSynchronizer::Uninit() { EndRun(); }

void ConversationMarkListSynchronizer::EndRun() {
  is_running_ = false;
  ++run_;
  last_timestamp_ = 0;
  request_count_ = 0;
}

void ConversationMarkListSynchronizer::SynchronizeConversationMarkList() {
  if (is_running_) {
    // Nobody waits for the run: the one under way serves this start too.
    NEROVA_LOG(kLogWarn, "synchronize request is refused, last request is running");
    return;
  }
  is_running_ = true;
  const uint64_t run = ++run_;
  last_timestamp_ = 0;
  request_count_ = 0;
  UserConfig::GetInstance()->ReadNumberValue(
      kLastTimestampKey,
      base::BindOnce(&ConversationMarkListSynchronizer::OnGetLastTimestamp, weak_factory_.GetWeakPtr(), run));
}

void ConversationMarkListSynchronizer::OnGetLastTimestamp(uint64_t run, int32_t code, const std::string&,
                                                          uint64_t value) {
  if (run != run_) return;
  last_timestamp_ = code == 0 ? value : 0;
  SendSynchronizeConversationMarkListRequest(run, 0);
}

void ConversationMarkListSynchronizer::SendSynchronizeConversationMarkListRequest(uint64_t run, uint64_t cursor) {
  if (request_count_ >= kMaxRequestCount) {
    NEROVA_LOG(kLogError, "exceed max synchronize count limit!");
    EndRun();
    return;
  }
  ++request_count_;
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kCommand);
  if (auto body = ConversationMarkListCodec::Encode(GetSelfTinyID(), last_timestamp_, cursor)) {
    packet->SetBody(*body);
  }
  LongConnection::GetInstance()->Send(
      std::move(packet), base::BindOnce(&ConversationMarkListSynchronizer::HandeSynchronizeConversationMarkListResponse,
                                        weak_factory_.GetWeakPtr(), run));
}

void ConversationMarkListSynchronizer::HandeSynchronizeConversationMarkListResponse(
    uint64_t run, int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (run != run_) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return EndRun();
  }
  ConversationMarkListPage page = ConversationMarkListCodec::Decode(body);
  if (page.code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", static_cast<int32_t>(page.code),
               page.error_message.c_str());
    return EndRun();
  }
  if (page.items.empty()) return OnPageMerged(run, page);
  ProcessConversationItemList(run, std::move(page));
}

void ConversationMarkListSynchronizer::OnPageMerged(uint64_t run, const ConversationMarkListPage& page) {
  if (run != run_) return;
  if (!page.is_last_page) return SendSynchronizeConversationMarkListRequest(run, page.next_cursor);
  // Every page is merged (its writes are queued before this one on the
  // database thread): the next run may start from here.
  UserConfig::GetInstance()->SetNumberValue(kLastTimestampKey, page.timestamp);
  EndRun();
}

void ConversationMarkListSynchronizer::ProcessConversationItemList(uint64_t run, ConversationMarkListPage page) {
  std::set<uint64_t> tiny_ids;
  for (const im::ConversationItem& item : page.items) {
    if (item.conversation_type == kMarkListSynchronizerC2C) tiny_ids.insert(item.tiny_id);
  }
  if (tiny_ids.empty()) return OnConvertConversationItemTinyID(run, std::move(page), {});
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      tiny_ids, base::BindOnce(&ConversationMarkListSynchronizer::OnConvertConversationItemTinyID,
                               weak_factory_.GetWeakPtr(), run, std::move(page)));
}

void ConversationMarkListSynchronizer::OnConvertConversationItemTinyID(
    uint64_t run, ConversationMarkListPage page, const std::map<uint64_t, std::string>& user_ids) {
  if (run != run_) return;
  std::vector<im::ConversationKey> keys;
  ItemMap items;
  for (const im::ConversationItem& item : page.items) {
    std::string id = item.group_id;
    if (item.conversation_type == kMarkListSynchronizerC2C) {
      auto it = user_ids.find(item.tiny_id);
      id = it == user_ids.end() ? std::string() : it->second;
    }
    im::ConversationKey key(item.conversation_type, id);
    keys.push_back(key);
    items[key] = item;
  }
  auto storage = conversation_storage_.lock();
  if (!storage) {
    // The page cannot be merged: the run ends without saving its position.
    NEROVA_LOG(kLogError, "invalid conversation_storage_");
    return EndRun();
  }
  storage->GetConversationList(keys, base::BindOnce(&ConversationMarkListSynchronizer::OnGetLocalConversationList,
                                                    weak_factory_.GetWeakPtr(), run, std::move(page),
                                                    std::move(items)));
}

void ConversationMarkListSynchronizer::OnGetLocalConversationList(uint64_t run, ConversationMarkListPage page,
                                                                  ItemMap items, int32_t code,
                                                                  const std::string& message,
                                                                  ConversationList conversations) {
  if (run != run_) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return EndRun();
  }
  auto storage = conversation_storage_.lock();
  std::map<im::ConversationKey, std::shared_ptr<im::Conversation>> answered;
  ConversationList changed;
  ConversationStorage::ColumnChanges updates;
  for (const auto& conversation : conversations) {
    if (!conversation) continue;
    const im::ConversationKey key = conversation->GetConversationKey();
    answered[key] = conversation;
    auto found = items.find(key);
    if (!conversation->IsLocalExist() || found == items.end()) continue;
    const im::ConversationItem& item = found->second;
    bool is_changed = false;
    if (conversation->mark_value != item.mark) {
      conversation->mark_value = item.mark;
      is_changed = true;
    }
    if (item.custom_data.size() > ConversationStorage::kMaxCustomDataSize) {
      NEROVA_LOG(kLogError, "invalid custom data size:%ld", static_cast<long>(item.custom_data.size()));
    } else if (conversation->custom_data != item.custom_data) {
      conversation->custom_data = item.custom_data;
      is_changed = true;
    }
    if (conversation->conversation_group_ids != item.conversation_group_ids) {
      conversation->conversation_group_ids = item.conversation_group_ids;
      conversation->conversation_group_names.clear();
      if (storage) {
        for (uint64_t id : item.conversation_group_ids) {
          std::string name = storage->SyncGetConversationGroupName(id);
          if (!name.empty()) conversation->conversation_group_names.insert(std::move(name));
        }
      }
      is_changed = true;
    }
    if (!is_changed) continue;
    changed.push_back(conversation);
    base::Value fields(base::Value::Type::DICTIONARY);
    fields.SetUint64Key("mark", conversation->mark_value);
    fields.SetKey("custom_info", base::Value(conversation->custom_data));
    fields.SetKey("group_ids", base::Value(conversation->GetConversationGroupID()));
    updates[key] = std::move(fields);
  }
  if (!updates.empty() && storage) storage->UpdateConversationList(updates);
  if (!changed.empty()) SupplyConversationInfo(changed);

  ConversationList added;
  for (const auto& [key, item] : items) {
    auto it = answered.find(key);
    if (it == answered.end()) {
      // The store answers only the conversations it holds. A valid key
      // without a row (its first message is still on the way) is a normal
      // race of the first sync; only a key that could not be made is a fault.
      if (key.IsValid()) {
        NEROVA_LOG(kLogInfo, "no local conversation yet|key:%s", key.ToString().c_str());
      } else {
        NEROVA_LOG(kLogError, "Unexpected!");
      }
      continue;
    }
    const std::shared_ptr<im::Conversation>& conversation = it->second;
    if (conversation->IsLocalExist()) continue;
    if (item.mark == 0 && item.custom_data.empty() && item.conversation_group_ids.empty()) continue;
    conversation->mark_value = item.mark;
    // The column holds 1024 bytes; a longer text is left out rather than
    // cut, as for the stored conversations above.
    if (item.custom_data.size() <= ConversationStorage::kMaxCustomDataSize) {
      conversation->custom_data = item.custom_data;
    }
    conversation->conversation_group_ids = item.conversation_group_ids;
    added.push_back(conversation);
  }
  if (!added.empty() && storage) storage->InsertConversationList(added, true);
  OnPageMerged(run, page);
}

void ConversationMarkListSynchronizer::SupplyConversationInfo(const ConversationList& conversations) {
  auto supplement = conversation_supplement_.lock();
  if (!supplement) {
    NEROVA_LOG(kLogError, "invalid conversation_supplement_");
    return;
  }
  supplement->SupplyConversationInfo(conversations, kSupplyAll,
                                     base::BindOnce(&ConversationMarkListSynchronizer::OnSupplyConversationInfo,
                                                    weak_factory_.GetWeakPtr()));
}

void ConversationMarkListSynchronizer::OnSupplyConversationInfo(int32_t, const std::string&,
                                                                ConversationList conversations) {
  if (auto cache = conversation_cache_.lock()) {
    for (const auto& conversation : conversations) {
      const im::ConversationKey key = conversation->GetConversationKey();
      cache->UpdateConversationGroup(key, conversation->conversation_group_ids,
                                     conversation->conversation_group_names);
      cache->UpdateConversationMark(key, conversation->mark_value);
      cache->UpdateConversationCustomData(key, conversation->custom_data);
    }
  }
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged(conversations);
}
