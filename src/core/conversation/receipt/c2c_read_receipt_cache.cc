/*
 * Keeps a map from conversation to read positions and answers read questions by comparing a
 * message's time or sequence with them. Entries are created only by UpdateConversationList;
 * post-login records and receipts merely raise entries already there, and both questions look
 * theirs up through FindLocked. Each insert or successful question stamps the entry from a shared
 * counter, and that order decides what ShrinkLocked drops. Init must run before receipts arrive,
 * since it registers the handlers and hands over the components to which a receipt is forwarded
 * once the map is updated.
 */
#include "core/conversation/receipt/c2c_read_receipt_cache.h"

#include <algorithm>
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/store/conversation_sql.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/value/value.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kC2C = 1;
constexpr int32_t kGroup = 2;

// The conversation of a message: the peer of a C2C message, else its group.
std::pair<int32_t, std::string_view> KeyOfMessage(const im::MessageKey& key) {
  // The returned view points into the message key's own string, so it must not outlive that key;
  // FindLocked uses it up within a single lookup.
  if (key.message_type == kC2C) return {kC2C, key.is_message_sender ? key.receiver_user_id : key.sender_user_id};
  return {kGroup, key.group_id};
}

// A message without a server time is judged by its client time.
uint64_t TimeOf(const im::MessageKey& key) { return key.server_time != 0 ? key.server_time : key.client_time; }

}  // namespace

C2CReadReceiptCache::C2CReadReceiptCache(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

C2CReadReceiptCache::~C2CReadReceiptCache() {
  if (listening_) {
    notify_center_->Unregister(kReceiptEvent, this);
    notify_center_->Unregister(kServerConfigUpdatedEvent, this);
  }
}

void C2CReadReceiptCache::Init(std::weak_ptr<ConversationCache> cache,
                               std::weak_ptr<ConversationEventNotifier> notifier,
                               std::weak_ptr<ConversationStorage> storage) {
  conversation_cache_ = std::move(cache);
  conversation_event_notifier_ = std::move(notifier);
  conversation_storage_ = std::move(storage);
  ReadCapacity();
  // A repeated Init replaces the collaborators and rereads the capacity, but must not register the
  // two handlers twice.
  if (listening_) return;
  listening_ = true;
  auto weak = weak_factory_.GetWeakPtr();
  notify_center_->Register(kServerConfigUpdatedEvent, this,
                           base::BindRepeating(&C2CReadReceiptCache::ReadCapacity, weak));
  notify_center_->Register(kReceiptEvent, this,
                           base::BindRepeating(&C2CReadReceiptCache::OnUpdateC2CReceiptTime, weak));
}

void C2CReadReceiptCache::Uninit() {
  if (listening_) {
    listening_ = false;
    notify_center_->Unregister(kReceiptEvent, this);
    notify_center_->Unregister(kServerConfigUpdatedEvent, this);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  map_.clear();
}

void C2CReadReceiptCache::ReadCapacity() {
  const uint64_t configured = SystemConfig::GetInstance()->GetServerConfigUInt64(kCapacityKey);
  std::lock_guard<std::mutex> lock(mutex_);
  // Clamping comes before the narrowing cast: 4294967296 would otherwise wrap to a capacity of 0.
  // A lowered capacity drops nothing here; the next UpdateConversationList applies it.
  capacity_ = configured == 0 ? kDefaultCapacity : static_cast<uint32_t>(std::min<uint64_t>(configured, UINT32_MAX));
}

uint32_t C2CReadReceiptCache::capacity() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return capacity_;
}

void C2CReadReceiptCache::set_capacity_for_testing(uint32_t capacity) {
  std::lock_guard<std::mutex> lock(mutex_);
  capacity_ = capacity;
}

size_t C2CReadReceiptCache::size_for_testing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return map_.size();
}

void C2CReadReceiptCache::UpdateConversationList(const std::vector<std::shared_ptr<im::Conversation>>& conversations) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& conversation : conversations) {
    if (!conversation) continue;
    const bool is_c2c = conversation->conversation_type == kC2C;
    // Every type other than C2C is filed as a group, matching KeyOfMessage, so that a question
    // finds the entry stored here.
    ReadInfoKey key(is_c2c ? kC2C : kGroup, is_c2c ? conversation->user_id : conversation->group_id);
    auto it = map_.find(key);
    if (it == map_.end()) {
      MessageReadInfo info;
      info.access_stamp = ++access_counter_;
      if (is_c2c) {
        info.c2c_read_time = conversation->c2c_read_timestamp;
        info.c2c_receipt_time = conversation->c2c_receipt_timestamp;
      } else {
        info.group_read_sequence = conversation->group_read_sequence;
      }
      map_.emplace(std::move(key), info);
      continue;
    }
    // Raising an existing entry leaves its access stamp alone, so loading a list again does not
    // protect it from being dropped.
    MessageReadInfo& info = it->second;
    if (is_c2c) {
      info.c2c_read_time = std::max(info.c2c_read_time, conversation->c2c_read_timestamp);
      info.c2c_receipt_time = std::max(info.c2c_receipt_time, conversation->c2c_receipt_timestamp);
    } else {
      info.group_read_sequence = std::max(info.group_read_sequence, conversation->group_read_sequence);
    }
  }
  ShrinkLocked();
}

void C2CReadReceiptCache::ShrinkLocked() {
  if (map_.size() <= capacity_) return;
  std::vector<std::pair<uint64_t, ReadInfoKey>> by_age;
  by_age.reserve(map_.size());
  for (const auto& [key, info] : map_) by_age.emplace_back(info.access_stamp, key);
  std::sort(by_age.begin(), by_age.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Going down to half spaces out the sorting work. With a capacity of 500, the 501st entry
  // triggers a shrink that erases the 251 lowest stamps and keeps 250, leaving room for 250
  // inserts before the next one.
  const size_t keep = capacity_ / 2;
  for (size_t i = 0; i < by_age.size() && map_.size() > keep; ++i) map_.erase(by_age[i].second);
}

void C2CReadReceiptCache::UpdateC2CReadTime(const std::vector<C2CUnreadInfo>& infos) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const C2CUnreadInfo& record : infos) {
    auto it = map_.find(KeyView(kC2C, record.user_id));
    // Peers without an entry are skipped rather than added.
    if (it == map_.end()) continue;
    it->second.c2c_read_time = std::max(it->second.c2c_read_time, record.message_read_timestamp);
  }
}

MessageReadInfo* C2CReadReceiptCache::FindLocked(const im::MessageKey& key) {
  auto it = map_.find(KeyOfMessage(key));
  if (it == map_.end()) return nullptr;
  // Even a question writes to the entry, so the mutex is needed for reading too. The returned
  // pointer is valid only while it stays held, because a shrink may erase the entry.
  it->second.access_stamp = ++access_counter_;
  return &it->second;
}

bool C2CReadReceiptCache::IsMessageSelfRead(const im::MessageKey& key) {
  if (key.is_message_sender) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  const MessageReadInfo* info = FindLocked(key);
  if (info == nullptr) return false;
  // The bound is inclusive: with a read time of 100, a message at 100 is read and one at 101 is
  // not.
  if (key.message_type == kC2C) return TimeOf(key) <= info->c2c_read_time;
  return key.sequence <= info->group_read_sequence;
}

bool C2CReadReceiptCache::IsMessagePeerRead(const im::MessageKey& key) {
  if (!key.is_message_sender) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  const MessageReadInfo* info = FindLocked(key);
  if (info == nullptr) return false;
  if (key.message_type == kC2C) return TimeOf(key) <= info->c2c_receipt_time;
  return true;
}

void C2CReadReceiptCache::OnUpdateC2CReceiptTime(const std::string& user_id, uint64_t receipt_time) {
  const im::ConversationKey key(kC2C, user_id);
  {
    // The lock covers only the map update. The storage, cache and notifier calls below run without
    // it, so a question asked from within them on this thread cannot deadlock on the non-recursive
    // mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(KeyView(kC2C, user_id));
    // Receipts may arrive late or twice; the peer never un-reads.
    if (it != map_.end()) it->second.c2c_receipt_time = std::max(it->second.c2c_receipt_time, receipt_time);
  }
  if (user_id.empty()) return;
  // Each collaborator is tried on its own, so one that is already gone does not keep the receipt
  // from the others.
  if (auto storage = conversation_storage_.lock()) {
    base::Value fields(base::Value::Type::DICTIONARY);
    fields.SetUint64Key(ConversationSql::kC2CReceiptTime, receipt_time);
    storage->UpdateConversation(key, fields);
  }
  if (auto cache = conversation_cache_.lock()) cache->UpdateC2CReceiptTime(key, receipt_time);
  if (auto notifier = conversation_event_notifier_.lock()) notifier->UpdateQueuedC2CReceiptTime(key, receipt_time);
}
