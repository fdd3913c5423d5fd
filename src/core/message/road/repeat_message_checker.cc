#include "core/message/road/repeat_message_checker.h"

#include <tuple>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/message/store/message_storage.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kRepeatMessageCheckerC2C = 1;
constexpr int32_t kRepeatMessageCheckerGroup = 2;

}  // namespace

bool RepeatMessageChecker::KeyLess::operator()(const im::MessageKey& a, const im::MessageKey& b) const {
  if ((a.message_type != kRepeatMessageCheckerC2C && a.message_type != kRepeatMessageCheckerGroup) || a.message_type != b.message_type) {
    return a.message_type < b.message_type;
  }
  if (a.message_type == kRepeatMessageCheckerC2C) {
    return std::tie(a.sequence, a.client_time, a.random, a.sender_user_id, a.receiver_user_id) <
           std::tie(b.sequence, b.client_time, b.random, b.sender_user_id, b.receiver_user_id);
  }
  if (a.is_message_sender && b.is_message_sender) {
    return std::tie(a.client_time, a.random, a.group_id) < std::tie(b.client_time, b.random, b.group_id);
  }
  if (a.is_message_sender != b.is_message_sender) return !a.is_message_sender;
  return std::tie(a.sequence, a.client_time, a.random, a.group_id, a.sender_user_id) <
         std::tie(b.sequence, b.client_time, b.random, b.group_id, b.sender_user_id);
}

RepeatMessageChecker::RepeatMessageChecker() = default;

RepeatMessageChecker::~RepeatMessageChecker() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kGroupJoinedEvent, this);
}

void RepeatMessageChecker::Init(uint64_t login_time) {
  max_client_time_ = login_time;
  max_server_time_ = login_time;
  if (listening_) NotifyCenter::GetInstance()->Unregister(kGroupJoinedEvent, this);
  NotifyCenter::GetInstance()->Register(
      kGroupJoinedEvent, this,
      base::BindRepeating(&RepeatMessageChecker::OnGroupJoined, weak_factory_.GetWeakPtr()));
  listening_ = true;
}

void RepeatMessageChecker::Uninit() {
  max_client_time_ = 0;
  max_server_time_ = 0;
  keys_.clear();
  by_age_.clear();
  if (listening_) NotifyCenter::GetInstance()->Unregister(kGroupJoinedEvent, this);
  listening_ = false;
}

void RepeatMessageChecker::CheckMessage(const im::MessageKey& key, bool memory_only, CheckCallback callback) {
  const bool newer = key.client_time > max_client_time_ && key.server_time > max_server_time_;
  if (memory_only) {
    const bool exists = !newer && HasKey(key);
    if (callback) std::move(callback).Run(0, "", exists);
  } else if (max_client_time_ != 0 && max_server_time_ != 0 && newer) {
    if (callback) std::move(callback).Run(0, "", false);
  } else {
    // The set answers at once; the table later, after the key has joined
    // the set.
    IsMessageExist(key, std::move(callback));
  }
  AddMessageKey(key);
}

void RepeatMessageChecker::IsMessageExist(const im::MessageKey& key, CheckCallback callback) {
  if (HasKey(key)) {
    if (callback) std::move(callback).Run(0, "", true);
    return;
  }
  std::shared_ptr<MessageStorage> storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid MessageStorage");
    if (callback) std::move(callback).Run(kStorageGoneCode, "invalid MessageStorage", false);
    return;
  }
  storage->IsMessageExist(key, std::move(callback));
}

void RepeatMessageChecker::AddMessageKey(const im::MessageKey& key) {
  max_client_time_ = std::max(max_client_time_, key.client_time);
  max_server_time_ = std::max(max_server_time_, key.server_time);
  const uint64_t stamp = next_stamp_;
  const auto [entry, added] = keys_.emplace(key, stamp);
  if (!added) return;
  ++next_stamp_;
  by_age_.emplace(stamp, entry);
  if (keys_.size() >= kMaxKeys) ForgetOldest();
}

void RepeatMessageChecker::ForgetOldest() {
  for (size_t i = 0; i < kKeysForgotten && !by_age_.empty(); ++i) {
    auto oldest = by_age_.begin();
    keys_.erase(oldest->second);
    by_age_.erase(oldest);
  }
}

void RepeatMessageChecker::OnGroupJoined(const std::string& group_id) {
  if (group_id.empty()) return;
  for (auto it = keys_.begin(); it != keys_.end();) {
    if (it->first.group_id == group_id) {
      by_age_.erase(it->second);
      it = keys_.erase(it);
    } else {
      ++it;
    }
  }
}
