/*
 * Reads and changes group counters through server commands and keeps a per-group cache that
 * answers repeated reads. A get tries the cache, then the read limiter, then asks the server for
 * the whole set and stores it; writes pass a separate limiter and leave the cache alone, which
 * learns of changes from notices. Sequences keep older get answers and notices from overwriting
 * newer cached counters. Login must come first to load the limits and start listening for network
 * and config events; logout empties the cache and advances the session number, so a late get
 * answer still reaches its caller but is not stored.
 */
#include "core/group/counter/group_counter_logic.h"

#include <utility>

#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/group/codec/group_response_head.h"
#include "core/group/counter/group_counter_logic_delegate.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kCounterLogicFile[] = "group_counter_logic";
constexpr char kCounterLogicLimitMessage[] = "api call exceeds frequency limit";
// Operation values carried by change notices. They are separate from the codec's update modes,
// where 1 and 2 mean increase and decrease.
constexpr int32_t kOperationUpdate = 1;
constexpr int32_t kOperationDelete = 2;
constexpr int32_t kOperationCreate = 3;

void CounterLogicLogCode(const char* function, int line, int32_t code, const std::string& message) {
  Logger::Log(kLogError, kCounterLogicFile, function, line, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

// Picks the service by group kind, so a community group's get becomes
// "million_group_open_svc.get_group_counter". The parentheses are needed: without them the name
// would be appended to the second prefix only.
std::string Command(const std::string& group_id, const char* name) {
  return (IsCommunityGroupID(group_id) ? "million_group_open_svc." : "group_open_svc.") + std::string(name);
}

// Lets config values through only when they are JSON integers; a string such as "5" or a
// floating-point number is refused and the default stays.
bool IsInteger(const imjson::Value& value) {
  const imjson::ValueType type = value.GetType();
  return type == imjson::IntValue || type == imjson::Int64Value || type == imjson::UInt64Value;
}

}  // namespace

GroupCounterLogic::GroupCounterLogic() = default;

GroupCounterLogic::~GroupCounterLogic() {
  // Covers destruction without a logout; after OnLogout the flag is already false and nothing is
  // left to unregister.
  if (!listening_) return;
  NotifyCenter::GetInstance()->Unregister(kNetworkEvent, this);
  NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
}

void GroupCounterLogic::OnLogin() {
  // A second login without a logout between them must not register the observers twice, yet it
  // still resets and reloads everything below.
  if (!listening_) {
    listening_ = true;
    NotifyCenter* events = NotifyCenter::GetInstance();
    events->Register(kNetworkEvent, this,
                     base::BindRepeating(&GroupCounterLogic::OnNetworkConnectionChange, weak_factory_.GetWeakPtr()));
    events->Register(kConfigChangedEvent, this,
                     base::BindRepeating([](GroupCounterLogic* self) { self->LoadConfig(); }, this));
  }
  // Reset comes before LoadConfig because it zeroes the cache time, which the load then fills in
  // again.
  Reset();
  LoadConfig();
}

void GroupCounterLogic::OnLogout() {
  // Get answers still on their way carry the old number and so fail the comparison in their
  // handler.
  ++session_;
  if (listening_) {
    listening_ = false;
    NotifyCenter::GetInstance()->Unregister(kNetworkEvent, this);
    NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
  }
  Reset();
}

void GroupCounterLogic::Reset() {
  cache_time_ = 0;
  cache_.clear();
  read_limiter_.Reset();
  write_limiter_.Reset();
}

// Runs at login and again on each config change. It starts from the defaults every time, so a key
// that has disappeared from the config falls back to its default instead of keeping its earlier
// value. Cached counters are kept, and a new cache time applies to them at the next lookup.
void GroupCounterLogic::LoadConfig() {
  cache_time_ = kDefaultCacheTime;
  read_limiter_.check_period = write_limiter_.check_period = kDefaultPeriod;
  read_limiter_.limit_per_period = write_limiter_.limit_per_period = kDefaultLimit;
  const imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue("group_counter_request_config");
  if (config.GetType() != imjson::ObjectValue) return;
  auto read = [&config](const char* key, uint64_t* target) {
    if (config.HasKey(key) && IsInteger(config[key])) *target = config[key].ToUInt64();
  };
  read("group_counter_cache_time", &cache_time_);
  // Both limiters share one period but have separate limits. The period is read into a local first
  // so that both receive the same value, configured or default.
  uint64_t period = kDefaultPeriod;
  read("check_period", &period);
  read_limiter_.check_period = write_limiter_.check_period = period;
  read("read_request_limit_per_period", &read_limiter_.limit_per_period);
  read("write_request_limit_per_period", &write_limiter_.limit_per_period);
}

void GroupCounterLogic::OnNetworkConnectionChange(bool connected) {
  // Only a disconnect matters. Dropping the cache then makes the next get for any group go to the
  // server rather than return counters from before the break.
  if (connected) return;
  Logger::Log(kLogInfo, kCounterLogicFile, "OnNetworkConnectionChange", __LINE__, "invalidate local group counter");
  cache_.clear();
}

// The key is empty when no delegate is set or when the delegate writes none, and the request is
// then sent with an empty key.
std::string GroupCounterLogic::MemberKey(const std::string& group_id) {
  std::string key;
  if (delegate_ != nullptr) delegate_->GetRecentMemberKey(group_id, &key);
  return key;
}

// Answers from the cache if it can do so completely. On false the answer may already hold some of
// the counters, so the caller must not use it.
bool GroupCounterLogic::LookUp(const std::string& group_id, const std::set<std::string>& keys,
                               Counters* answer) const {
  auto found = cache_.find(group_id);
  if (found == cache_.end()) return false;
  const GroupCounterCacheItem& item = found->second;
  // A cache time of 0, whether from Reset or from the config, means the default and does not turn
  // caching off.
  const uint64_t cache_time = cache_time_ == 0 ? kDefaultCacheTime : cache_time_;
  // The entry expires exactly at the limit: filled at second 1000 with a cache time of 10, it
  // still answers at 1009 but not at 1010.
  if (GetServerTimeSeconds() >= item.sync_time + cache_time) return false;
  if (keys.empty()) {
    // An entry built from notices may lack counters, so it cannot answer a request for all of
    // them.
    if (!item.full) return false;
    *answer = item.counters;
    return true;
  }
  bool all_found = true;
  for (const std::string& key : keys) {
    auto counter = item.counters.find(key);
    if (counter == item.counters.end()) {
      all_found = false;
    } else {
      answer->insert(*counter);
    }
  }
  // In a full entry a missing key means the group has no such counter, so the shorter answer is
  // correct. In a partial one it means unknown: with only "a" cached from a notice, asking for "a"
  // succeeds, but asking for "a" and "b" goes to the server.
  return item.full || all_found;
}

// ---- Get ----

void GroupCounterLogic::GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                         CountersCallback callback) {
  // A get without a callback has no use for its answer and stops before the limiter is touched.
  // The write calls, in contrast, accept a null callback.
  if (!callback) {
    Logger::Log(kLogError, kCounterLogicFile, "GetGroupCounters", __LINE__, "callback is invalid");
    return;
  }
  Counters answer;
  // The limiter is asked only after the cache fails, so reads answered locally do not count
  // against the limit.
  if (LookUp(group_id, keys, &answer)) return std::move(callback).Run(0, "OK", answer);
  if (!read_limiter_.Allow(GetServerTimeSeconds())) return std::move(callback).Run(kFrequencyLimitCode, kCounterLogicLimitMessage, {});
  // The request always asks for the whole set, which then fills the cache.
  SendLongConnectionRequest(Command(group_id, "get_group_counter").c_str(),
                            codec_.EncodeGetCountersRequest(group_id, MemberKey(group_id), {}),
                            base::BindOnce(&GroupCounterLogic::HandleSynchronizeGroupCountersResponse,
                                           weak_factory_.GetWeakPtr(), session_, group_id, keys,
                                           std::move(callback)));
}

void GroupCounterLogic::HandleSynchronizeGroupCountersResponse(uint64_t session, std::string group_id,
                                                               std::set<std::string> keys, CountersCallback callback,
                                                               int32_t code, const std::string& message, Body body) {
  // A nonzero code here is the command's own failure and the body is not decoded. The server's
  // refusal inside a delivered body is handled separately below.
  if (code != 0) {
    CounterLogicLogCode("HandleSynchronizeGroupCountersResponse", __LINE__, code, message);
    return std::move(callback).Run(code, message, {});
  }
  Counters counters;
  uint64_t cloud_sequence = 0;
  const base::Value result = codec_.DecodeGetResponse(body, &counters, &cloud_sequence);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    CounterLogicLogCode("HandleSynchronizeGroupCountersResponse", __LINE__, result_code, result_message);
    return std::move(callback).Run(result_code, result_message, {});
  }
  // The following branches decide only whether the answer is stored. The caller receives the
  // counters from this answer in each case, even when the cache holds newer ones.
  auto cached = cache_.find(group_id);
  if (session != session_) {
    Logger::Log(kLogInfo, kCounterLogicFile, "HandleSynchronizeGroupCountersResponse", __LINE__,
                "answer of an earlier login, not cached");
  } else if (cloud_sequence != 0 && cached != cache_.end() && cached->second.sequence > cloud_sequence) {
    Logger::Log(kLogError, kCounterLogicFile, "HandleSynchronizeGroupCountersResponse", __LINE__,
                FormatString("ignore, group_id:%s|local_sequence:%llu|cloud_sequence:%llu", group_id.c_str(),
                             static_cast<unsigned long long>(cached->second.sequence),
                             static_cast<unsigned long long>(cloud_sequence)));
  } else {
    // Replaces the whole entry instead of merging, so counters that no longer exist on the server
    // disappear from the cache. With sequence 12 cached, an answer with 11 is ignored, while 12,
    // or 0 for no sequence, gets here.
    GroupCounterCacheItem item;
    item.group_id = group_id;
    item.counters = counters;
    item.sync_time = GetServerTimeSeconds();
    item.full = true;
    item.sequence = cloud_sequence;
    cache_[group_id] = std::move(item);
  }
  if (keys.empty()) return std::move(callback).Run(0, "OK", counters);
  Counters answer;
  // The server returned the whole set, so it is narrowed to the requested keys. Requested keys
  // without a counter are left out, not reported as 0.
  for (const std::string& key : keys) {
    auto found = counters.find(key);
    if (found != counters.end()) answer.insert(*found);
  }
  std::move(callback).Run(0, "OK", answer);
}

// ---- Set, increase, decrease ----

void GroupCounterLogic::SetGroupCounters(const std::string& group_id, const Counters& counters,
                                         CountersCallback callback) {
  UpdateCounters(group_id, counters, GroupCounterCodec::kModeSet, "invalid group_counters", std::move(callback));
}

void GroupCounterLogic::IncreaseGroupCounters(const std::string& group_id, const Counters& increments,
                                              CountersCallback callback) {
  UpdateCounters(group_id, increments, GroupCounterCodec::kModeIncrease, "invalid group_counter_increments",
                 std::move(callback));
}

void GroupCounterLogic::DecreaseGroupCounters(const std::string& group_id, const Counters& decrements,
                                              CountersCallback callback) {
  UpdateCounters(group_id, decrements, GroupCounterCodec::kModeDecrease, "invalid group_counter_decrements",
                 std::move(callback));
}

// Common path of set, increase and decrease, which differ only in the mode and in the text for an
// empty map. The arguments are checked before the limiter, so an invalid call does not use up part
// of the write limit.
void GroupCounterLogic::UpdateCounters(const std::string& group_id, const Counters& counters, int32_t mode,
                                       const char* empty_text, CountersCallback callback) {
  if (group_id.empty()) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid group_id", {});
    return;
  }
  if (counters.empty()) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, empty_text, {});
    return;
  }
  // Set, increase, decrease and delete all draw on this one limiter, so many deletes can also hold
  // back updates.
  if (!write_limiter_.Allow(GetServerTimeSeconds())) {
    if (callback) std::move(callback).Run(kFrequencyLimitCode, kCounterLogicLimitMessage, {});
    return;
  }
  SendLongConnectionRequest(Command(group_id, "update_group_counter").c_str(),
                            codec_.EncodeUpdateCountersRequest(group_id, MemberKey(group_id), counters, mode),
                            base::BindOnce(&GroupCounterLogic::HandleUpdateGroupCountersResponse,
                                           weak_factory_.GetWeakPtr(), std::move(callback)));
}

// Passes on the counters the server returned and leaves the cache as it is; a cached value changes
// when the notice or a new get answer arrives. As nothing is stored, no session number is bound to
// this answer.
void GroupCounterLogic::HandleUpdateGroupCountersResponse(CountersCallback callback, int32_t code,
                                                          const std::string& message, Body body) {
  if (code != 0) {
    CounterLogicLogCode("HandleUpdateGroupCountersResponse", __LINE__, code, message);
    if (callback) std::move(callback).Run(code, message, {});
    return;
  }
  Counters counters;
  const base::Value result = codec_.DecodeUpdateResponse(body, &counters);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    CounterLogicLogCode("HandleUpdateGroupCountersResponse", __LINE__, result_code, result_message);
    if (callback) std::move(callback).Run(result_code, result_message, {});
    return;
  }
  if (callback) std::move(callback).Run(0, "OK", counters);
}

// ---- Delete ----

void GroupCounterLogic::DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                            ModuleCallback<> callback) {
  if (!write_limiter_.Allow(GetServerTimeSeconds())) {
    if (callback) std::move(callback).Run(kFrequencyLimitCode, kCounterLogicLimitMessage);
    return;
  }
  SendLongConnectionRequest(Command(group_id, "delete_group_counter").c_str(),
                            codec_.EncodeDeleteCountersRequest(group_id, MemberKey(group_id), keys),
                            base::BindOnce(&GroupCounterLogic::HandleDeleteGroupCountersResponse,
                                           weak_factory_.GetWeakPtr(), std::move(callback)));
}

// Reports the outcome only. The keys stay in the cache until a delete notice removes them, the
// entry expires or the cache is replaced or cleared.
void GroupCounterLogic::HandleDeleteGroupCountersResponse(ModuleCallback<> callback, int32_t code,
                                                          const std::string& message, Body body) {
  if (code != 0) {
    CounterLogicLogCode("HandleDeleteGroupCountersResponse", __LINE__, code, message);
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  const base::Value result = codec_.DecodeDeleteResponse(body);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    CounterLogicLogCode("HandleDeleteGroupCountersResponse", __LINE__, result_code, result_message);
    if (callback) std::move(callback).Run(result_code, result_message);
    return;
  }
  if (callback) std::move(callback).Run(0, "OK");
}

// ---- Notices ----

void GroupCounterLogic::ProcessGroupCounterNotify(const std::string& group_id,
                                                  const std::vector<im::GroupCounterChangeInfo>& items) {
  for (const im::GroupCounterChangeInfo& change : items) {
    // Looked up again for each change, because an earlier one in the same list may have created
    // the group's entry.
    auto cached = cache_.find(group_id);
    // Only a strictly older change is stale: with 12 cached, 11 is stale and 12 is applied. A
    // change with sequence 0 has no order to compare and is applied. Staleness protects the cache
    // alone; the observer is still told below.
    const bool stale = change.sequence != 0 && cached != cache_.end() && cached->second.sequence > change.sequence;
    if (stale) {
      Logger::Log(kLogError, kCounterLogicFile, "ProcessGroupCounterNotify", __LINE__,
                  FormatString("ignore, local_sequence:%llu|cloud_sequence:%llu",
                               static_cast<unsigned long long>(cached->second.sequence),
                               static_cast<unsigned long long>(change.sequence)));
    }
    const uint64_t now = GetServerTimeSeconds();
    if (change.change_operation == kOperationDelete) {
      std::set<std::string> keys;
      // Only the keys matter for a delete; the values that come with them are ignored.
      for (const auto& [key, value] : change.counters) keys.insert(key);
      // A delete for a group that is not cached creates no entry. In a full entry the erased key
      // then reads as nonexistent, so a later get omits it without asking the server.
      if (!stale && cached != cache_.end()) {
        for (const std::string& key : keys) cached->second.counters.erase(key);
        cached->second.sync_time = now;
        cached->second.sequence = change.sequence;
      }
      // The observer is held weakly, and locking it keeps it alive for the length of the call; if
      // it is gone the cache is still updated.
      if (std::shared_ptr<im::IMGroupObserver> observer = observer_.lock()) {
        observer->OnGroupCounterDeleted(group_id, keys);
      }
    } else if (change.change_operation == kOperationUpdate || change.change_operation == kOperationCreate) {
      if (!stale) {
        if (cached == cache_.end()) {
          // The new entry knows just the changed counters, so its full flag stays false and a get
          // for all counters still goes to the server.
          GroupCounterCacheItem item;
          item.group_id = group_id;
          item.counters = change.counters;
          item.sync_time = now;
          item.sequence = change.sequence;
          cache_[group_id] = std::move(item);
        } else {
          // Merges the new values and leaves the other counters and the full flag as they were.
          // The new time below renews the whole entry, including counters this change did not
          // mention.
          for (const auto& [key, value] : change.counters) cached->second.counters[key] = value;
          cached->second.sync_time = now;
          cached->second.sequence = change.sequence;
        }
      }
      if (std::shared_ptr<im::IMGroupObserver> observer = observer_.lock()) {
        observer->OnGroupCounterChanged(group_id, change.counters);
      }
    } else {
      Logger::Log(kLogError, kCounterLogicFile, "ProcessGroupCounterNotify", __LINE__, "unsupported notice");
    }
  }
}
