/*
 * Answers calls about group information from local storage and the server, and keeps the two in
 * step. Joined-group list calls share one running request through pending_, while joins and quits
 * are worked off one by one from changes_. changed_since_fetch_ corrects a list answer that such a
 * change has overtaken, and list calls that would miss a change are held in waiting_. Information
 * calls use fresh stored rows and ask the server for the rest. Edits go to the server first and
 * reach storage only after it accepted them.
 */
#include "core/group/info/group_info_logic.h"

#include <algorithm>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/record/group_unread_info.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/group/codec/group_response_head.h"
#include "core/group/codec/topic_info_codec.h"
#include "core/group/info/group_info_logic_delegate.h"
#include "core/group/info/group_info_storage.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kInfoLogicFile[] = "group_info_logic";
constexpr int32_t kInvalidParamsCode = 6017;
// Answered when the storage behind |storage_| no longer exists.
constexpr int32_t kMissingCode = 7012;
// Given to list and information calls still open at logout.
constexpr int32_t kInterruptedCode = 7009;
constexpr uint32_t kGroupScene = 64;
constexpr uint32_t kChangeRecordFlags = 0xFF;
// Written as self_role once the group belongs to someone else.
constexpr uint32_t kMemberRole = 200;

using Flag = im::GroupInfoModifyParam::ModifyFlag;

void Log(int level, const char* function, const std::string& text) { Logger::Log(level, kInfoLogicFile, function, 0, text); }

void LogCode(const char* function, int32_t code, const std::string& message) {
  Log(kLogError, function, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

// The record carries the whole information with the same flags whatever differs, so it does not
// tell a listener which field changed.
im::GroupInfoModifyParam ChangeRecord(const im::GroupInfo& info) {
  im::GroupInfoModifyParam param;
  param.group_info = info;
  param.modify_flag = kChangeRecordFlags;
  return param;
}

// Wraps a stored row as a success. Outdated rows are answered this way too, so a result code of 0
// does not prove that the server was asked.
im::GroupInfoGetResult Result(const im::GroupInfo& info) {
  im::GroupInfoGetResult result;
  result.group_id = info.group_id;
  result.result_code = 0;
  result.result_message = "OK";
  result.group_info = info;
  return result;
}

}  // namespace

GroupInfoLogic::GroupInfoLogic() = default;
GroupInfoLogic::~GroupInfoLogic() = default;

// The engine answers the app's login before it runs the modules' login
// steps, so work the app started in between belongs to the new session and
// is kept; logout already dropped everything of the old one.
void GroupInfoLogic::OnLogin() { synced_ = false; }

void GroupInfoLogic::OnLogout() {
  // The held-back calls first: answering the running one releases them.
  std::vector<WaitingListCall> waiting = std::move(waiting_);
  // A moved-from vector has no guaranteed content. It must be empty here, or the release at the
  // end of ReplyJoinedGroupListCallbacks would start these calls again.
  waiting_.clear();
  for (WaitingListCall& call : waiting) std::move(call.callback).Run(kInterruptedCode, "interrupted by uninit", {});
  if (!pending_.empty()) ReplyJoinedGroupListCallbacks(kInterruptedCode, "interrupted by uninit", {});
  running_ = false;
  synced_ = false;
  fetching_ = false;
  changed_since_fetch_.clear();
  joined_.clear();
  pending_.clear();
  changes_.clear();
  // Merges not yet written are given up. Their reads are still in info_calls_, but those callbacks
  // hang on the weak pointers invalidated below.
  custom_merges_.clear();
  list_provider_.OnLogout();
  info_provider_.OnLogout();
  // Answers still on their way belong to the user who left.
  weak_factory_.InvalidateWeakPtrs();
  // The information calls under way are answered last, once nothing of
  // theirs can come back.
  std::map<uint64_t, ResultsCallback> calls = std::move(info_calls_);
  // With the calls moved out, a callback that asks again adds to the member and not to the map
  // being walked. Call numbers count upwards, so the oldest call is answered first.
  info_calls_.clear();
  for (auto& [call_id, callback] : calls) std::move(callback).Run(kInterruptedCode, "interrupted by uninit", {});
}

// ---- Joined-group list ----

void GroupInfoLogic::GetJoinedGroupList(bool force_update, ListCallback callback) {
  // Offline, a forced call is treated like a plain one. It still goes to the list provider if no
  // list was synced in this session.
  if (force_update && !IsNetworkConnected()) {
    Log(kLogWarn, "GetJoinedGroupList", "can not force update joined group list when network unavailable");
    force_update = false;
  }
  // Checked before joining |pending_|: a call held back must not be served by the answer under
  // way, which may not know of the change.
  if (ListCallMustWait()) {
    Log(kLogInfo, "GetJoinedGroupList", "waiting for joined or left groups");
    waiting_.push_back({force_update, std::move(callback)});
    return;
  }
  pending_.push_back(std::move(callback));
  // Calls made while a request runs share its answer, forced ones included.
  if (running_) {
    Log(kLogWarn, "GetJoinedGroupList", "last request is running");
    return;
  }
  running_ = true;
  // Storage is enough once a server list was stored in this session, because joins and quits since
  // then have updated |joined_|.
  if (!force_update && synced_) return GetJoinedGroupListFromStorage();
  GetJoinedGroupListFromServer();
}

// Asks for the rows of |joined_| only, because storage also keeps the rows of groups the user has
// quit.
void GroupInfoLogic::GetJoinedGroupListFromStorage() {
  std::shared_ptr<GroupInfoStorage> storage = storage_.lock();
  if (storage == nullptr) return ReplyJoinedGroupListCallbacks(kMissingCode, "invalid group_info_storage", {});
  storage->GetGroupsInfo(
      {joined_.begin(), joined_.end()},
      base::BindOnce(
          [](base::WeakPtr<GroupInfoLogic> self, int32_t code, const std::string& message,
             const std::vector<im::GroupInfo>& rows) {
            // The lambda gets the weak pointer as a plain argument, so this check is what stops it
            // after a logout.
            if (!self) return;
            Log(kLogInfo, "HandleJoinedGroupListFromStorage",
                FormatString("group count:%u", static_cast<uint32_t>(rows.size())));
            self->ReplyJoinedGroupListCallbacks(code, message, rows);
          },
          weak_factory_.GetWeakPtr()));
}

// Suppose a list request leaves and group A is then quit and worked off. |changes_| is empty
// again, but A is still in |changed_since_fetch_|, so a new list call waits until that request is
// answered.
bool GroupInfoLogic::ListCallMustWait() const {
  // A group being joined is in the list only once its information is back;
  // a server request that left before a change does not know of it.
  return !changes_.empty() || (running_ && fetching_ && !changed_since_fetch_.empty());
}

// Called where a reason to wait may have ended: after a list answer and after the last queued
// change. The calls are moved out first, since GetJoinedGroupList may put them back into
// |waiting_|. The first one through starts a request and later ones join it while it runs.
void GroupInfoLogic::ReleaseWaitingListCalls() {
  if (waiting_.empty() || ListCallMustWait()) return;
  std::vector<WaitingListCall> waiting = std::move(waiting_);
  waiting_.clear();
  for (WaitingListCall& call : waiting) GetJoinedGroupList(call.force_update, std::move(call.callback));
}

void GroupInfoLogic::GetJoinedGroupListFromServer() {
  // Stays set through the storage read that follows the server's answer, so joins and quits during
  // that read are recorded too.
  fetching_ = true;
  // Entries of an earlier request must not correct the new answer; only changes after this point
  // count.
  changed_since_fetch_.clear();
  list_provider_.GetJoinedGroupList(
      base::BindOnce(&GroupInfoLogic::HandleJoinedGroupListFromServer, weak_factory_.GetWeakPtr()));
}

void GroupInfoLogic::HandleJoinedGroupListFromServer(int32_t code, const std::string& message,
                                                     const std::vector<im::GroupInfo>& groups) {
  // |joined_| and |synced_| keep their values, so a failed refresh does not lose the last known
  // list.
  if (code != 0) {
    LogCode("HandleJoinedGroupListFromServer", code, message);
    return ReplyJoinedGroupListCallbacks(code, message, {});
  }
  // The answer tells the server's state when the request left: a group
  // left since is not taken back in, and one joined since (and already
  // worked off) stays joined.
  std::vector<im::GroupInfo> listed;
  std::set<std::string> joined;
  std::vector<std::string> ids;
  for (const im::GroupInfo& group : groups) {
    auto changed = changed_since_fetch_.find(group.group_id);
    // The map keeps the last change of a group, so one that was joined and then quit counts as
    // quit.
    if (changed != changed_since_fetch_.end() && !changed->second) continue;
    listed.push_back(group);
    joined.insert(group.group_id);
    ids.push_back(group.group_id);
  }
  std::set<std::string> late;
  for (const auto& [group_id, was_joined] : changed_since_fetch_) {
    // |joined_| is still the old set here. A recorded join that is missing from it is not worked
    // off yet, or was not taken in, and is left to its own change. If the server lists A and B
    // while B was quit and C joined, |listed| is A, |late| is C, and |joined_| becomes A and C.
    if (!was_joined || joined_.count(group_id) == 0 || joined.count(group_id) != 0) continue;
    joined.insert(group_id);
    late.insert(group_id);
    ids.push_back(group_id);
  }
  joined_ = std::move(joined);
  Log(kLogInfo, "HandleJoinedGroupListFromServer",
      FormatString("group count:%u|joined since asked:%u", static_cast<uint32_t>(listed.size()),
                   static_cast<uint32_t>(late.size())));
  std::shared_ptr<GroupInfoStorage> storage = storage_.lock();
  if (storage == nullptr) return ReplyJoinedGroupListCallbacks(kMissingCode, "invalid group_info_storage", {});
  // With no row to read the comparison still runs, because it informs the delegate and marks the
  // list as synced.
  if (ids.empty()) return CompareServerGroupInfoToLocal(std::move(listed), {}, 0, "OK", {});
  storage->GetGroupsInfo(ids, base::BindOnce(&GroupInfoLogic::CompareServerGroupInfoToLocal,
                                             weak_factory_.GetWeakPtr(), std::move(listed), std::move(late)));
}

// Last step of a server list, run with the stored rows of the listed and the late groups. The
// server's information wins; the rows supply the ignored sequences and the old name and face URL
// to compare with.
void GroupInfoLogic::CompareServerGroupInfoToLocal(std::vector<im::GroupInfo> server, std::set<std::string> late,
                                                   int32_t code, const std::string& message,
                                                   const std::vector<im::GroupInfo>& rows) {
  if (code != 0) LogCode("CompareServerGroupInfoToLocal", code, message);
  // Left while the rows were read: neither stored again nor answered.
  server.erase(std::remove_if(server.begin(), server.end(),
                              [this](const im::GroupInfo& group) {
                                auto changed = changed_since_fetch_.find(group.group_id);
                                return changed != changed_since_fetch_.end() && !changed->second;
                              }),
               server.end());
  std::map<std::string, const im::GroupInfo*> stored;
  // The pointers lead into |rows|, so the map must not be kept beyond this call.
  for (const im::GroupInfo& row : rows) stored.emplace(row.group_id, &row);
  ChangeMap changes;
  for (im::GroupInfo& group : server) {
    auto found = stored.find(group.group_id);
    // Without a row there is nothing to carry over or compare, so a new group causes no change
    // event here.
    if (found == stored.end()) continue;
    const im::GroupInfo& row = *found->second;
    im::GroupMemberInfo& self = group.self_member_info;
    for (uint64_t sequence : row.self_member_info.ignored_unread_sequence) {
      // A sequence the server counts as read need not be ignored any more: with a read sequence of
      // 10, a stored 8 is dropped and a stored 12 is kept.
      if (sequence > self.message_read_sequence) self.ignored_unread_sequence.insert(sequence);
    }
    // Only a new name or face URL is announced; other differences go to storage without an event.
    if (row.group_name != group.group_name || row.face_url != group.face_url) {
      changes[group.group_id] = ChangeRecord(group);
    }
  }
  // One event covers all changed groups. It is posted before the rows are written, so a listener
  // should use the records in it and not read storage.
  if (!changes.empty()) NotifyCenter::GetInstance()->Post(kGroupInfoChangedEvent, changes);
  if (delegate_ != nullptr) delegate_->OnJoinedGroupListUpdated(server);
  if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock()) {
    storage->InsertGroupInfo(server);
    // From here on unforced list calls are answered from storage, until the next login or logout.
    synced_ = true;
  } else {
    Log(kLogError, "CompareServerGroupInfoToLocal", "invalid group_info_storage_");
  }
  // Joined since the request left: answered as stored (the join stored it).
  for (const im::GroupInfo& row : rows) {
    // |joined_| is asked again because the group may have been quit during the read. Appending
    // after the insert keeps the old row from being written back.
    if (late.count(row.group_id) != 0 && joined_.count(row.group_id) != 0) server.push_back(row);
  }
  ReplyJoinedGroupListCallbacks(code, message, server);
}

// Ends the running list request, whatever its outcome. The state is reset before the callbacks
// run, so a callback that asks for the list again starts a new request instead of joining one that
// is over. Held-back calls are looked at last.
void GroupInfoLogic::ReplyJoinedGroupListCallbacks(int32_t code, const std::string& message,
                                                   const std::vector<im::GroupInfo>& groups) {
  std::vector<ListCallback> callbacks = std::move(pending_);
  pending_.clear();
  running_ = false;
  fetching_ = false;
  changed_since_fetch_.clear();
  for (ListCallback& callback : callbacks) std::move(callback).Run(code, message, groups);
  ReleaseWaitingListCalls();
}

// ---- Information of given groups ----

void GroupInfoLogic::GetGroupsInfo(const std::vector<std::string>& group_ids, ResultsCallback callback) {
  std::shared_ptr<GroupInfoStorage> storage = storage_.lock();
  if (storage == nullptr) return std::move(callback).Run(kMissingCode, "invalid group_info_storage_", {});
  // The callback is parked under a number and not bound into the steps, so logout can cut the
  // steps off and still answer the caller.
  const uint64_t call_id = ++info_call_counter_;
  info_calls_.emplace(call_id, std::move(callback));
  storage->GetGroupsInfo(group_ids, base::BindOnce(&GroupInfoLogic::HandleGroupsInfoFromStorage,
                                                   weak_factory_.GetWeakPtr(), group_ids, call_id));
}

// An unknown number means that logout has already answered the call. The entry is erased before
// the callback runs, which limits the call to one answer and lets the callback start new ones.
void GroupInfoLogic::AnswerGroupsInfo(uint64_t call_id, int32_t code, const std::string& message,
                                      const std::vector<im::GroupInfoGetResult>& results) {
  auto call = info_calls_.find(call_id);
  if (call == info_calls_.end()) return;
  ResultsCallback callback = std::move(call->second);
  info_calls_.erase(call);
  std::move(callback).Run(code, message, results);
}

// Splits the rows by age: fresh ones are answered as they are, while expired ones and groups
// without a row are asked for. Fresh rows come first in the answer, so callers must match by group
// ID and not by position.
void GroupInfoLogic::HandleGroupsInfoFromStorage(std::vector<std::string> group_ids, uint64_t call_id, int32_t code,
                                                 const std::string& message, const std::vector<im::GroupInfo>& rows) {
  if (code != 0) LogCode("HandleGroupsInfoFromStorage", code, message);
  std::vector<im::GroupInfoGetResult> fresh;
  // Offline the age does not matter, and a group without a row is missing from the answer.
  if (!IsNetworkConnected()) {
    for (const im::GroupInfo& row : rows) fresh.push_back(Result(row));
    return AnswerGroupsInfo(call_id, 0, "OK", fresh);
  }
  const uint64_t now = GetServerTimeMs();
  SystemConfig* config = SystemConfig::GetInstance();
  const uint32_t group_seconds = config->GetGroupInfoExpiredSeconds();
  const uint32_t av_seconds = config->GetAVChatRoomInfoExpiredSeconds();
  std::map<std::string, im::GroupInfo> expired;
  for (const im::GroupInfo& row : rows) {
    const uint32_t seconds = row.group_type == "AVChatRoom" ? av_seconds : group_seconds;
    const uint32_t freshness_ms = seconds * 1000u;
    // With a lifetime of 60 seconds, a row updated at 1000000 ms is fresh up to 1059999 and
    // expired at 1060000.
    if (now >= row.last_update_time + freshness_ms) {
      // Kept for two later uses: its ignored sequences, and as the answer if the server refuses
      // the group.
      expired.emplace(row.group_id, row);
      continue;
    }
    fresh.push_back(Result(row));
    auto position = std::find(group_ids.begin(), group_ids.end(), row.group_id);
    // |group_ids| shrinks to what has to be asked; the ID of an expired row stays in it.
    if (position != group_ids.end()) group_ids.erase(position);
  }
  if (group_ids.empty()) return AnswerGroupsInfo(call_id, 0, "OK", fresh);
  info_provider_.GetGroupsInfo(group_ids, base::BindOnce(&GroupInfoLogic::HandleGroupsInfoFromServer,
                                                         weak_factory_.GetWeakPtr(), std::move(fresh),
                                                         std::move(expired), call_id));
}

// Joins the server's results to the fresh rows and falls back on expired ones. Say A is fresh, B
// expired and C has no row: if the request fails without results, the answer is A and the old B, C
// is absent, and the code is 0.
void GroupInfoLogic::HandleGroupsInfoFromServer(std::vector<im::GroupInfoGetResult> fresh,
                                                std::map<std::string, im::GroupInfo> expired, uint64_t call_id,
                                                int32_t code, const std::string& message,
                                                const std::vector<im::GroupInfoGetResult>& results) {
  if (code != 0) LogCode("HandleGroupsInfoFromServer", code, message);
  std::vector<im::GroupInfoGetResult> answered = results;
  std::vector<im::GroupInfo> to_store;
  ChangeMap changes;
  for (im::GroupInfoGetResult& result : answered) {
    auto stored = expired.find(result.group_id);
    if (result.result_code == 0) {
      if (stored != expired.end()) {
        // Carried over before the information is stored and answered, so a refetch does not lose
        // the ignored sequences known here.
        for (uint64_t sequence : stored->second.self_member_info.ignored_unread_sequence) {
          result.group_info.self_member_info.ignored_unread_sequence.insert(sequence);
        }
      }
      to_store.push_back(result.group_info);
      // Announced for each group fetched, whether or not it differs from the old row.
      changes[result.group_id] = ChangeRecord(result.group_info);
    } else if (stored != expired.end()) {
      Log(kLogInfo, "HandleGroupsInfoFromServer",
          FormatString("failed to get groupinfo from server, return local groupinfo instead|error_code:%d|"
                       "error_message:%s|group_id:%s",
                       result.result_code, result.result_message.c_str(), result.group_id.c_str()));
      // Outdated information is preferred to an error. Without a stored row the server's error
      // stays in the result.
      result = Result(stored->second);
    }
  }
  if (!changes.empty()) NotifyCenter::GetInstance()->Post(kGroupInfoChangedEvent, changes);
  if (!to_store.empty()) {
    if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock()) {
      storage->InsertGroupInfo(to_store);
    } else {
      Log(kLogError, "HandleGroupsInfoFromServer", "invalid group_info_storage_");
    }
  }
  // With no results at all, as after a failed request, the loop above had nothing to replace, so
  // the expired rows are added here.
  if (results.empty()) {
    for (const auto& [group_id, info] : expired) {
      Log(kLogInfo, "HandleGroupsInfoFromServer",
          FormatString("failed to get groupinfo from server, return local groupinfo instead|error_code:%d|"
                       "error_message:%s|group_id:%s",
                       code, message.c_str(), group_id.c_str()));
      answered.push_back(Result(info));
    }
  }
  fresh.insert(fresh.end(), answered.begin(), answered.end());
  // The call succeeds even if the request failed; the failure is in the log and, where there is
  // one, in the group's own result.
  AnswerGroupsInfo(call_id, 0, "OK", fresh);
}

// ---- Search ----

void GroupInfoLogic::SearchGroups(const im::GroupSearchParam& param, ListCallback callback) {
  std::shared_ptr<GroupInfoStorage> storage = storage_.lock();
  if (storage == nullptr) return std::move(callback).Run(kMissingCode, "invalid group_info_storage_", {});
  uint32_t fields = 0;
  // The fields are combined as bits, so order and duplicates do not matter, and one known bit is
  // enough to pass.
  for (uint32_t field : param.search_field_list) fields |= field;
  if ((fields & (GroupInfoStorage::kSearchByID | GroupInfoStorage::kSearchByName)) == 0) {
    Log(kLogError, "SearchGroups", FormatString("search field:%u is invalid", fields));
    return std::move(callback).Run(kInvalidParamsCode, "search field is invalid", {});
  }
  std::vector<std::string> keywords;
  for (const std::string& keyword : param.keyword_list) {
    std::string trimmed = CommonUtil::TrimString(keyword);
    // Keywords that are empty after trimming are dropped; the limit below applies to what remains.
    if (!trimmed.empty()) keywords.push_back(std::move(trimmed));
  }
  if (keywords.empty() || keywords.size() > kMaxKeywords) {
    Log(kLogError, "SearchGroups", "after trim, keyword_list is invalid");
    return std::move(callback).Run(kInvalidParamsCode, "after trim, keyword_list is invalid", {});
  }
  std::string keyword_text;
  for (const std::string& keyword : keywords) keyword_text += " " + keyword;
  std::vector<std::string> names;
  if (fields & GroupInfoStorage::kSearchByID) names.push_back("GroupID");
  if (fields & GroupInfoStorage::kSearchByName) names.push_back("GroupName");
  Log(kLogInfo, "SearchGroups",
      FormatString("keyword_list:%s|search_field:%s", keyword_text.c_str(),
                   CommonUtil::JoinString(names, ",").c_str()));
  // Only the app's callback is bound, not this object, so a logout does not cut off a search under
  // way.
  storage->SearchGroups(
      keywords, fields,
      base::BindOnce(
          [](ListCallback callback, int32_t code, const std::string& message,
             const std::vector<im::GroupInfo>& groups) {
            if (code != 0) {
              LogCode("HandleSearchGroupsInfoFromStorage", code, message);
              return std::move(callback).Run(code, message, {});
            }
            std::move(callback).Run(code, message, groups);
          },
          std::move(callback)));
}

// ---- Changes ----

void GroupInfoLogic::SetGroupInfo(const im::GroupInfoModifyParam& param, ModuleCallback<> callback) {
  if (param.modify_flag == 0 || param.group_info.group_id.empty()) {
    Log(kLogError, "SetGroupInfo", "invalid params");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params");
  }
  const std::string& group_id = param.group_info.group_id;
  // The filter gets pointers into this copy and may rewrite the texts. Server and storage then see
  // the same wording, and the caller's |param| stays as it was.
  im::GroupInfoModifyParam copy = param;
  SensitiveWordFilter* filter = SensitiveWordFilter::GetInstance();
  if (filter->IsSceneEnabled(kGroupScene)) {
    const std::pair<uint32_t, std::string*> texts[] = {{Flag::kModifyGroupName, &copy.group_info.group_name},
                                                       {Flag::kModifyIntroduction, &copy.group_info.introduction},
                                                       {Flag::kModifyNotification, &copy.group_info.notification}};
    for (const auto& [flag, text] : texts) {
      // A text not marked for change skips the filter, so it cannot block the call.
      if ((copy.modify_flag & flag) == 0) continue;
      const int32_t code = filter->FilterText(text);
      // Stops at the first refused text, before anything is sent.
      if (code != 0) return std::move(callback).Run(code, "blocked by sensitive word");
    }
  }
  // A topic has its own body and command; groups and communities share one.
  const bool topic = IsTopicID(group_id);
  // Encoded ahead of the send call, because |copy| is moved away among that call's arguments and
  // their order of evaluation is not fixed.
  auto body = topic ? TopicInfoCodec().EncodeSetTopicInfoRequest(copy) : codec_.EncodeSetGroupInfoRequest(copy);
  const char* command = topic                          ? "million_group_open_svc.modify_topic"
                        : IsCommunityGroupID(group_id) ? "million_group_open_svc.modify_group_base_info"
                                                       : "group_open_svc.modify_group_base_info";
  SendLongConnectionRequest(command,
                            std::move(body),
                            base::BindOnce(&GroupInfoLogic::HandleSetGroupInfoResponse, weak_factory_.GetWeakPtr(),
                                           std::move(copy), std::move(callback)));
}

void GroupInfoLogic::HandleSetGroupInfoResponse(im::GroupInfoModifyParam param, ModuleCallback<> callback,
                                                int32_t code, const std::string& message, Body body) {
  // Two codes have to be passed, the request's own and the one inside the answer. Storage is not
  // touched unless both are 0.
  if (code != 0) {
    LogCode("HandleSetGroupInfoResponse", code, message);
    return std::move(callback).Run(code, message);
  }
  std::string answered_id;
  base::Value result = codec_.DecodeSetGroupInfoResponse(body, &answered_id);
  if (GroupResultCode(result) != 0) {
    LogCode("HandleSetGroupInfoResponse", GroupResultCode(result), GroupResultMessage(result));
    return std::move(callback).Run(GroupResultCode(result), GroupResultMessage(result));
  }
  // The stored row is the one of the group asked about: the answer's text is
  // only used when it names a group.
  // A topic's answer carries texts of its own: its row is the one asked about.
  const std::string group_id =
      answered_id.empty() || IsTopicID(param.group_info.group_id) ? param.group_info.group_id : answered_id;
  if (param.modify_flag & Flag::kModifyCustomInfo) {
    // The other columns are written now; the custom map is merged into the
    // stored one (the keys this change does not name keep their values).
    im::GroupInfoModifyParam others = param;
    // A change of name and custom info writes the name here and leaves the custom map to the
    // merge; a change of custom info alone leaves no flag and writes nothing here.
    others.modify_flag &= ~static_cast<uint32_t>(Flag::kModifyCustomInfo);
    if (others.modify_flag != 0) UpdateGroupInfoToStorage(others);
    param.group_info.group_id = group_id;
    param.modify_flag = Flag::kModifyCustomInfo;
    QueueCustomInfoMerge(std::move(param));
  } else {
    UpdateGroupInfoToStorage(param);
  }
  // Tells that the server accepted the change; a custom-info merge may still be waiting for its
  // read.
  std::move(callback).Run(0, "OK");
}

// Merges of one group run one after the other, since each reads the whole custom map and writes it
// back: two at once would miss each other's keys. Different groups do not wait for each other.
void GroupInfoLogic::QueueCustomInfoMerge(im::GroupInfoModifyParam param) {
  const std::string group_id = param.group_info.group_id;
  std::deque<im::GroupInfoModifyParam>& queue = custom_merges_[group_id];
  queue.push_back(std::move(param));
  // The entry being merged stays at the front until its read is back, so a size above 1 means that
  // a merge is already running and will start this one.
  if (queue.size() == 1) StartCustomInfoMerge(group_id);
}

void GroupInfoLogic::StartCustomInfoMerge(const std::string& group_id) {
  auto found = custom_merges_.find(group_id);
  if (found == custom_merges_.end() || found->second.empty()) return;
  // Read behind the previous merge's write, so that its keys are seen.
  GetGroupsInfo({group_id},
                base::BindOnce(&GroupInfoLogic::MergeGroupCustomInfo, weak_factory_.GetWeakPtr(), group_id));
}

// Completes the merge at the front of the group's queue, then starts the next. If the group could
// not be read, nothing is written for this entry and the queue goes on.
void GroupInfoLogic::MergeGroupCustomInfo(std::string group_id, int32_t code, const std::string& message,
                                          const std::vector<im::GroupInfoGetResult>& results) {
  auto found = custom_merges_.find(group_id);
  // Gone at logout.
  if (found == custom_merges_.end() || found->second.empty()) return;
  im::GroupInfoModifyParam param = std::move(found->second.front());
  found->second.pop_front();
  if (results.empty()) {
    Log(kLogWarn, "MergeGroupCustomInfo", FormatString("error_code:%d|error_message:%s", code, message.c_str()));
  } else if (results[0].result_code == 0) {
    for (const auto& [key, value] : results[0].group_info.custom_info) {
      // emplace leaves existing keys alone, so the change wins over the stored value: stored a=1,
      // b=2 with a change b=3 gives a=1, b=3.
      param.group_info.custom_info.emplace(key, value);
    }
    UpdateGroupInfoToStorage(param);
  }
  if (found->second.empty()) {
    custom_merges_.erase(found);
  } else {
    StartCustomInfoMerge(group_id);
  }
}

// If the storage is gone the write is given up with a log line, and the callers are not told.
void GroupInfoLogic::UpdateGroupInfoToStorage(const im::GroupInfoModifyParam& param) {
  std::shared_ptr<GroupInfoStorage> storage = storage_.lock();
  if (storage == nullptr) return Log(kLogError, "UpdateGroupInfoToStorage", "invalid group_info_storage_");
  storage->UpdateGroupInfo(param);
}

// The owner command takes a tiny ID, so the user ID is converted first and the request leaves from
// HandleUserIDConvertResponse.
void GroupInfoLogic::SetGroupOwner(const std::string& group_id, const std::string& owner_user_id,
                                   ModuleCallback<> callback) {
  if (group_id.empty() || owner_user_id.empty()) {
    Log(kLogError, "SetGroupOwner", "invalid params");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params");
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      {owner_user_id}, base::BindOnce(&GroupInfoLogic::HandleUserIDConvertResponse, weak_factory_.GetWeakPtr(),
                                      group_id, owner_user_id, std::move(callback)));
}

void GroupInfoLogic::HandleUserIDConvertResponse(std::string group_id, std::string owner_user_id,
                                                 ModuleCallback<> callback,
                                                 const std::map<std::string, uint64_t>& tiny_ids) {
  auto found = tiny_ids.find(owner_user_id);
  // A failed conversion shows as an ID missing from the map; nothing is sent then.
  if (found == tiny_ids.end()) {
    Log(kLogError, "HandleUserIDConvertResponse", "convert user id failed");
    return std::move(callback).Run(kInvalidParamsCode, "new owner userid is invalid");
  }
  const uint64_t tiny_id = found->second;
  SendLongConnectionRequest(
      IsCommunityGroupID(group_id) ? "million_group_open_svc.change_group_owner" : "group_open_svc.change_group_owner",
      codec_.EncodeSetGroupOwnerRequest(group_id, tiny_id),
      base::BindOnce(&GroupInfoLogic::HandleSetGroupOwnerResponse, weak_factory_.GetWeakPtr(), group_id,
                     owner_user_id, tiny_id, std::move(callback)));
}

void GroupInfoLogic::HandleSetGroupOwnerResponse(std::string group_id, std::string owner_user_id,
                                                 uint64_t owner_tiny_id, ModuleCallback<> callback, int32_t code,
                                                 const std::string& message, Body body) {
  if (code != 0) {
    LogCode("HandleSetGroupOwnerResponse", code, message);
    return std::move(callback).Run(code, message);
  }
  std::string answered_id;
  base::Value result = codec_.DecodeSetGroupOwnerResponse(body, &answered_id);
  if (GroupResultCode(result) != 0) {
    LogCode("HandleSetGroupOwnerResponse", GroupResultCode(result), GroupResultMessage(result));
    return std::move(callback).Run(GroupResultCode(result), GroupResultMessage(result));
  }
  if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock()) {
    base::Value values(base::Value::Type::DICTIONARY);
    values.SetStringKey("owner_userid", owner_user_id);
    // Both forms of the owner's ID are written in one update, so the row does not mix the old
    // owner with the new one.
    values.SetUint64Key("owner_tinyid", owner_tiny_id);
    // If the new owner is the user, the stored role is left as it is.
    if (owner_user_id != GetSelfUserID()) values.SetUint64Key("self_role", kMemberRole);
    // The ID asked about is used when the answer names no group.
    storage->UpdateGroupInfoFields(answered_id.empty() ? group_id : answered_id, std::move(values));
  } else {
    Log(kLogError, "UpdateGroupOwnerToStorage", "invalid group_info_storage_");
  }
  std::move(callback).Run(0, "OK");
}

// ---- Joined and left groups, one at a time ----

void GroupInfoLogic::OnGroupJoined(const std::string& group_id) { QueueGroupChange(group_id, true); }

void GroupInfoLogic::OnGroupQuit(const std::string& group_id) { QueueGroupChange(group_id, false); }

// Adds a change and starts it if no other is being worked off. The running change stays at the
// front until FinishGroupChange, so a non-empty queue means busy. The order matters: a group
// joined and then quit must end up as quit.
void GroupInfoLogic::QueueGroupChange(const std::string& group_id, bool joined) {
  // Recorded on arrival and not when worked off, so a list answer that comes in between already
  // sees it.
  if (fetching_) changed_since_fetch_[group_id] = joined;
  const bool idle = changes_.empty();
  changes_.push_back({group_id, joined});
  if (idle) ProcessNextGroupChange();
}

void GroupInfoLogic::ProcessNextGroupChange() {
  if (changes_.empty()) return;
  // A copy, because the front is popped as soon as the change is finished.
  const GroupChangeTask task = changes_.front();
  if (task.joined) {
    // Already taken in, for example by a server list that arrived while this join was queued, so
    // there is nothing to fetch.
    if (joined_.count(task.group_id) != 0) return FinishGroupChange();
    return info_provider_.GetGroupsInfo(
        {task.group_id}, base::BindOnce(&GroupInfoLogic::HandleGroupInfoResponse, weak_factory_.GetWeakPtr()));
  }
  joined_.erase(task.group_id);
  if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock()) {
    base::Value values(base::Value::Type::DICTIONARY);
    // The row stays but counts as expired, so HandleGroupsInfoFromStorage asks the server for the
    // group again when there is a connection.
    values.SetUint64Key("last_update_time", 0);
    // Emptied so that a refresh after a later join has no old sequences to carry over.
    values.SetKey("ignored_unread_sequence", base::Value(std::vector<uint8_t>()));
    storage->UpdateGroupInfoFields(task.group_id, std::move(values));
  }
  FinishGroupChange();
}

// Each path through a change must end here once. A missed call would leave the queue standing and
// the held-back list calls unanswered; a second one would remove a change not yet worked off.
void GroupInfoLogic::FinishGroupChange() {
  if (!changes_.empty()) changes_.pop_front();
  if (!changes_.empty()) return ProcessNextGroupChange();
  ReleaseWaitingListCalls();
}

// Takes in the group of the join at the front. One group is asked for at a time, so the first
// result is the one meant. On a failure the group is not added and the queue goes on.
void GroupInfoLogic::HandleGroupInfoResponse(int32_t code, const std::string& message,
                                             const std::vector<im::GroupInfoGetResult>& results) {
  if (code != 0) LogCode("HandleGroupInfoResponse", code, message);
  if (results.empty()) return FinishGroupChange();
  const im::GroupInfoGetResult& first = results[0];
  if (first.result_code != 0) {
    Log(kLogError, "HandleGroupInfoResponse",
        FormatString("group_id:%s|error_code:%d|error_message:%s", first.group_id.c_str(), first.result_code,
                     first.result_message.c_str()));
    return FinishGroupChange();
  }
  const im::GroupInfo& info = first.group_info;
  // These rooms stay out of |joined_|, and so out of the list read from storage, and no event is
  // posted for them.
  if (info.group_type == "AVChatRoom") {
    // Only stored.
  } else if (info.is_support_topic) {
    // A community with topics is handed to the delegate; it is neither added to |joined_| nor
    // announced here.
    if (delegate_ != nullptr) delegate_->OnCommunityJoined(info.group_id);
  } else {
    joined_.insert(info.group_id);
    NotifyCenter* events = NotifyCenter::GetInstance();
    events->Post(kGroupInfoChangedEvent, ChangeMap{{info.group_id, ChangeRecord(info)}});
    events->Post(kReceiveOptionEvent, info.group_id,
                 static_cast<uint32_t>(info.self_member_info.message_receive_option));
    // Gives the unread counting its starting point: how far the user has read and how many
    // sequences are ignored.
    GroupUnreadInfo unread;
    unread.group_id = info.group_id;
    unread.group_read_sequence = info.self_member_info.message_read_sequence;
    unread.ignored_unread_sequence_count =
        static_cast<uint32_t>(info.self_member_info.ignored_unread_sequence.size());
    events->Post(kGroupUnreadEvent, std::vector<GroupUnreadInfo>{unread});
  }
  if (std::shared_ptr<GroupInfoStorage> storage = storage_.lock()) {
    // Must come before FinishGroupChange, which may release list calls that read this row from
    // storage.
    storage->InsertGroupInfo(info);
  } else {
    Log(kLogError, "HandleGroupInfoResponse", "invalid group_info_storage_");
  }
  FinishGroupChange();
}
