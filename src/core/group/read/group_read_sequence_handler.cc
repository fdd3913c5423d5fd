#include "core/group/read/group_read_sequence_handler.h"

#include <utility>

#include "core/engine/record/group_unread_info.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// The read state is the group manager's; its lines carry its name.
constexpr char kFile[] = "group_manager";

void LogWarn(const char* function, const std::string& text) { Logger::Log(kLogWarn, kFile, function, 0, text); }

// Logs a failed lookup (no result, or the group's own failure); true when
// the first result can be used.
bool CheckLookup(const char* function, int32_t code, const std::string& message,
                 const std::vector<im::GroupInfoGetResult>& results) {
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
  return std::set<uint64_t>(ignored.upper_bound(read_sequence), ignored.end());
}

}  // namespace

GroupReadSequenceHandler::GroupReadSequenceHandler(GroupReadSequenceDelegate* delegate, BriefGroupInfoCache* cache,
                                                   std::weak_ptr<GroupInfoStorage> storage)
    : delegate_(delegate), cache_(cache), storage_(std::move(storage)) {}

GroupReadSequenceHandler::~GroupReadSequenceHandler() { OnLogout(); }

void GroupReadSequenceHandler::OnLogin() {
  if (listening_) return;
  listening_ = true;
  NotifyCenter* events = NotifyCenter::GetInstance();
  base::WeakPtr<GroupReadSequenceHandler> weak = weak_factory_.GetWeakPtr();
  events->Register(kIgnoredUnreadSequenceEvent, this,
                   base::BindRepeating(&GroupReadSequenceHandler::OnGroupIgnoredUnreadSequenceChanged, weak));
  events->Register(kReadSequenceEvent, this,
                   base::BindRepeating(&GroupReadSequenceHandler::OnGroupReadSequenceChanged, weak));
  events->Register(kReadSequenceResetEvent, this,
                   base::BindRepeating(&GroupReadSequenceHandler::OnResetGroupReadSequence, weak));
}

void GroupReadSequenceHandler::OnLogout() {
  if (!listening_) return;
  listening_ = false;
  NotifyCenter* events = NotifyCenter::GetInstance();
  events->Unregister(kIgnoredUnreadSequenceEvent, this);
  events->Unregister(kReadSequenceEvent, this);
  events->Unregister(kReadSequenceResetEvent, this);
}

void GroupReadSequenceHandler::LookUp(const std::string& group_id,
                                      GroupReadSequenceDelegate::GroupsInfoCallback callback) {
  if (IsTopicID(group_id)) {
    return delegate_->GetTopicInfoForReadSequence(GetCommunityIDFromTopicID(group_id), group_id, std::move(callback));
  }
  delegate_->GetGroupsInfoForReadSequence({group_id}, std::move(callback));
}

// ---- The read position (10017) ----

void GroupReadSequenceHandler::OnGroupReadSequenceChanged(const std::string& group_id, uint64_t sequence) {
  if (group_id.empty()) return;
  LookUp(group_id, base::BindOnce(&GroupReadSequenceHandler::HandleGroupReadSequenceChange, weak_factory_.GetWeakPtr(),
                                  group_id, sequence));
}

void GroupReadSequenceHandler::HandleGroupReadSequenceChange(std::string group_id, uint64_t sequence, int32_t code,
                                                             const std::string& message, const Results& results) {
  if (!CheckLookup("HandleGroupReadSequenceChange", code, message, results)) return;
  const im::GroupMemberInfo& self = results.front().group_info.self_member_info;
  if (self.message_read_sequence > sequence) {
    LogWarn("HandleGroupReadSequenceChange",
            FormatString("group_id:%s|read_sequence:%llu < local read_sequence:%u, ignore", group_id.c_str(),
                         static_cast<unsigned long long>(sequence), self.message_read_sequence));
    return;
  }
  const std::set<uint64_t> remaining = Above(self.ignored_unread_sequence, sequence);
  if (BriefGroupInfo* cached = cache_->Find(group_id)) {
    cached->message_read_sequence = sequence;
    cached->ignored_unread_sequence_count = remaining.size();
  }
  Write(group_id, sequence, remaining);
  PostUnread(group_id, 0, sequence, remaining.size());
}

// ---- Sequences that no longer count (10016) ----

void GroupReadSequenceHandler::OnGroupIgnoredUnreadSequenceChanged(const std::string& group_id,
                                                                   const std::set<uint64_t>& sequences) {
  if (group_id.empty() || sequences.empty()) return;
  LookUp(group_id, base::BindOnce(&GroupReadSequenceHandler::HandleGroupIgnoredUnreadSequenceChange,
                                  weak_factory_.GetWeakPtr(), group_id, sequences));
}

void GroupReadSequenceHandler::HandleGroupIgnoredUnreadSequenceChange(std::string group_id,
                                                                      std::set<uint64_t> sequences, int32_t code,
                                                                      const std::string& message,
                                                                      const Results& results) {
  if (!CheckLookup("HandleGroupIgnoredUnreadSequenceChange", code, message, results)) return;
  const im::GroupMemberInfo& self = results.front().group_info.self_member_info;
  const std::set<uint64_t> added = Above(sequences, self.message_read_sequence);
  if (added.empty()) return;
  Logger::Log(kLogInfo, kFile, "HandleGroupIgnoredUnreadSequenceChange", 0,
              FormatString("prepare to insert ignored unread sequence size:%u", static_cast<unsigned>(added.size())));
  std::set<uint64_t> merged = self.ignored_unread_sequence;
  merged.insert(added.begin(), added.end());
  if (BriefGroupInfo* cached = cache_->Find(group_id)) cached->ignored_unread_sequence_count = merged.size();
  Write(group_id, self.message_read_sequence, merged);
  PostUnread(group_id, *added.rbegin(), 0, merged.size());
}

// ---- Unread messages cleared (10025) ----

void GroupReadSequenceHandler::OnResetGroupReadSequence(const std::map<std::string, uint64_t>& sequences) {
  std::vector<std::string> group_ids;
  for (const auto& [group_id, sequence] : sequences) group_ids.push_back(group_id);
  if (group_ids.empty()) {
    LogWarn("OnResetGroupReadSequence", "group id list is empty");
    return;
  }
  delegate_->GetGroupsInfoForReadSequence(group_ids,
                                          base::BindOnce(&GroupReadSequenceHandler::ProcessGroupReadSequenceResetNotify,
                                                         weak_factory_.GetWeakPtr(), sequences));
}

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
    const im::GroupMemberInfo& self = result.group_info.self_member_info;
    if (sequence < self.message_read_sequence) {
      LogWarn("ProcessGroupReadSequenceResetNotify",
              FormatString("read_sequence:%llu < local read_sequence:%u, ignore",
                           static_cast<unsigned long long>(sequence), self.message_read_sequence));
      continue;
    }
    std::set<uint64_t> left = Above(self.ignored_unread_sequence, sequence);
    if (BriefGroupInfo* cached = cache_->Find(result.group_id)) {
      cached->message_read_sequence = sequence;
      cached->ignored_unread_sequence_count = left.size();
    }
    accepted[result.group_id] = sequence;
    remaining[result.group_id] = std::move(left);
  }
  if (accepted.empty()) return;
  if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock())
    storage->UpdateGroupReadSequences(accepted, remaining);
}

void GroupReadSequenceHandler::Write(const std::string& group_id, uint64_t read_sequence,
                                     const std::set<uint64_t>& ignored) {
  if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock()) {
    storage->UpdateGroupReadSequence(group_id, read_sequence, ignored);
  }
}

void GroupReadSequenceHandler::PostUnread(const std::string& group_id, uint64_t latest_sequence, uint64_t read_sequence,
                                          size_t ignored_count) {
  GroupUnreadInfo info;
  info.group_id = group_id;
  info.group_latest_sequence = latest_sequence;
  info.group_read_sequence = read_sequence;
  info.ignored_unread_sequence_count = static_cast<uint32_t>(ignored_count);
  NotifyCenter::GetInstance()->Post(kGroupUnreadEvent, std::vector<GroupUnreadInfo>{info});
}
