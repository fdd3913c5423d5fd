/*
 * Keeps a per-group cache of attributes in step with the server and carries out the reads and
 * writes on them. Each cached group has a local and a cloud sequence; a change is applied only
 * when its sequence is exactly one above the local one, whether it comes from the answer to an own
 * write or from a notice. A notice that leaves a gap leads to a full read instead. Reads are
 * served from the cache while it is valid. Applied changes and notice-driven reads end in a
 * comparison with an earlier snapshot, which is reported to the observer. Requests carry the
 * session number, so that answers from before a logout do not touch the cache.
 */
#include "core/group/attribute/group_attribute_logic.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/group/attribute/group_attribute_delegate.h"
#include "core/group/codec/group_response_head.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kAttributeLogicFile[] = "group_attribute_logic";
constexpr char kLimitMessage[] = "api call exceeds frequency limit";

void AttributeLogicLogCode(const char* function, int line, int32_t code, const std::string& message) {
  Logger::Log(kLogError, kAttributeLogicFile, function, line, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

void LogSequence(const char* function, int line, const char* name, const std::string& group_id, uint64_t sequence,
                 size_t size) {
  // The casts match the format: %llu needs unsigned long long and %d needs int, whatever width
  // uint64_t and size_t have on the platform.
  Logger::Log(kLogInfo, kAttributeLogicFile, function, line,
              FormatString("group_id:%s|%s:%llu|attribute_size:%d", group_id.c_str(), name,
                           static_cast<unsigned long long>(sequence), static_cast<int>(size)));
}

std::string SetCommand(const std::string& group_id) {
  return IsCommunityGroupID(group_id) ? "million_group_open_svc.set_group_attr" : "group_open_svc.set_group_attr";
}

std::string DeleteCommand(const std::string& group_id) {
  return IsCommunityGroupID(group_id) ? "million_group_open_svc.delete_group_attr"
                                      : "group_open_svc.delete_group_attr";
}

// For groups that are not communities the read goes to group_open_attr_svc, while set and delete
// go to group_open_svc. The three helpers therefore cannot be folded into one prefix.
std::string GetCommand(const std::string& group_id) {
  return IsCommunityGroupID(group_id) ? "million_group_open_svc.get_group_attr"
                                      : "group_open_attr_svc.get_group_attr";
}

std::string JoinKeys(const std::vector<std::string>& keys) {
  std::string joined;
  for (const std::string& key : keys) joined += (joined.empty() ? "" : ", ") + key;
  return joined;
}

}  // namespace

GroupAttributeLogic::GroupAttributeLogic() = default;

// OnLogout clears listening_ after unregistering, so the destructor unregisters only when the
// object goes away while still logged in.
GroupAttributeLogic::~GroupAttributeLogic() {
  if (!listening_) return;
  NotifyCenter::GetInstance()->Unregister(kNetworkEvent, this);
  NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
}

void GroupAttributeLogic::OnLogin() {
  // A second login without a logout keeps the existing registrations rather than adding the
  // handlers twice; the cache and the limits are still reset below.
  if (!listening_) {
    listening_ = true;
    NotifyCenter* events = NotifyCenter::GetInstance();
    events->Register(kNetworkEvent, this,
                     base::BindRepeating(&GroupAttributeLogic::OnNetworkConnectionChange, weak_factory_.GetWeakPtr()));
    // This handler holds a plain pointer, unlike the network handler with its weak one. It depends
    // on the Unregister calls in OnLogout and the destructor being made before the object is gone.
    events->Register(kConfigChangedEvent, this,
                     base::BindRepeating([](GroupAttributeLogic* self) { self->LoadConfig(); }, this));
  }
  // The order matters: Reset sets cache_time_ to 0, and LoadConfig then fills in the time and the
  // limits for this login.
  Reset();
  LoadConfig();
}

void GroupAttributeLogic::OnLogout() {
  // Requests still under way carry the old number. Their handlers see the mismatch, answer the
  // caller and leave the cache alone.
  ++session_;
  if (listening_) {
    listening_ = false;
    NotifyCenter::GetInstance()->Unregister(kNetworkEvent, this);
    NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
  }
  Reset();
}

void GroupAttributeLogic::Reset() {
  cache_.clear();
  cache_time_ = 0;
  read_limiter_.Reset();
  write_limiter_.Reset();
}

void GroupAttributeLogic::LoadConfig() {
  // Defaults are written first on every load, so a key that is missing or has the wrong type falls
  // back to its default, also when a later configuration drops a key that an earlier one had.
  cache_time_ = kDefaultCacheTime;
  read_limiter_.check_period = write_limiter_.check_period = kDefaultPeriod;
  read_limiter_.limit_per_period = kDefaultReadLimit;
  write_limiter_.limit_per_period = kDefaultWriteLimit;
  const imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue("group_attribute_request_config");
  if (config.GetType() != imjson::ObjectValue) return;
  // Only the JSON model's int kind counts, widened with its sign.
  auto read = [&config](const char* key, uint64_t* target) {
    if (config.HasKey(key) && config[key].GetType() == imjson::IntValue) {
      *target = static_cast<uint64_t>(static_cast<int64_t>(config[key].ToInt()));
    }
  };
  read("group_attribute_cache_time", &cache_time_);
  // Read into a local first because one configured period drives both limiters.
  uint64_t period = kDefaultPeriod;
  read("check_period", &period);
  read_limiter_.check_period = write_limiter_.check_period = period;
  read("read_request_limit_per_period", &read_limiter_.limit_per_period);
  read("write_request_limit_per_period", &write_limiter_.limit_per_period);
}

void GroupAttributeLogic::OnNetworkConnectionChange(bool connected) {
  if (connected) return;
  Logger::Log(kLogInfo, kAttributeLogicFile, "OnNetworkConnectionChange", __LINE__, "invalidate local group attribute");
  // Changes may be missed while offline, so the entries are aged rather than erased: with
  // update_time 0 the time check in IsValid fails once server time exceeds the cache time. The
  // attributes and sequences stay, so a later read can still send the known cloud sequence and a
  // later notice still has something to compare with.
  for (auto& [group_id, entry] : cache_) entry.update_time = 0;
}

// Empty when there is no delegate or it writes nothing. The request is sent all the same, with an
// empty member key.
std::string GroupAttributeLogic::MemberKey(const std::string& group_id) {
  std::string key;
  if (delegate_ != nullptr) delegate_->GetRecentMemberKey(group_id, &key);
  return key;
}

// An unknown group counts as sequence 0, so a change with sequence 1 is the next step for it and
// can start a cache entry without a read.
uint64_t GroupAttributeLogic::LocalSequence(const std::string& group_id) const {
  auto found = cache_.find(group_id);
  return found != cache_.end() ? found->second.local_attribute_sequence : 0;
}

// Holds the key sequences, not the values. It must be taken before the cache changes, since
// NotifyGroupAttributeChanged works out the difference from it.
GroupAttributeLogic::Snapshot GroupAttributeLogic::TakeSnapshot(const std::string& group_id) const {
  Snapshot snapshot;
  auto found = cache_.find(group_id);
  if (found == cache_.end()) return snapshot;
  for (const auto& [key, item] : found->second.attributes) snapshot[key] = item.sequence;
  return snapshot;
}

bool GroupAttributeLogic::IsValid(const LocalGroupAttributes& entry) const {
  // cache_time_ is 0 after Reset, and may be configured as 0; both mean the default time, not a
  // cache that expires at once.
  const uint64_t cache_time = cache_time_ == 0 ? kDefaultCacheTime : cache_time_;
  // Unequal sequences mean a change is known of but its content is not held. The time limit is
  // inclusive: with update_time 1000 and a cache time of 30, the entry is valid at 1030 and not at
  // 1031.
  return entry.local_attribute_sequence != 0 && entry.local_attribute_sequence == entry.cloud_attribute_sequence &&
         GetServerTimeSeconds() <= entry.update_time + cache_time;
}

// False means that the server has to be asked, and |values| is then untouched. True does not
// promise each key: a requested key the group does not have is left out, because a valid cache
// already proves its absence.
bool GroupAttributeLogic::ReadValid(const std::string& group_id, const std::vector<std::string>& keys,
                                    Values* values) const {
  auto found = cache_.find(group_id);
  if (found == cache_.end() || !IsValid(found->second)) return false;
  const Items& items = found->second.attributes;
  if (keys.empty()) {
    for (const auto& [key, item] : items) (*values)[key] = item.value;
    return true;
  }
  for (const std::string& key : keys) {
    auto item = items.find(key);
    if (item != items.end()) (*values)[key] = item->second.value;
  }
  return true;
}

// ---- Initialise and update ----

void GroupAttributeLogic::InitGroupAttributes(const std::string& group_id, const Values& attributes,
                                              ModuleCallback<> callback) {
  SetAttributes(true, group_id, attributes, std::move(callback));
}

void GroupAttributeLogic::UpdateGroupAttributes(const std::string& group_id, const Values& attributes,
                                                ModuleCallback<> callback) {
  SetAttributes(false, group_id, attributes, std::move(callback));
}

// Initialise and update share this path and differ in the request encoding and in |reset|, which
// travels to the answer handler to pick the matching decoder and change type. The cache is not
// touched here; it changes only after the server has accepted the write.
void GroupAttributeLogic::SetAttributes(bool reset, const std::string& group_id, const Values& attributes,
                                        ModuleCallback<> callback) {
  if (!write_limiter_.Allow(GetServerTimeSeconds())) {
    if (callback) std::move(callback).Run(kFrequencyLimitCode, kLimitMessage);
    return;
  }
  const std::string member_key = MemberKey(group_id);
  const uint64_t local_sequence = LocalSequence(group_id);
  auto entry = cache_.find(group_id);
  std::vector<im::GroupAttributeItem> items;
  for (const auto& [key, value] : attributes) {
    im::GroupAttributeItem item;
    item.key = key;
    item.value = value;
    if (entry != cache_.end()) {
      auto cached = entry->second.attributes.find(key);
      // Sends the sequence this client last saw for the key. A key not in the cache keeps the
      // item's default sequence.
      if (cached != entry->second.attributes.end()) item.sequence = cached->second.sequence;
    }
    items.push_back(std::move(item));
  }
  LogSequence(reset ? "InitGroupAttributes" : "UpdateGroupAttributes", __LINE__, "local_attribute_sequence", group_id,
              local_sequence, items.size());
  auto body = reset ? codec_.EncodeInitRequest(group_id, items, member_key, local_sequence)
                    : codec_.EncodeUpdateRequest(group_id, items, member_key, local_sequence);
  // |attributes| is bound along with the callback because the handler needs the requested values
  // when it fills the cache.
  SendLongConnectionRequest(SetCommand(group_id).c_str(), std::move(body),
                            base::BindOnce(&GroupAttributeLogic::HandleGroupAttributesSetResponse,
                                           weak_factory_.GetWeakPtr(), session_, reset, group_id, attributes,
                                           std::move(callback)));
}

void GroupAttributeLogic::HandleGroupAttributesSetResponse(uint64_t session, bool reset, std::string group_id,
                                                           Values requested,
                                                           ModuleCallback<> callback, int32_t code,
                                                           const std::string& message, Body body) {
  const char* function = reset ? "HandleGroupAttributesInitResponse" : "HandleGroupAttributesUpdateResponse";
  // A failure can show up at two levels: |code| from the request itself, then the result inside
  // the body. The body is decoded only when the first is 0, and either failure leaves the cache as
  // it was.
  if (code != 0) {
    AttributeLogicLogCode(function, __LINE__, code, message);
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  uint64_t sequence = 0;
  Items items;
  const base::Value result = reset ? codec_.DecodeInitResponse(body, &sequence, &items)
                                   : codec_.DecodeUpdateResponse(body, &sequence, &items);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    AttributeLogicLogCode(function, __LINE__, result_code, result_message);
    if (callback) std::move(callback).Run(result_code, result_message);
    return;
  }
  LogSequence(function, __LINE__, "cloud_attribute_sequence", group_id, sequence, items.size());
  // The server did accept the write, so the caller hears success, but the cache now belongs to
  // another session.
  if (session != session_) {
    if (callback) std::move(callback).Run(0, "OK");
    return;
  }
  // The stored value is the one that was sent, while the sequence is the one the server assigned.
  // An item whose key was not in the request keeps the value from the answer.
  for (auto& [key, item] : items) {
    auto asked = requested.find(key);
    if (asked != requested.end()) item.value = asked->second;
  }
  RefreshLocalGroupAttributes(group_id, reset ? kChangeReset : kChangeUpdate, sequence, items);
  if (callback) std::move(callback).Run(0, "OK");
}

// ---- Delete and clear ----

void GroupAttributeLogic::DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                                ModuleCallback<> callback) {
  if (!write_limiter_.Allow(GetServerTimeSeconds())) {
    if (callback) std::move(callback).Run(kFrequencyLimitCode, kLimitMessage);
    return;
  }
  const std::string member_key = MemberKey(group_id);
  const uint64_t local_sequence = LocalSequence(group_id);
  const Snapshot sequences = TakeSnapshot(group_id);
  // The map drops duplicates and puts the keys in the order EncodeDeleteRequest expects: keys b,
  // a, b give the items a, b.
  std::map<std::string, im::GroupAttributeItem> by_key;
  for (const std::string& key : keys) {
    im::GroupAttributeItem item;
    item.key = key;
    auto cached = sequences.find(key);
    if (cached != sequences.end()) item.sequence = cached->second;
    by_key[key] = std::move(item);
  }
  std::vector<im::GroupAttributeItem> items;
  for (auto& [key, item] : by_key) items.push_back(std::move(item));
  LogSequence("DeleteGroupAttributes", __LINE__, "local_attribute_sequence", group_id, local_sequence, items.size());
  // An empty |keys| means clear the whole group. A caller whose computed key list may turn out
  // empty must check it before calling.
  auto body = keys.empty() ? codec_.EncodeClearRequest(group_id, member_key, local_sequence)
                           : codec_.EncodeDeleteRequest(group_id, items, member_key, local_sequence);
  SendLongConnectionRequest(DeleteCommand(group_id).c_str(), std::move(body),
                            base::BindOnce(&GroupAttributeLogic::HandleGroupAttributesDeleteResponse,
                                           weak_factory_.GetWeakPtr(), session_, group_id, keys,
                                           std::move(callback)));
}

void GroupAttributeLogic::HandleGroupAttributesDeleteResponse(uint64_t session, std::string group_id,
                                                              std::vector<std::string> keys,
                                                              ModuleCallback<> callback, int32_t code,
                                                              const std::string& message, Body body) {
  if (code != 0) {
    AttributeLogicLogCode("HandleGroupAttributesDeleteResponse", __LINE__, code, message);
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  uint64_t sequence = 0;
  // Has to make the same choice as the request did, which is why |keys| is bound to the callback:
  // the clear answer is in field 4 and the delete answer in field 3.
  const base::Value result =
      keys.empty() ? codec_.DecodeClearResponse(body, &sequence) : codec_.DecodeDeleteResponse(body, &sequence);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    AttributeLogicLogCode("HandleGroupAttributesDeleteResponse", __LINE__, result_code, result_message);
    if (callback) std::move(callback).Run(result_code, result_message);
    return;
  }
  LogSequence("HandleGroupAttributesDeleteResponse", __LINE__, "cloud_attribute_sequence", group_id, sequence,
              keys.size());
  if (session != session_) {
    if (callback) std::move(callback).Run(0, "OK");
    return;
  }
  Items items;
  // Removal goes by key alone, so the items need neither value nor sequence. For a clear the map
  // stays empty and is not used.
  for (const std::string& key : keys) items[key].key = key;
  RefreshLocalGroupAttributes(group_id, keys.empty() ? kChangeClear : kChangeDelete, sequence, items);
  if (callback) std::move(callback).Run(0, "OK");
}

// ---- Read ----

void GroupAttributeLogic::GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                             ValuesCallback callback, bool force) {
  if (!callback) {
    Logger::Log(kLogError, kAttributeLogicFile, "GetGroupAttributes", __LINE__, "callback is invalid");
    return;
  }
  Values values;
  // The cache is tried before the limiter, so reads it can answer are not subject to the read
  // limit. |force| skips the cache but not the limiter.
  if (!force && ReadValid(group_id, keys, &values)) return std::move(callback).Run(0, "OK", values);
  if (!read_limiter_.Allow(GetServerTimeSeconds())) {
    return std::move(callback).Run(kFrequencyLimitCode, kLimitMessage, {});
  }
  auto entry = cache_.find(group_id);
  const uint64_t cloud_sequence = entry != cache_.end() ? entry->second.cloud_attribute_sequence : 0;
  Logger::Log(kLogInfo, kAttributeLogicFile, "GetGroupAttributes", __LINE__,
              FormatString("group_id:%s|group_attributes_key:<%s>|cloud_attribute_sequence:%llu", group_id.c_str(),
                           JoinKeys(keys).c_str(), static_cast<unsigned long long>(cloud_sequence)));
  // The request asks for the whole group whatever |keys| holds; the keys only filter the answer.
  // That lets a read for one key refresh the full entry. The null snapshot marks a caller's read,
  // which does not notify the observer.
  SendLongConnectionRequest(
      GetCommand(group_id).c_str(), codec_.EncodeGetAllAttributeRequest(group_id, cloud_sequence, MemberKey(group_id)),
      base::BindOnce(&GroupAttributeLogic::HandleGroupAttributesGetResponse, weak_factory_.GetWeakPtr(), session_,
                     group_id, keys, std::move(callback), std::unique_ptr<Snapshot>()));
}

// Serves two kinds of read: one for a caller, with a callback and no |report|, and one started by
// a notice, with a |report| and an empty callback. Hence the checks on both.
void GroupAttributeLogic::HandleGroupAttributesGetResponse(uint64_t session, std::string group_id,
                                                           std::vector<std::string> keys, ValuesCallback callback,
                                                           std::unique_ptr<Snapshot> report, int32_t code,
                                                           const std::string& message, Body body) {
  if (code != 0) {
    AttributeLogicLogCode("HandleGroupAttributesGetResponse", __LINE__, code, message);
    if (callback) std::move(callback).Run(code, message, {});
    return;
  }
  uint64_t sequence = 0;
  Items items;
  const base::Value result = codec_.DecodeGetAllAttributeResponse(body, &sequence, &items);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    AttributeLogicLogCode("HandleGroupAttributesGetResponse", __LINE__, result_code, result_message);
    if (callback) std::move(callback).Run(result_code, result_message, {});
    return;
  }
  LogSequence("HandleGroupAttributesGetResponse", __LINE__, "cloud_attribute_sequence", group_id, sequence,
              keys.size());
  // The server's items reduced to the requested keys; empty |keys| means all of them. It refers to
  // locals of this function, so it must not outlive the call.
  auto answered = [&items, &keys] {
    Values values;
    for (const auto& [key, item] : items) {
      if (keys.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()) values[key] = item.value;
    }
    return values;
  };
  if (session != session_) {
    // The caller hears what the server answered; the cache and the
    // observer are the next login's.
    if (callback) std::move(callback).Run(0, "OK", answered());
    return;
  }
  auto entry = cache_.find(group_id);
  // A change may have been applied while the read was under way, so an older answer must not
  // overwrite it: with local sequence 7, an answer of 5 is dropped. An answer of 7 is stored
  // again, which renews update_time for an expired entry.
  if (entry == cache_.end() || entry->second.local_attribute_sequence <= sequence) {
    LocalGroupAttributes& stored = cache_[group_id];
    stored.group_id = group_id;
    stored.attributes = items;
    stored.local_attribute_sequence = stored.cloud_attribute_sequence = sequence;
    stored.update_time = GetServerTimeSeconds();
  }
  // |report| was taken when the read was sent, so the difference covers whatever changed in the
  // cache since then, even if this answer was too old to be stored.
  if (report != nullptr) NotifyGroupAttributeChanged(group_id, *report);
  if (!callback) return;
  // An answer with sequence 0 also ends in the fallback below: it can be stored, but IsValid
  // rejects a local sequence of 0.
  Values values;
  // The cache kept a newer state that is not valid now: the caller gets
  // what the server answered rather than nothing.
  if (!ReadValid(group_id, keys, &values)) values = answered();
  std::move(callback).Run(0, "OK", values);
}

// ---- The cache and the observer ----

void GroupAttributeLogic::RefreshLocalGroupAttributes(const std::string& group_id, int32_t change_type,
                                                      uint64_t cloud_sequence, const Items& items) {
  const uint64_t local_sequence = LocalSequence(group_id);
  // Taken before the switch below changes the entry; afterwards there would be no difference left
  // to report.
  const Snapshot snapshot = TakeSnapshot(group_id);
  // Only the very next step can be applied to the held state. With local sequence 4, a change to 5
  // is applied and one to 7 is not. This also stops a double application: if a notice has already
  // brought the cache to 5, the answer to the write itself finds 5 + 1 != 5 and returns without
  // notifying again.
  if (local_sequence + 1 != cloud_sequence) {
    Logger::Log(kLogInfo, kAttributeLogicFile, "RefreshLocalGroupAttributes", __LINE__,
                FormatString("group_id:%s|attribute_change_type:%d|local_attribute_sequence:%llu|"
                             "cloud_attribute_sequence:%llu|cloud attributes size:%d",
                             group_id.c_str(), change_type, static_cast<unsigned long long>(local_sequence),
                             static_cast<unsigned long long>(cloud_sequence), static_cast<int>(items.size())));
    return;
  }
  // Makes the change and moves both sequences and update_time together, so the entry comes out
  // valid. It creates the entry for a group not held yet, which is right here because the change
  // starts from sequence 0.
  auto apply = [&](auto&& change) {
    LocalGroupAttributes& entry = cache_[group_id];
    entry.group_id = group_id;
    change(&entry.attributes);
    entry.local_attribute_sequence = entry.cloud_attribute_sequence = cloud_sequence;
    entry.update_time = GetServerTimeSeconds();
  };
  switch (change_type) {
    case kChangeReset:
      apply([&](Items* held) { *held = items; });
      break;
    case kChangeUpdate:
      // Merges: keys that are not in |items| keep their value and sequence.
      apply([&](Items* held) {
        for (const auto& [key, item] : items) (*held)[key] = item;
      });
      break;
    case kChangeDelete:
      apply([&](Items* held) {
        for (const auto& [key, item] : items) held->erase(key);
      });
      break;
    // Does not go through |apply|: a group that is not held gets no entry, and a held entry keeps
    // its update_time, so a clear does not extend its validity.
    case kChangeClear: {
      auto entry = cache_.find(group_id);
      if (entry != cache_.end()) {
        entry->second.attributes.clear();
        entry->second.local_attribute_sequence = entry->second.cloud_attribute_sequence = cloud_sequence;
      }
      break;
    }
    // An unknown change type leaves attributes and local sequence alone, while the line after the
    // switch still raises the cloud sequence. With local 4 and cloud 5, IsValid fails and the next
    // read asks the server.
    default:
      break;
  }
  auto entry = cache_.find(group_id);
  if (entry != cache_.end()) entry->second.cloud_attribute_sequence = cloud_sequence;
  NotifyGroupAttributeChanged(group_id, snapshot);
}

// Compares key sequences, not values, so a key rewritten with the same value under a new sequence
// counts as updated. A snapshot of {a:1, b:2} against a cache of {a:3, c:1} gives updated a and c,
// deleted b. |current| is the full set of values, not just the changed ones.
void GroupAttributeLogic::NotifyGroupAttributeChanged(const std::string& group_id, const Snapshot& snapshot) {
  Values current;
  std::set<std::string> updated;
  std::set<std::string> deleted;
  auto entry = cache_.find(group_id);
  if (entry != cache_.end()) {
    for (const auto& [key, item] : entry->second.attributes) {
      current[key] = item.value;
      auto before = snapshot.find(key);
      if (before == snapshot.end() || before->second != item.sequence) updated.insert(key);
    }
  }
  for (const auto& [key, sequence] : snapshot) {
    if (current.count(key) == 0) deleted.insert(key);
  }
  // The lock keeps the observer alive for the length of the call. If it is already gone, the
  // difference is dropped.
  if (std::shared_ptr<im::IMGroupObserver> observer = observer_.lock()) {
    observer->OnGroupAttributeChanged(group_id, current, updated, deleted);
  }
}

// ---- Notices ----

void GroupAttributeLogic::ProcessGroupAttributeChangeNotify(const std::string& group_id, int32_t change_type,
                                                            uint64_t cloud_sequence, bool force_fetch,
                                                            const Items& items) {
  const uint64_t local_sequence = LocalSequence(group_id);
  // Nothing to do for a change already held, such as the notice of an own write whose answer came
  // first. This comes before the |force_fetch| check, so an equal sequence starts no read even
  // when one is asked for.
  if (local_sequence == cloud_sequence) return;
  if (local_sequence + 1 == cloud_sequence && !force_fetch) {
    return RefreshLocalGroupAttributes(group_id, change_type, cloud_sequence, items);
  }
  // A step was missed (or the server asks for it): read everything and
  // report the difference from what the cache held before.
  if (!read_limiter_.Allow(GetServerTimeSeconds())) {
    // The notice is given up here and the cache stays at its old sequence, so the next notice with
    // a higher sequence finds the gap again and retries the read.
    Logger::Log(kLogError, kAttributeLogicFile, "ProcessGroupAttributeChangeNotify", __LINE__, kLimitMessage);
    return;
  }
  auto entry = cache_.find(group_id);
  const uint64_t known = entry != cache_.end() ? entry->second.cloud_attribute_sequence : 0;
  // No keys and no callback: the result goes to the cache and the observer alone. The snapshot is
  // taken now, before the answer can replace the entry, and is owned by the bound callback until
  // the handler compares against it.
  SendLongConnectionRequest(
      GetCommand(group_id).c_str(), codec_.EncodeGetAllAttributeRequest(group_id, known, MemberKey(group_id)),
      base::BindOnce(&GroupAttributeLogic::HandleGroupAttributesGetResponse, weak_factory_.GetWeakPtr(), session_,
                     group_id, std::vector<std::string>(), ValuesCallback(),
                     std::make_unique<Snapshot>(TakeSnapshot(group_id))));
}
