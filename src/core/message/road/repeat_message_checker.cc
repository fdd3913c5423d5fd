/*
 * Tells a new message from a repeated copy by time watermarks, then remembered keys, then the
 * message table. CheckMessage remembers the key and, unless the check is memory-only, holds it
 * until the caller reports the outcome through Settle, which also answers the copies queued behind
 * it. keys_ and by_age_ describe the same entries from two sides and have to change together,
 * while held_ is kept apart from them. Init sets the starting watermarks and the listener for
 * joined groups; Uninit undoes both.
 */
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
    // The sequence stays out of this comparison: a sent key with sequence 0 and its echo with
    // sequence 57 are equivalent if time, random and group agree.
    return std::tie(a.client_time, a.random, a.group_id) < std::tie(b.client_time, b.random, b.group_id);
  }
  // Sent and received keys are compared on different fields, so a mixed pair needs one fixed
  // order; without it the map's ordering would not be consistent.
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
  // The waiting checks go unanswered, as answers of the database after
  // logout do; they are dropped once the map is out of reach, since their
  // owners may settle keys while they go.
  std::map<im::MessageKey, Waiting, KeyLess> held = std::move(held_);
  held_.clear();
  held.clear();
  if (listening_) NotifyCenter::GetInstance()->Unregister(kGroupJoinedEvent, this);
  listening_ = false;
}

void RepeatMessageChecker::CheckMessage(const im::MessageKey& key, bool memory_only, CheckCallback callback) {
  auto held = held_.find(key);
  if (held != held_.end()) {
    // Known or new only once the copy before it settles.
    held->second.push_back(std::move(callback));
    return;
  }
  // Both times must be strictly above their marks: with marks 100 and 100, a key at 101 and 100 is
  // not newer. This has to be read before AddMessageKey below raises the marks.
  const bool newer = key.client_time > max_client_time_ && key.server_time > max_server_time_;
  bool exists = false;
  bool look_up = false;
  if (memory_only) {
    exists = !newer && HasKey(key);
  } else if (max_client_time_ != 0 && max_server_time_ != 0 && newer) {
    // Marks still at 0 say nothing about age, so such a check goes on to the keys and the table
    // instead.
    exists = false;
  } else if (HasKey(key)) {
    exists = true;
  } else {
    look_up = true;
  }
  // Remembered and held before the answer, which may settle it at once.
  AddMessageKey(key);
  // A message found to exist is held as well, so the caller has to settle in both cases or later
  // copies keep waiting.
  if (!memory_only) held_.emplace(key, Waiting());
  if (!look_up) {
    if (callback) std::move(callback).Run(0, "", exists);
    return;
  }
  LookUpStored(key, std::move(callback));
}

void RepeatMessageChecker::Settle(const im::MessageKey& key, bool written) {
  auto held = held_.find(key);
  if (held == held_.end()) return;
  if (written) {
    // The list leaves the map before the callbacks run, because a callback may check or settle
    // keys and change held_.
    Waiting waiting = std::move(held->second);
    held_.erase(held);
    // The key may have been forgotten by age or by a group join while the row was being written,
    // so it is put back.
    AddMessageKey(key);
    for (CheckCallback& callback : waiting) {
      if (callback) std::move(callback).Run(0, "", true);
    }
    return;
  }
  // Not stored: fetchable again. The first copy that waited tries next and
  // holds the key meanwhile.
  ForgetKey(key);
  if (held->second.empty()) {
    held_.erase(held);
    return;
  }
  CheckCallback next = std::move(held->second.front());
  // Removed before it runs, as the callback may settle the key at once and erase this entry. With
  // B and C waiting, a failure answers B as new; C stays queued until B settles.
  held->second.erase(held->second.begin());
  if (next) std::move(next).Run(0, "", false);
}

void RepeatMessageChecker::IsMessageExist(const im::MessageKey& key, CheckCallback callback) {
  if (HasKey(key)) {
    if (callback) std::move(callback).Run(0, "", true);
    return;
  }
  LookUpStored(key, std::move(callback));
}

void RepeatMessageChecker::LookUpStored(const im::MessageKey& key, CheckCallback callback) {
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
  // try_emplace: a key already known (settling a written row) makes no node.
  const auto [entry, added] = keys_.try_emplace(key, stamp);
  // A repeated key keeps its first stamp, so age counts from the first insertion.
  if (!added) return;
  ++next_stamp_;
  by_age_.emplace(stamp, entry);
  if (keys_.size() >= kMaxKeys) ForgetOldest();
}

void RepeatMessageChecker::ForgetKey(const im::MessageKey& key) {
  auto found = keys_.find(key);
  if (found == keys_.end()) return;
  by_age_.erase(found->second);
  keys_.erase(found);
}

void RepeatMessageChecker::ForgetOldest() {
  for (size_t i = 0; i < kKeysForgotten && !by_age_.empty(); ++i) {
    auto oldest = by_age_.begin();
    // The stored iterator is still valid because std::map keeps iterators to other elements
    // through inserts and erases; it is used before its by_age_ entry goes.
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
