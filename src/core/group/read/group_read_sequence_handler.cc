/*
 * Keeps the login user's read position and ignored unread sequences in step between cache, storage
 * and the posted unread counts. A moved position or newly ignored sequences are applied at once if
 * the cache knows the group; otherwise the delegate looks up its record and the work goes on in
 * the callback. Both then write to storage, update the cache and post the unread state. A batch
 * reset goes through a lookup, updates the cache group by group, writes to storage once and posts
 * nothing. A position lower than the current one is refused, and an accepted one drops the ignored
 * sequences it covers.
 */
#include "core/group/read/group_read_sequence_handler.h"

#include <utility>

#include "core/engine/record/group_unread_info.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// The read state is the group manager's; its lines carry its name.
constexpr char kReadSequenceHandlerFile[] = "group_manager";

void LogWarn(const char* function, const std::string& text) { Logger::Log(kLogWarn, kReadSequenceHandlerFile, function, 0, text); }

// Logs a failed lookup (no result, or the group's own failure); true when
// the first result can be used.
bool CheckLookup(const char* function, int32_t code, const std::string& message,
                 const std::vector<im::GroupInfoGetResult>& results) {
  // Success is judged by the results, not by the code, which is only logged when the list is
  // empty. One result is enough to check because both callers look up a single group.
  if (results.empty()) {
    LogWarn(function, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
    return false;
  }
  const im::GroupInfoGetResult& first = results.front();
  if (first.result_code != 0) {
    LogWarn(function, FormatString("group_id:%s|error_code:%d|error_message:%s", first.group_id.c_str(),
                                   first.result_code, first.result_message.c_str()));
    return false;
  }
  return true;
}

// The sequences of |ignored| above |read_sequence|.
std::set<uint64_t> Above(const std::set<uint64_t>& ignored, uint64_t read_sequence) {
  // upper_bound leaves out the position itself: {5, 8, 10} at position 8 gives {10}, since 8 has
  // been read.
  return std::set<uint64_t>(ignored.upper_bound(read_sequence), ignored.end());
}

}  // namespace

// The delegate and the cache are used without null checks and must outlive the handler. The
// storage is held weakly, and writes are skipped once it is gone.
GroupReadSequenceHandler::GroupReadSequenceHandler(GroupReadSequenceDelegate* delegate, BriefGroupInfoCache* cache,
                                                   std::weak_ptr<GroupInfoStorage> storage)
    : delegate_(delegate), cache_(cache), storage_(std::move(storage)) {}

GroupReadSequenceHandler::~GroupReadSequenceHandler() { OnLogout(); }

void GroupReadSequenceHandler::OnLogin() {
  if (listening_) return;
  listening_ = true;
  NotifyCenter* events = NotifyCenter::GetInstance();
  // Taken anew at each login, because logout invalidates the earlier pointers. A callback bound in
  // a previous session therefore does nothing in this one.
  base::WeakPtr<GroupReadSequenceHandler> weak = weak_factory_.GetWeakPtr();
  events->Register(kIgnoredUnreadSequenceEvent, this,
                   base::BindRepeating(&GroupReadSequenceHandler::OnGroupIgnoredUnreadSequenceChanged, weak));
  events->Register(kReadSequenceEvent, this,
                   base::BindRepeating(&GroupReadSequenceHandler::OnGroupReadSequenceChanged, weak));
  events->Register(kReadSequenceResetEvent, this,
                   base::BindRepeating(&GroupReadSequenceHandler::OnResetGroupReadSequence, weak));
}

void GroupReadSequenceHandler::OnLogout() {
  // Lookups still under way belong to the user who left.
  weak_factory_.InvalidateWeakPtrs();
  // Only the unregistering depends on a login; pending lookups have been cut off above in either
  // case.
  if (!listening_) return;
  listening_ = false;
  NotifyCenter* events = NotifyCenter::GetInstance();
  events->Unregister(kIgnoredUnreadSequenceEvent, this);
  events->Unregister(kReadSequenceEvent, this);
  events->Unregister(kReadSequenceResetEvent, this);
}

// A topic is found through its community, any other group by its own ID. Both answers have the
// same form, so the callers need not tell them apart.
void GroupReadSequenceHandler::LookUp(const std::string& group_id,
                                      GroupReadSequenceDelegate::GroupsInfoCallback callback) {
  if (IsTopicID(group_id)) {
    return delegate_->GetTopicInfoForReadSequence(GetCommunityIDFromTopicID(group_id), group_id, std::move(callback));
  }
  delegate_->GetGroupsInfoForReadSequence({group_id}, std::move(callback));
}

// Fills in the state from the cache or, failing that, from the record; group_id must be set
// beforehand. False, possible only with a null record, means a lookup is needed. state->record is
// set only when the cache did not have the group, which is how Remember knows to store it whole.
// It points into the lookup's results, so the state must not outlive that callback.
bool GroupReadSequenceHandler::CurrentState(const im::GroupInfoGetResult* record, ReadState* state) const {
  if (cache_->ReadState(state->group_id, &state->read_sequence, &state->ignored)) return true;
  if (record == nullptr) return false;
  const im::GroupMemberInfo& self = record->group_info.self_member_info;
  state->read_sequence = self.message_read_sequence;
  state->ignored = self.ignored_unread_sequence;
  state->record = &record->group_info;
  return true;
}

void GroupReadSequenceHandler::Remember(const ReadState& state, uint64_t read_sequence, std::set<uint64_t> ignored) {
  // The cache already holds the group, so only its read state is replaced.
  if (state.record == nullptr) return cache_->SetReadState(state.group_id, read_sequence, std::move(ignored));
  // A group the cache did not hold goes in with its new state, so that the
  // next change of its position is checked against this one.
  im::GroupInfo info = *state.record;
  info.self_member_info.message_read_sequence = static_cast<uint32_t>(read_sequence);
  info.self_member_info.ignored_unread_sequence = std::move(ignored);
  cache_->StoreGroupInfos({{state.group_id, std::move(info)}}, GetServerTimeMs());
}

// ---- The read position (10017) ----

void GroupReadSequenceHandler::OnGroupReadSequenceChanged(const std::string& group_id, uint64_t sequence) {
  if (group_id.empty()) return;
  // From the cache the report leaves in the same turn as the event, so a
  // caller that answers its app right after posting (the read report) is
  // answered after the conversation has its new unread count.
  ReadState state;
  state.group_id = group_id;
  if (CurrentState(nullptr, &state)) return ApplyReadSequence(state, sequence);
  // The ID and the sequence are bound as copies, because the event's arguments may be gone by the
  // time the lookup answers.
  LookUp(group_id, base::BindOnce(&GroupReadSequenceHandler::HandleGroupReadSequenceChange, weak_factory_.GetWeakPtr(),
                                  group_id, sequence));
}

// Second half of a change for a group that was not cached. The result of CurrentState can be
// ignored, because with a record it does not fail.
void GroupReadSequenceHandler::HandleGroupReadSequenceChange(std::string group_id, uint64_t sequence, int32_t code,
                                                             const std::string& message, const Results& results) {
  if (!CheckLookup("HandleGroupReadSequenceChange", code, message, results)) return;
  ReadState state;
  state.group_id = std::move(group_id);
  // A change made while the lookup was under way is in the cache, newer
  // than the record read.
  CurrentState(&results.front(), &state);
  ApplyReadSequence(state, sequence);
}

void GroupReadSequenceHandler::ApplyReadSequence(const ReadState& state, uint64_t sequence) {
  // An equal position passes and is written and posted again; only a lower one is refused. At
  // position 120 with {118, 125, 130} ignored, 125 leaves {130} and posts a count of 1, while 110
  // changes nothing.
  if (state.read_sequence > sequence) {
    LogWarn("HandleGroupReadSequenceChange",
            FormatString("group_id:%s|read_sequence:%llu < local read_sequence:%u, ignore", state.group_id.c_str(),
                         static_cast<unsigned long long>(sequence), static_cast<uint32_t>(state.read_sequence)));
    return;
  }
  std::set<uint64_t> remaining = Above(state.ignored, sequence);
  // Counted now because Remember takes the set over by move; for the same reason Write, which only
  // reads it, comes before Remember.
  const size_t count = remaining.size();
  Write(state.group_id, sequence, remaining);
  Remember(state, sequence, std::move(remaining));
  // The latest sequence is passed as 0, since this event brings only a read position.
  PostUnread(state.group_id, 0, sequence, count);
}

// ---- Sequences that no longer count (10016) ----

void GroupReadSequenceHandler::OnGroupIgnoredUnreadSequenceChanged(const std::string& group_id,
                                                                   const std::set<uint64_t>& sequences) {
  if (group_id.empty() || sequences.empty()) return;
  ReadState state;
  state.group_id = group_id;
  if (CurrentState(nullptr, &state)) return ApplyIgnoredSequences(state, sequences);
  LookUp(group_id, base::BindOnce(&GroupReadSequenceHandler::HandleGroupIgnoredUnreadSequenceChange,
                                  weak_factory_.GetWeakPtr(), group_id, sequences));
}

void GroupReadSequenceHandler::HandleGroupIgnoredUnreadSequenceChange(std::string group_id,
                                                                      std::set<uint64_t> sequences, int32_t code,
                                                                      const std::string& message,
                                                                      const Results& results) {
  if (!CheckLookup("HandleGroupIgnoredUnreadSequenceChange", code, message, results)) return;
  ReadState state;
  state.group_id = std::move(group_id);
  CurrentState(&results.front(), &state);
  ApplyIgnoredSequences(state, sequences);
}

void GroupReadSequenceHandler::ApplyIgnoredSequences(const ReadState& state, const std::set<uint64_t>& sequences) {
  // Sequences at or below the read position no longer count as unread, so they are dropped. At
  // position 100, {98, 101, 103} adds {101, 103}; with 102 already ignored, the merged set has 3
  // entries and 103 is posted as the latest. If nothing is left, nothing is written or posted.
  const std::set<uint64_t> added = Above(sequences, state.read_sequence);
  if (added.empty()) return;
  Logger::Log(kLogInfo, kReadSequenceHandlerFile, "HandleGroupIgnoredUnreadSequenceChange", 0,
              FormatString("prepare to insert ignored unread sequence size:%u", static_cast<unsigned>(added.size())));
  std::set<uint64_t> merged = state.ignored;
  // The set drops duplicates, so a sequence reported twice is counted once.
  merged.insert(added.begin(), added.end());
  const size_t count = merged.size();
  Write(state.group_id, state.read_sequence, merged);
  Remember(state, state.read_sequence, std::move(merged));
  // Sets are sorted, so the last entry is the highest newly ignored sequence, and the check above
  // guarantees there is one. The read position is passed as 0 because it has not moved.
  PostUnread(state.group_id, *added.rbegin(), 0, count);
}

// ---- Unread messages cleared (10025) ----

void GroupReadSequenceHandler::OnResetGroupReadSequence(const std::map<std::string, uint64_t>& sequences) {
  std::vector<std::string> group_ids;
  for (const auto& [group_id, sequence] : sequences) group_ids.push_back(group_id);
  if (group_ids.empty()) {
    LogWarn("OnResetGroupReadSequence", "group id list is empty");
    return;
  }
  // No report follows a reset, so nothing waits on it: the lookup always
  // runs, and the cache, where it holds a group, gives the newer state.
  delegate_->GetGroupsInfoForReadSequence(group_ids,
                                          base::BindOnce(&GroupReadSequenceHandler::ProcessGroupReadSequenceResetNotify,
                                                         weak_factory_.GetWeakPtr(), sequences));
}

// Judges each group separately: a failed, unrequested or outdated one is skipped and the others
// still go through. With A at 45 and B at 42, a reset to 50 and 40 accepts A and refuses B.
void GroupReadSequenceHandler::ProcessGroupReadSequenceResetNotify(std::map<std::string, uint64_t> sequences,
                                                                   int32_t code, const std::string& message,
                                                                   const Results& results) {
  if (results.empty()) {
    LogWarn("ProcessGroupReadSequenceResetNotify",
            FormatString("error_code:%d|error_message:%s", code, message.c_str()));
    return;
  }
  std::map<std::string, uint64_t> accepted;
  std::map<std::string, std::set<uint64_t>> remaining;
  for (const im::GroupInfoGetResult& result : results) {
    if (result.result_code != 0) {
      LogWarn("ProcessGroupReadSequenceResetNotify",
              FormatString("group_id:%s|error_code:%d|error_message:%s", result.group_id.c_str(), result.result_code,
                           result.result_message.c_str()));
      continue;
    }
    auto found = sequences.find(result.group_id);
    if (found == sequences.end()) continue;
    const uint64_t sequence = found->second;
    ReadState state;
    state.group_id = result.group_id;
    CurrentState(&result, &state);
    if (sequence < state.read_sequence) {
      LogWarn("ProcessGroupReadSequenceResetNotify",
              FormatString("read_sequence:%llu < local read_sequence:%u, ignore",
                           static_cast<unsigned long long>(sequence), static_cast<uint32_t>(state.read_sequence)));
      continue;
    }
    std::set<uint64_t> left = Above(state.ignored, sequence);
    accepted[result.group_id] = sequence;
    // Copied here, since the next line moves the set into the cache.
    remaining[result.group_id] = left;
    Remember(state, sequence, std::move(left));
  }
  // The two maps are filled together and so have the same keys; if every group was skipped there
  // is nothing to store.
  if (accepted.empty()) return;
  if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock()) {
    storage->UpdateGroupReadSequences(accepted, remaining);
  }
}

// Without a storage the write is skipped silently, and the callers still update the cache and
// post.
void GroupReadSequenceHandler::Write(const std::string& group_id, uint64_t read_sequence,
                                     const std::set<uint64_t>& ignored) {
  if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock()) {
    storage->UpdateGroupReadSequence(group_id, read_sequence, ignored);
  }
}

// The event carries a list, so the single record is wrapped in one. Callers pass 0 for whichever
// sequence their event did not bring.
void GroupReadSequenceHandler::PostUnread(const std::string& group_id, uint64_t latest_sequence, uint64_t read_sequence,
                                          size_t ignored_count) {
  GroupUnreadInfo info;
  info.group_id = group_id;
  info.group_latest_sequence = latest_sequence;
  info.group_read_sequence = read_sequence;
  info.ignored_unread_sequence_count = static_cast<uint32_t>(ignored_count);
  NotifyCenter::GetInstance()->Post(kGroupUnreadEvent, std::vector<GroupUnreadInfo>{info});
}
