/*
 * Answers one page of a group's members by chaining three steps: the server request, the
 * translation of tiny IDs into user IDs, and the completion of profiles. One heap task carries the
 * caller's callback, the decoded members and the next sequence along, and each step moves it into
 * the callback of the next. A failure or an empty page ends the chain early through that same
 * callback.
 */
#include "core/group/member/group_member_list_fetcher.h"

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

constexpr char kMemberListFetcherFile[] = "group_member_list_fetcher";

void MemberListFetcherLogCode(const char* function, int32_t code, const std::string& message) {
  Logger::Log(kLogError, kMemberListFetcherFile, function, 0, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

}  // namespace

GroupMemberListFetcher::GroupMemberListFetcher() = default;
GroupMemberListFetcher::~GroupMemberListFetcher() = default;

void GroupMemberListFetcher::GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence,
                                                ListCallback callback) {
  if (group_id.empty()) {
    Logger::Log(kLogError, kMemberListFetcherFile, "GetGroupMemberList", 0, "invalid params");
    return std::move(callback).Run(6017, "invalid params", 0, {});
  }
  auto task = std::make_unique<GroupMemberListTask>();
  task->group_id = group_id;
  task->filter = filter;
  task->next_sequence = next_sequence;
  task->callback = std::move(callback);
  SendGetGroupMemberListRequest(std::move(task));
}

void GroupMemberListFetcher::SendGetGroupMemberListRequest(Task task) {
  const bool community = IsCommunityGroupID(task->group_id);
  // The body is encoded in a statement of its own, since the call below moves the task away and
  // C++ does not fix the order in which arguments are evaluated.
  GroupMemberCodec::Body body = codec_.EncodeGetGroupMembersRequest(
      task->group_id, task->next_sequence, task->filter, UserConfig::GetInstance()->GetGroupMemberCustomInfoKeyList());
  SendLongConnectionRequest(
      community ? "million_group_open_svc.get_group_info" : "group_open_tcp_svc.get_group_info", std::move(body),
      base::BindOnce(&GroupMemberListFetcher::HandleGetGroupMemberListResponse, provider_, std::move(task)));
}

void GroupMemberListFetcher::HandleGetGroupMemberListResponse(BriefUserInfoProvider* provider, Task task, int32_t code,
                                                              const std::string& message,
                                                              im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    MemberListFetcherLogCode("HandleGetGroupMemberListResponse", code, message);
    return std::move(task->callback).Run(code, message, 0, {});
  }
  std::string group_id;
  uint64_t next_sequence = 0;
  std::vector<im::GroupMemberInfo> members;
  base::Value result = GroupMemberCodec().DecodeGetGroupMembersResponse(body, &group_id, &next_sequence, &members);
  // Code 0 from the request is not enough: the decoded answer carries a result code of its own,
  // and a non-zero one ends the call before the members are used.
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    MemberListFetcherLogCode("HandleGetGroupMemberListResponse", result_code, result_message);
    return std::move(task->callback).Run(result_code, result_message, 0, {});
  }
  Logger::Log(kLogInfo, kMemberListFetcherFile, "HandleGetGroupMemberListResponse", 0,
              FormatString("next_sequence:%llu|member_count:%zu", static_cast<unsigned long long>(next_sequence),
                           members.size()));
  if (members.empty()) return std::move(task->callback).Run(0, "no group member", next_sequence, {});
  // Until here the field held the sequence the page was asked from. Now it holds the server's next
  // one, which the last step hands to the caller.
  task->next_sequence = next_sequence;
  task->result = std::move(members);
  // The set asks for each tiny ID once, even if the page lists it twice.
  std::set<uint64_t> tiny_ids;
  for (const im::GroupMemberInfo& member : task->result) tiny_ids.insert(member.tiny_id);
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(&GroupMemberListFetcher::HandleTinyIDConvertResponse, provider, std::move(task)));
}

void GroupMemberListFetcher::HandleTinyIDConvertResponse(BriefUserInfoProvider* provider, Task task,
                                                         const std::map<uint64_t, std::string>& user_ids) {
  for (im::GroupMemberInfo& member : task->result) {
    // A tiny ID without a match leaves its member in the page with the user ID it had after
    // decoding, so one unknown member does not fail the others.
    auto found = user_ids.find(member.tiny_id);
    if (found != user_ids.end()) member.user_id = found->second;
  }
  // The members leave the task first, because the task itself is moved into a callback within the
  // same call and may be gone before the other arguments are evaluated.
  std::vector<im::GroupMemberInfo> members = std::move(task->result);
  CompleteGroupMemberProfiles(
      provider, kMemberListFetcherFile, std::move(members),
      base::BindOnce(
          [](Task task, int32_t code, const std::string& message, std::vector<im::GroupMemberInfo> members) {
            std::move(task->callback).Run(code, message, task->next_sequence, members);
          },
          std::move(task)));
}
