/*
 * Turns a list of group IDs into one answer by chaining requests, with a Task in tasks_ holding
 * the state between them. Full information is asked for batch by batch, then public information
 * for the refused groups, then the owners' user IDs, and Finish answers. The steps pass the task's
 * number instead of a pointer and look it up again, since a logout may have removed the task in
 * between. Several tasks can be under way at once; they share the counter and the codec.
 */
#include "core/group/info/group_info_fetcher.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/group/codec/group_response_head.h"
#include "core/storage/config/user_config.h"
#include "platform/base/bind.h"

namespace {

constexpr char kInfoFetcherFile[] = "group_info_fetcher";
constexpr uint32_t kLoggedIn = 1;

void InfoFetcherLogError(const char* function, const std::string& text) { Logger::Log(kLogError, kInfoFetcherFile, function, 0, text); }

void InfoFetcherLogCode(const char* function, int32_t code, const std::string& message) {
  InfoFetcherLogError(function, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

// Cuts up to 50 IDs off the front of |*ids|, so what stays there is still to be asked: 120 IDs go
// out as 50, 50 and 20. An empty list gives an empty batch.
std::vector<std::string> TakeBatch(std::vector<std::string>* ids) {
  const size_t count = std::min(ids->size(), GroupInfoFetcher::kMaxIDsPerRequest);
  std::vector<std::string> batch(ids->begin(), ids->begin() + static_cast<std::ptrdiff_t>(count));
  ids->erase(ids->begin(), ids->begin() + static_cast<std::ptrdiff_t>(count));
  return batch;
}

}  // namespace

GroupInfoFetcher::GroupInfoFetcher() = default;
GroupInfoFetcher::~GroupInfoFetcher() = default;

// Null once the task was answered or dropped at logout. The pointer is good until Finish or a
// logout erases the entry.
GroupInfoFetcher::Task* GroupInfoFetcher::Find(uint32_t task_id) {
  auto found = tasks_.find(task_id);
  return found != tasks_.end() ? found->second.get() : nullptr;
}

void GroupInfoFetcher::GetGroupsInfo(bool community, const std::vector<std::string>& group_ids,
                                     ResultsCallback callback) {
  if (group_ids.empty()) {
    InfoFetcherLogError("GetGroupsInfo", "invalid params");
    return std::move(callback).Run(6017, "invalid params", {});
  }
  if (GetSelfLoginStatus() != kLoggedIn) {
    InfoFetcherLogError("GetGroupsInfo", "not login");
    return std::move(callback).Run(6014, "not login", {});
  }
  auto task = std::make_unique<Task>();
  task->group_ids = group_ids;
  task->community = community;
  task->callback = std::move(callback);
  // The counter is not set back at logout, so an answer meant for a dropped task does not find a
  // newer one under its number.
  const uint32_t task_id = ++task_counter_;
  tasks_[task_id] = std::move(task);
  RequestBatch(task_id);
}

void GroupInfoFetcher::RequestBatch(uint32_t task_id) {
  Task* task = Find(task_id);
  if (task == nullptr) return;
  // Full and public requests count towards the same kMaxRequests.
  ++task->requests;
  std::vector<std::string> batch = TakeBatch(&task->group_ids);
  SendLongConnectionRequest(
      task->community ? "million_group_open_svc.get_group_info" : "group_open_svc.get_group_info",
      codec_.EncodeGetGroupInfoRequest(batch, UserConfig::GetInstance()->GetGroupCustomInfoKeyList()),
      base::BindOnce(&GroupInfoFetcher::HandleGroupInfoResponse, weak_factory_.GetWeakPtr(), task_id));
}

void GroupInfoFetcher::RequestPublicBatch(uint32_t task_id) {
  Task* task = Find(task_id);
  if (task == nullptr) return;
  ++task->requests;
  std::vector<std::string> batch = TakeBatch(&task->public_ids);
  SendLongConnectionRequest(
      task->community ? "million_group_open_svc.get_group_public_info" : "group_open_svc.get_group_public_info",
      codec_.EncodeGetGroupPublicInfoRequest(batch, UserConfig::GetInstance()->GetGroupCustomInfoKeyList()),
      base::BindOnce(&GroupInfoFetcher::HandleGroupPublicInfoResponse, weak_factory_.GetWeakPtr(), task_id));
}

void GroupInfoFetcher::HandleGroupInfoResponse(uint32_t task_id, int32_t code, const std::string& message,
                                               Body body) {
  Task* task = Find(task_id);
  if (task == nullptr) return;
  // A failed request ends the whole task: results of earlier batches are not handed out.
  if (code != 0) {
    InfoFetcherLogCode("HandleGroupInfoResponse", code, message);
    return Finish(task_id, code, message);
  }
  std::vector<std::string> again;
  base::Value result = codec_.DecodeGetGroupInfoResponse(body, &task->results, &again);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    InfoFetcherLogCode("HandleGroupInfoResponse", result_code, result_message);
    return Finish(task_id, result_code, result_message);
  }
  // IDs the server wants asked again go behind the ones not yet asked; the results gathered so far
  // stay in the task.
  task->group_ids.insert(task->group_ids.end(), again.begin(), again.end());
  // At the cap the IDs left over are given up and the task goes on with the results it has.
  if (!task->group_ids.empty() && task->requests < kMaxRequests) return RequestBatch(task_id);
  if (task->results.empty()) return Finish(task_id, 7012, "internal error");
  size_t succeeded = 0;
  for (auto& [group_id, item] : task->results) {
    // A refused group keeps its 10007 entry for now; the public answer overwrites it if one comes.
    if (item.result_code == kFullInfoRefusedCode) {
      task->public_ids.push_back(group_id);
    } else if (item.result_code == 0) {
      ++succeeded;
      const std::string& type = item.group_info.group_type;
      // For these two types the user's own identity is filled in from the login state, not taken
      // from the answer.
      if (type == "AVChatRoom" || type == "BChatRoom") {
        im::GroupMemberInfo& self = item.group_info.self_member_info;
        self.group_id = group_id;
        self.user_id = GetSelfUserID();
        self.tiny_id = GetSelfTinyID();
      }
    }
  }
  if (!task->public_ids.empty()) return RequestPublicBatch(task_id);
  // All entries failed and none qualifies for a public request, so there is no owner to look up.
  // The call still succeeds and each result carries its own error.
  if (succeeded == 0) return Finish(task_id, 0, "");
  ResolveOwners(task_id);
}

void GroupInfoFetcher::HandleGroupPublicInfoResponse(uint32_t task_id, int32_t code, const std::string& message,
                                                     Body body) {
  Task* task = Find(task_id);
  if (task == nullptr) return;
  // A failure here does not fail the task: the groups of this batch keep their refusal as result
  // and the next step runs.
  if (code != 0) {
    InfoFetcherLogCode("HandleGroupPublicInfoResponse", code, message);
  } else {
    GroupInfoCodec::ResultMap found;
    base::Value result = codec_.DecodeGetGroupPublicInfoResponse(body, &found);
    if (GroupResultCode(result) != 0) {
      InfoFetcherLogCode("HandleGroupPublicInfoResponse", GroupResultCode(result), GroupResultMessage(result));
    } else {
      for (auto& [group_id, entry] : found) {
        if (entry.result_code != 0) {
          InfoFetcherLogError("HandleGroupPublicInfoResponse",
                   FormatString("group_id:%s|error_code:%d|error_message:%s", group_id.c_str(), entry.result_code,
                                entry.result_message.c_str()));
          continue;
        }
        auto existing = task->results.find(group_id);
        // Only groups already in the results are updated; the refusal turns into a success holding
        // the public information.
        if (existing == task->results.end()) continue;
        existing->second.result_code = 0;
        existing->second.result_message = "OK";
        existing->second.group_info = std::move(entry.group_info);
      }
    }
  }
  if (!task->public_ids.empty() && task->requests < kMaxRequests) return RequestPublicBatch(task_id);
  ResolveOwners(task_id);
}

void GroupInfoFetcher::ResolveOwners(uint32_t task_id) {
  Task* task = Find(task_id);
  if (task == nullptr) return;
  // A set, so the owner of several groups is converted once.
  std::set<uint64_t> owners;
  for (const auto& [group_id, item] : task->results) {
    if (IsValidTinyID(item.group_info.owner_tiny_id)) owners.insert(item.group_info.owner_tiny_id);
  }
  if (owners.empty()) return Finish(task_id, 0, "OK");
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(owners), base::BindOnce(&GroupInfoFetcher::OnOwners, weak_factory_.GetWeakPtr(), task_id));
}

void GroupInfoFetcher::OnOwners(uint32_t task_id, const std::map<uint64_t, std::string>& user_ids) {
  Task* task = Find(task_id);
  if (task == nullptr) return;
  for (auto& [group_id, item] : task->results) {
    auto found = user_ids.find(item.group_info.owner_tiny_id);
    // An owner missing from the conversion leaves owner_user_id as it was decoded.
    if (found != user_ids.end()) item.group_info.owner_user_id = found->second;
  }
  Finish(task_id, 0, "OK");
}

// Takes the task out of tasks_ before running the callback, so a callback that starts another
// fetch or logs out does not disturb the one in use. With an error code the results stay empty;
// otherwise they share one time stamp, failed ones included.
void GroupInfoFetcher::Finish(uint32_t task_id, int32_t code, const std::string& message) {
  auto found = tasks_.find(task_id);
  if (found == tasks_.end()) return;
  std::unique_ptr<Task> task = std::move(found->second);
  tasks_.erase(found);
  std::vector<im::GroupInfoGetResult> results;
  if (code == 0) {
    const uint64_t now = GetServerTimeMs();
    for (auto& [group_id, item] : task->results) {
      item.group_info.last_update_time = now;
      results.push_back(std::move(item));
    }
  }
  std::move(task->callback).Run(code, message, results);
}
