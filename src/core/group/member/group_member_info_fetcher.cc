/*
 * Turns each request for member records into a task with a number, kept in a map until it is
 * answered. User IDs are first converted, then sent in batches one after another, with the members
 * gathering in the task, and profiles are added once at the end. The asynchronous steps carry the
 * number rather than a pointer, look the task up again, and stop quietly if it is gone. Once a
 * task exists, CompleteTask is its single way out.
 */
#include "core/group/member/group_member_info_fetcher.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/codec/group_response_head.h"
#include "core/group/member/group_member_profiles.h"
#include "core/storage/config/user_config.h"
#include "platform/base/bind.h"

namespace {

constexpr char kMemberInfoFetcherFile[] = "group_member_info_fetcher";

// The caller passes its own name, so that the log line points to the step that failed and not to
// this helper.
void MemberInfoFetcherLogCode(const char* function, int32_t code, const std::string& message) {
  Logger::Log(kLogError, kMemberInfoFetcherFile, function, 0, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

}  // namespace

GroupMemberInfoFetcher::GroupMemberInfoFetcher() = default;
GroupMemberInfoFetcher::~GroupMemberInfoFetcher() = default;

// The pointer is borrowed from the map and ends with CompleteTask. Adding other tasks does not
// disturb it, as each task has its own allocation.
GroupMemberInfoFetcher::GroupMembersInfoTask* GroupMemberInfoFetcher::Find(uint32_t task_id) {
  auto found = tasks_.find(task_id);
  return found != tasks_.end() ? found->second.get() : nullptr;
}

void GroupMemberInfoFetcher::GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                                 MembersCallback callback) {
  if (group_id.empty() || user_ids.empty()) {
    Logger::Log(kLogError, kMemberInfoFetcherFile, "GetGroupMembersInfo", 0, "invalid params");
    // Answered before the method returns and without a task, so callers must be ready for the
    // callback to run inside their call.
    return std::move(callback).Run(6017, "invalid params", {});
  }
  auto task = std::make_unique<GroupMembersInfoTask>();
  task->group_id = group_id;
  task->user_ids = user_ids;
  task->callback = std::move(callback);
  const uint32_t task_id = ++task_counter_;
  // Stored before the conversion starts: a conversion that answers at once must already find the
  // task under its number.
  tasks_[task_id] = std::move(task);
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&GroupMemberInfoFetcher::HandleUserIDConvertResponse, weak_factory_.GetWeakPtr(), task_id));
}

void GroupMemberInfoFetcher::HandleUserIDConvertResponse(uint32_t task_id,
                                                         const std::map<std::string, uint64_t>& tiny_ids) {
  GroupMembersInfoTask* task = Find(task_id);
  if (task == nullptr) return;
  for (const auto& [user_id, tiny_id] : tiny_ids) {
    task->tiny_ids.push_back(tiny_id);
    // Kept for the way back, where the members in the response are matched by tiny ID to get their
    // user IDs.
    task->user_id_of[tiny_id] = user_id;
  }
  // Only a conversion with no result at all fails the call; users that did not convert are simply
  // missing from the answer.
  if (task->tiny_ids.empty()) return CompleteTask(task_id, 7003, "id convert failed");
  SendGetGroupMemberInfoRequest(task_id);
}

void GroupMemberInfoFetcher::SendGetGroupMemberInfoRequest(uint32_t task_id) {
  GroupMembersInfoTask* task = Find(task_id);
  if (task == nullptr) return;
  // For 120 IDs the successive batches hold 50, 50 and 20.
  const size_t count = std::min(task->tiny_ids.size(), kMaxTinyIDsPerRequest);
  std::vector<uint64_t> batch(task->tiny_ids.begin(), task->tiny_ids.begin() + static_cast<std::ptrdiff_t>(count));
  // Taken off before sending, so that tiny_ids holds just what is still to be asked. The response
  // handler relies on this to tell whether another batch is due.
  task->tiny_ids.erase(task->tiny_ids.begin(), task->tiny_ids.begin() + static_cast<std::ptrdiff_t>(count));
  SendLongConnectionRequest(
      IsCommunityGroupID(task->group_id) ? "million_group_open_svc.get_group_info" : "group_open_svc.get_group_info",
      codec_.EncodeGetMemberInfoRequest(task->group_id, batch,
                                        UserConfig::GetInstance()->GetGroupMemberCustomInfoKeyList()),
      base::BindOnce(&GroupMemberInfoFetcher::HandleGetGroupMemberInfoResponse, weak_factory_.GetWeakPtr(), task_id));
}

void GroupMemberInfoFetcher::HandleGetGroupMemberInfoResponse(uint32_t task_id, int32_t code,
                                                              const std::string& message,
                                                              im::basic::NQCopyOnWriteBuffer body) {
  GroupMembersInfoTask* task = Find(task_id);
  if (task == nullptr) return;
  if (code != 0) {
    MemberInfoFetcherLogCode("HandleGetGroupMemberInfoResponse", code, message);
    return CompleteTask(task_id, code, message);
  }
  base::Value result = codec_.DecodeGetMemberInfoResponse(body, &task->result);
  // A request can fail in two ways: with the connection's code above, or with a result code inside
  // a body that did arrive. Either ends the task and skips the remaining batches.
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    MemberInfoFetcherLogCode("HandleGetGroupMemberInfoResponse", result_code, result_message);
    return CompleteTask(task_id, result_code, result_message);
  }
  // Comes before the check for an empty result, since a batch without members says nothing about
  // the ones still to be sent.
  if (!task->tiny_ids.empty()) return SendGetGroupMemberInfoRequest(task_id);
  if (task->result.empty()) return CompleteTask(task_id, 0, "no member info responsed");
  for (im::GroupMemberInfo& member : task->result) {
    auto found = task->user_id_of.find(member.tiny_id);
    if (found != task->user_id_of.end()) member.user_id = found->second;
  }
  std::vector<im::GroupMemberInfo> members = std::move(task->result);
  // A moved-from vector has no promised content; clearing it makes the task's list definitely
  // empty until the completed members return.
  task->result.clear();
  CompleteGroupMemberProfiles(
      provider_, kMemberInfoFetcherFile, std::move(members),
      base::BindOnce(&GroupMemberInfoFetcher::HandleUserInfoResponse, weak_factory_.GetWeakPtr(), task_id));
}

void GroupMemberInfoFetcher::HandleUserInfoResponse(uint32_t task_id, int32_t code, const std::string& message,
                                                    std::vector<im::GroupMemberInfo> members) {
  GroupMembersInfoTask* task = Find(task_id);
  if (task == nullptr) return;
  // Stored whatever the code is, so the caller gets the members even when the profile step reports
  // an error.
  task->result = std::move(members);
  CompleteTask(task_id, code, message);
}

void GroupMemberInfoFetcher::CompleteTask(uint32_t task_id, int32_t code, const std::string& message) {
  auto found = tasks_.find(task_id);
  if (found == tasks_.end()) return;
  // The task leaves the map before its callback runs, so the callback may start another fetch and
  // finds this one no longer pending. The local pointer keeps the result alive during the call,
  // and a second completion under the same number finds nothing to run.
  std::unique_ptr<GroupMembersInfoTask> task = std::move(found->second);
  tasks_.erase(found);
  std::move(task->callback).Run(code, message, task->result);
}
