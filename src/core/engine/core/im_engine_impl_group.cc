// IMEngineImpl: Groups, communities and topics (the group module). Each operation posts itself to the logic thread,
// runs the engine's checks and hands the request to its module.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/core/result_answer.h"
#include "core/engine/module/group_module.h"
#include "core/engine/provider/conversation_provider.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/services/report/data_report.h"

namespace {

// The information line of a group operation, written before the hand-over.
void LogGroupCall(const char* name, const std::string& line) {
  // __LINE__ expands inside this helper, so each entry carries this same line number. The name
  // argument is therefore what tells one operation from another and has to be passed by the
  // caller. The line arrives fully built, so this helper does no formatting of its own.
  Logger::Log(kLogInfo, "im_engine_impl", name, __LINE__, line);
}

// Counts one call of an optional group feature: the feature is the API id's hundreds.
void CountGroupApi(uint32_t api_id) { DataReport::GetInstance()->ReportAPICall(api_id, api_id / 100); }

}  // namespace

// Runs in two passes. A call from another thread only queues the same method with the same
// arguments and returns at once. The queued run then finds itself on the logic thread, skips the
// posting branch and does the checks, the counting, the logging and the hand-over. The result
// reaches the caller through the callback alone, and a successful creation yields a single string.
// The other operations below follow the same two passes.
void IMEngineImpl::CreateGroup(const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members,
                               im::IMResultCallback<const std::string&> callback) {
  // This test is what ends the recursion: the posted run takes the false branch and goes on to the
  // real work. A caller already on the logic thread also skips the queue, so its checks and the
  // hand-over run synchronously inside the call.
  if (!OnLogicThread()) {
    // The cast spells out the full parameter list, so the address resolves to one exact member
    // function even when the name is overloaded. It must be edited together with the signature: a
    // stale list either fails to compile or, if another overload happens to match it, posts that
    // one instead. The quoted name is plain text that the compiler cannot check against the
    // method, so a rename has to update it by hand.
    PostToLogicThread(
        "CreateGroup",
        static_cast<void (IMEngineImpl::*)(const im::GroupInfo&, const std::vector<im::GroupMemberInfo>&,
                                           im::IMResultCallback<const std::string&>)>(&IMEngineImpl::CreateGroup),
        info, members, std::move(callback));
    // Leaving here is essential. The callback has been moved into the posted task, so falling
    // through would run the checks on the wrong thread and hand a moved-from callback to the
    // module.
    return;
  }
  // The checks sit after the thread hop, so they judge the engine's state when the task runs and
  // not when the caller made the call. A logout queued in between is therefore noticed here. On
  // failure the callback gets the error code and text, and the method ends before it counts, logs
  // or touches group_.
  if (!CheckInited("CreateGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  // Login is tested second, so an engine that is neither initialized nor logged in answers with
  // kNotInitializedCode and not with kNotLoginCode.
  if (!CheckLogin("CreateGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Only communities are counted, and the type must equal "Community" exactly, including case. A
  // community with topics reports 1806 and one without reports 1805. Integer division by 100 puts
  // both under feature 18. Because this runs after the thread hop and the checks, a call is
  // counted once, and a rejected call is not counted at all.
  if (info.group_type == "Community") CountGroupApi(info.is_support_topic ? 1806 : 1805);
  std::vector<std::string> member_ids;
  // The ids are gathered for the log line alone. The module gets the full member records, so roles
  // or other fields set on them are not lost through this reduced list.
  for (const im::GroupMemberInfo& member : members) member_ids.push_back(member.user_id);
  // Members "a" and "b" give a tail of member_list:<a,b>. The strings returned by ToBriefString
  // and JoinString are temporaries, but they live until the end of the full expression, so their
  // c_str() pointers stay valid while FormatString reads them. Splitting this into separate
  // statements would need named strings to hold them.
  LogGroupCall("CreateGroup", FormatString("%s|member_list:<%s>", info.ToBriefString().c_str(), CommonUtil::JoinString(member_ids, ",").c_str()));
  // From here the module owns the answer. The callback is moved into ToModule, so nothing after
  // this line may call or answer it. That is why both early exits, which still need the callback,
  // come first.
  group_->CreateGroup(info, members, ToModule(std::move(callback)));
}

// The id is handed over as given, with no test for an empty string or an unknown group here, so
// such input is left to the module. The callback carries no value, just the outcome.
void IMEngineImpl::DeleteGroup(const std::string& group_id, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteGroup",
        static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<>)>(&IMEngineImpl::DeleteGroup),
        group_id, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The line is written before the request goes out, so it records that a deletion was asked for,
  // not that it succeeded.
  LogGroupCall("DeleteGroup", FormatString("group_id:%s", group_id.c_str()));
  group_->DeleteGroup(group_id, ToModule(std::move(callback)));
}

// The callback brings back one bool besides the outcome. The two leading parameters are both
// strings, so the compiler will not notice if the group id and the apply message are swapped; the
// order has to match in the posting call, the log line and the hand-over.
void IMEngineImpl::JoinGroup(const std::string& group_id, const std::string& apply_message,
                             im::IMResultCallback<bool> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "JoinGroup",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<bool>)>(
            &IMEngineImpl::JoinGroup),
        group_id, apply_message, std::move(callback));
    return;
  }
  if (!CheckInited("JoinGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("JoinGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The user's apply message goes into the line word for word. It is passed as an argument for %s
  // and not as part of the format, so a percent sign typed by the user is printed and not read as
  // a conversion.
  LogGroupCall("JoinGroup", FormatString("group_id:%s|apply_message:%s", group_id.c_str(), apply_message.c_str()));
  group_->JoinGroup(group_id, apply_message, ToModule(std::move(callback)));
}

// Differs from DeleteGroup only in the module call it ends in. No check here looks at the caller's
// role in the group, so a rule such as whether an owner may quit is not decided at this level.
void IMEngineImpl::QuitGroup(const std::string& group_id, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "QuitGroup",
        static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<>)>(&IMEngineImpl::QuitGroup),
        group_id, std::move(callback));
    return;
  }
  if (!CheckInited("QuitGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("QuitGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  LogGroupCall("QuitGroup", FormatString("group_id:%s", group_id.c_str()));
  group_->QuitGroup(group_id, ToModule(std::move(callback)));
}

// The answer is a list of results for members, so a successful callback does not by itself mean
// that each user was invited; callers need to look through the list. The ids are passed on in the
// given order, with duplicates or an empty list left as they are.
void IMEngineImpl::InviteGroupMembers(
    const std::string& group_id, const std::vector<std::string>& user_ids, const std::string& invite_message,
    im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "InviteGroupMembers",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&, const std::string&,
                                           im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&>)>(
            &IMEngineImpl::InviteGroupMembers),
        group_id, user_ids, invite_message, std::move(callback));
    return;
  }
  if (!CheckInited("InviteGroupMembers")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("InviteGroupMembers")) return AnswerWith(callback, kNotLoginCode, "not login");
  // For users "a" and "b" in group "g" with the message "hi" the line reads
  // group_id:g|member_list:a,b|invite_message:hi. Separators inside the message are not escaped,
  // so a message containing a bar makes the fields ambiguous to a tool that splits on it.
  LogGroupCall("InviteGroupMembers", FormatString("group_id:%s|member_list:%s|invite_message:%s", group_id.c_str(), CommonUtil::JoinString(user_ids, ",").c_str(), invite_message.c_str()));
  group_->InviteGroupMembers(group_id, user_ids, invite_message, ToModule(std::move(callback)));
}

// Has the same parameter types as InviteGroupMembers, in the same order. The cast would accept
// either method's address, so a wrong name pasted into the posting branch would compile and send a
// removal down the invitation path.
void IMEngineImpl::DeleteGroupMembers(
    const std::string& group_id, const std::vector<std::string>& user_ids, const std::string& delete_message,
    im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteGroupMembers",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&, const std::string&,
                                           im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&>)>(
            &IMEngineImpl::DeleteGroupMembers),
        group_id, user_ids, delete_message, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteGroupMembers")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteGroupMembers")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The ids and the message are logged under their own label, delete_message, which keeps these
  // lines distinct from those of invitations even without the operation name.
  LogGroupCall("DeleteGroupMembers", FormatString("group_id:%s|member_list:%s|delete_message:%s", group_id.c_str(), CommonUtil::JoinString(user_ids, ",").c_str(), delete_message.c_str()));
  group_->DeleteGroupMembers(group_id, user_ids, delete_message, ToModule(std::move(callback)));
}

// Takes nothing but the callback, so the posted task carries that one argument.
void IMEngineImpl::GetJoinedGroupList(im::IMResultCallback<const std::vector<im::GroupInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetJoinedGroupList",
                      static_cast<void (IMEngineImpl::*)(im::IMResultCallback<const std::vector<im::GroupInfo>&>)>(
                          &IMEngineImpl::GetJoinedGroupList),
                      std::move(callback));
    return;
  }
  if (!CheckInited("GetJoinedGroupList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetJoinedGroupList")) return AnswerWith(callback, kNotLoginCode, "not login");
  // There are no arguments to record, so the operation's name doubles as the text of the line.
  LogGroupCall("GetJoinedGroupList", "GetJoinedGroupList");
  // The first argument is fixed to false, so callers of this method cannot influence it. Code that
  // needs the other setting has to go to the module itself.
  group_->GetJoinedGroupList(false, ToModule(std::move(callback)));
}

// Answers with a result entry type, GroupInfoGetResult, and not with plain group records as
// GetJoinedGroupList does. This path neither writes an information line nor counts the call.
void IMEngineImpl::GetGroupsInfo(const std::vector<std::string>& group_ids,
                                 im::IMResultCallback<const std::vector<im::GroupInfoGetResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetGroupsInfo",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::GroupInfoGetResult>&>)>(
            &IMEngineImpl::GetGroupsInfo),
        group_ids, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupsInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupsInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  group_->GetGroupsInfo(group_ids, ToModule(std::move(callback)));
}

// Search is counted as an optional feature but writes no information line, so the search terms are
// not logged by this method.
void IMEngineImpl::SearchGroups(const im::GroupSearchParam& param,
                                im::IMResultCallback<const std::vector<im::GroupInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SearchGroups",
                      static_cast<void (IMEngineImpl::*)(const im::GroupSearchParam&,
                                                         im::IMResultCallback<const std::vector<im::GroupInfo>&>)>(
                          &IMEngineImpl::SearchGroups),
                      param, std::move(callback));
    return;
  }
  if (!CheckInited("SearchGroups")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SearchGroups")) return AnswerWith(callback, kNotLoginCode, "not login");
  group_->SearchGroups(param, ToModule(std::move(callback)));
  // Counted after the hand-over, unlike the attribute, topic and counter operations, which count
  // first. The order does not depend on the search's outcome: the count is made once the module
  // call returns, whatever the callback is told. 1102 / 100 gives feature 11.
  CountGroupApi(1102);
}

// The group to change is named inside the param, so no separate id is passed. SetGroupTopicInfo
// takes the same param type but goes to a different module call, so the two must not be swapped.
void IMEngineImpl::SetGroupInfo(const im::GroupInfoModifyParam& param, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetGroupInfo",
                      static_cast<void (IMEngineImpl::*)(const im::GroupInfoModifyParam&, im::IMResultCallback<>)>(
                          &IMEngineImpl::SetGroupInfo),
                      param, std::move(callback));
    return;
  }
  if (!CheckInited("SetGroupInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetGroupInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The param describes itself and its text goes to the log directly, without passing through
  // FormatString. A percent sign in a group name or notice is therefore not taken for a conversion
  // there.
  LogGroupCall("SetGroupInfo", param.ToString());
  group_->SetGroupInfo(param, ToModule(std::move(callback)));
}

// One method both sets and clears a mark: enable_mark chooses the direction and mark_type is
// passed on unchanged. The uint32_t and the bool stand side by side and convert into each other
// silently, so swapping them would compile and turn, for example, mark 4 with true into mark 1
// with true.
void IMEngineImpl::MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       uint32_t mark_type, bool enable_mark, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "MarkGroupMemberList",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&, uint32_t, bool,
                                           im::IMResultCallback<>)>(&IMEngineImpl::MarkGroupMemberList),
        group_id, user_ids, mark_type, enable_mark, std::move(callback));
    return;
  }
  if (!CheckInited("MarkGroupMemberList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("MarkGroupMemberList")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The ids are joined with a comma and a space here, so users "a" and "b" appear as "a, b", while
  // the other member lists in this log use a bare comma. A log parser has to allow for both.
  LogGroupCall("MarkGroupMemberList", FormatString("group_id:%s|user_list:%s|mark_type:%u|enable_mark:%s", group_id.c_str(), CommonUtil::JoinString(user_ids, ", ").c_str(), mark_type, BoolToString(enable_mark).c_str()));
  group_->MarkGroupMemberList(group_id, user_ids, mark_type, enable_mark, ToModule(std::move(callback)));
}

// Both the group and the new owner are plain strings, so their order matters. Whether the user is
// a member, or already the owner, is not tested before the hand-over.
void IMEngineImpl::SetGroupOwner(const std::string& group_id, const std::string& user_id,
                                 im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SetGroupOwner",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::SetGroupOwner),
        group_id, user_id, std::move(callback));
    return;
  }
  if (!CheckInited("SetGroupOwner")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetGroupOwner")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The user id is logged under the label owner_user_id, which marks it as the requested new owner
  // and not the account making the call.
  LogGroupCall("SetGroupOwner", FormatString("group_id:%s|owner_user_id:%s", group_id.c_str(), user_id.c_str()));
  group_->SetGroupOwner(group_id, user_id, ToModule(std::move(callback)));
}

// Reads members piece by piece, with next_sequence as the caller's position. The callback receives
// a uint64_t ahead of the members. The filter and the position are both unsigned integers, so the
// compiler would accept them in the wrong order.
void IMEngineImpl::GetGroupMemberList(
    const std::string& group_id, uint32_t filter, uint64_t next_sequence,
    im::IMResultCallback<uint64_t, const std::vector<im::GroupMemberInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetGroupMemberList",
        static_cast<void (IMEngineImpl::*)(const std::string&, uint32_t, uint64_t,
                                           im::IMResultCallback<uint64_t, const std::vector<im::GroupMemberInfo>&>)>(
            &IMEngineImpl::GetGroupMemberList),
        group_id, filter, next_sequence, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupMemberList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupMemberList")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The cast to unsigned long long is needed for %llu: uint64_t is unsigned long on some
  // platforms, and a variadic call does not convert it. The value printed as last_sequence is the
  // next_sequence argument, so search the log by that label.
  LogGroupCall("GetGroupMemberList", FormatString("group_id:%s|filter_flag:%u|last_sequence:%llu", group_id.c_str(), filter, static_cast<unsigned long long>(next_sequence)));
  group_->GetGroupMemberList(group_id, filter, next_sequence, ToModule(std::move(callback)));
}

// Fetches the named users directly, where GetGroupMemberList walks the group by filter and
// position. Nothing here compares the ids with the answer, so match the returned records by user
// id and not by index.
void IMEngineImpl::GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       im::IMResultCallback<const std::vector<im::GroupMemberInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetGroupMembersInfo",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::GroupMemberInfo>&>)>(
            &IMEngineImpl::GetGroupMembersInfo),
        group_id, user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupMembersInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupMembersInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  group_->GetGroupMembersInfo(group_id, user_ids, ToModule(std::move(callback)));
}

// The group and the member are both carried in the param, and what it holds is passed on without
// being inspected here.
void IMEngineImpl::SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SetGroupMemberInfo",
        static_cast<void (IMEngineImpl::*)(const im::GroupMemberInfoModifyParam&, im::IMResultCallback<>)>(
            &IMEngineImpl::SetGroupMemberInfo),
        param, std::move(callback));
    return;
  }
  if (!CheckInited("SetGroupMemberInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetGroupMemberInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Written from param.ToString(), so what the log shows of the change depends on that method. A
  // field added to the param shows up here only if ToString includes it.
  LogGroupCall("SetGroupMemberInfo", param.ToString());
  group_->SetGroupMemberInfo(param, ToModule(std::move(callback)));
}

// A search can cover several groups, so the members come back in a map of lists keyed by string
// and not in one flat list. A std::map iterates in key order, so the order of groups in the answer
// says nothing about relevance.
void IMEngineImpl::SearchGroupMembers(
    const im::GroupMemberSearchParam& param,
    im::IMResultCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SearchGroupMembers",
                      static_cast<void (IMEngineImpl::*)(
                          const im::GroupMemberSearchParam&,
                          im::IMResultCallback<const std::map<std::string, std::vector<im::GroupMemberInfo>>&>)>(
                          &IMEngineImpl::SearchGroupMembers),
                      param, std::move(callback));
    return;
  }
  if (!CheckInited("SearchGroupMembers")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SearchGroupMembers")) return AnswerWith(callback, kNotLoginCode, "not login");
  group_->SearchGroupMembers(param, ToModule(std::move(callback)));
  // 1103 / 100 gives 11, the feature that SearchGroups reports under as well, so the two searches
  // add up under one feature while keeping separate API ids.
  CountGroupApi(1103);
}

// The count arrives through the callback as a uint32_t. A failed check is answered through that
// same callback, so look at the code before using the number.
void IMEngineImpl::GetGroupOnlineMemberCount(const std::string& group_id, im::IMResultCallback<uint32_t> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetGroupOnlineMemberCount",
                      static_cast<void (IMEngineImpl::*)(const std::string&, im::IMResultCallback<uint32_t>)>(
                          &IMEngineImpl::GetGroupOnlineMemberCount),
                      group_id, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupOnlineMemberCount")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupOnlineMemberCount")) return AnswerWith(callback, kNotLoginCode, "not login");
  group_->GetGroupOnlineMemberCount(group_id, ToModule(std::move(callback)));
}

// The callback takes two uint64_t values before the list. As they share a type, the compiler
// cannot tell them apart, so a handler must keep the declared order. No group id is taken, so the
// request is not limited to one group at this level.
void IMEngineImpl::GetGroupApplicationList(
    im::IMResultCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetGroupApplicationList",
                      static_cast<void (IMEngineImpl::*)(
                          im::IMResultCallback<uint64_t, uint64_t, const std::vector<im::GroupApplication>&>)>(
                          &IMEngineImpl::GetGroupApplicationList),
                      std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupApplicationList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupApplicationList")) return AnswerWith(callback, kNotLoginCode, "not login");
  group_->GetGroupApplicationList(ToModule(std::move(callback)));
}

// The read_time is forwarded exactly as given. No unit is converted and zero gets no special
// treatment here.
void IMEngineImpl::SetGroupApplicationListRead(uint64_t read_time, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetGroupApplicationListRead",
                      static_cast<void (IMEngineImpl::*)(uint64_t, im::IMResultCallback<>)>(
                          &IMEngineImpl::SetGroupApplicationListRead),
                      read_time, std::move(callback));
    return;
  }
  if (!CheckInited("SetGroupApplicationListRead")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetGroupApplicationListRead")) return AnswerWith(callback, kNotLoginCode, "not login");
  group_->SetGroupApplicationListRead(read_time, ToModule(std::move(callback)));
}

// The whole application is sent back with the decision filled in, so the caller should start from
// the record it received and set response_type and response_message on it.
void IMEngineImpl::ResponseGroupApplication(const im::GroupApplication& application, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("ResponseGroupApplication",
                      static_cast<void (IMEngineImpl::*)(const im::GroupApplication&, im::IMResultCallback<>)>(
                          &IMEngineImpl::ResponseGroupApplication),
                      application, std::move(callback));
    return;
  }
  if (!CheckInited("ResponseGroupApplication")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("ResponseGroupApplication")) return AnswerWith(callback, kNotLoginCode, "not login");
  // response_type is cast to int because ResponseTypeToString takes a number; the log then shows
  // its text. The five fields identify who asked, who was addressed and what was decided. The
  // applicant's own message is not among them.
  LogGroupCall("ResponseGroupApplication", FormatString("group_id:%s|from_user_id:%s|to_user_id:%s|response_type:%s|response_message:%s", application.group_id.c_str(), application.from_user_id.c_str(), application.to_user_id.c_str(), ResponseTypeToString(static_cast<int>(application.response_type)).c_str(), application.response_message.c_str()));
  group_->ResponseGroupApplication(application, ToModule(std::move(callback)));
}

// Shares its parameter list with UpdateGroupAttributes, so the compiler would not catch one being
// used for the other; what separates them is the module call and the API id. A std::map holds one
// value per key, so duplicates cannot reach the module.
void IMEngineImpl::InitGroupAttributes(const std::string& group_id,
                                       const std::map<std::string, std::string>& attributes,
                                       im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "InitGroupAttributes",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::map<std::string, std::string>&,
                                           im::IMResultCallback<>)>(&IMEngineImpl::InitGroupAttributes),
        group_id, attributes, std::move(callback));
    return;
  }
  if (!CheckInited("InitGroupAttributes")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("InitGroupAttributes")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The attribute operations use ids 1801 to 1804, which all fall under feature 18 together with
  // the community and topic calls. None of the four writes the information line, so the attribute
  // values stay out of it.
  CountGroupApi(1801);
  group_->InitGroupAttributes(group_id, attributes, ToModule(std::move(callback)));
}

// Passes on just the entries the caller supplied. An empty map is not stopped here and is still
// counted as a call.
void IMEngineImpl::UpdateGroupAttributes(const std::string& group_id,
                                         const std::map<std::string, std::string>& attributes,
                                         im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "UpdateGroupAttributes",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::map<std::string, std::string>&,
                                           im::IMResultCallback<>)>(&IMEngineImpl::UpdateGroupAttributes),
        group_id, attributes, std::move(callback));
    return;
  }
  if (!CheckInited("UpdateGroupAttributes")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("UpdateGroupAttributes")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(1802);
  group_->UpdateGroupAttributes(group_id, attributes, ToModule(std::move(callback)));
}

// Takes keys and no values. The list is a vector, so a key given twice is forwarded twice.
void IMEngineImpl::DeleteGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                         im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteGroupAttributes",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&,
                                           im::IMResultCallback<>)>(&IMEngineImpl::DeleteGroupAttributes),
        group_id, keys, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteGroupAttributes")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteGroupAttributes")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(1803);
  group_->DeleteGroupAttributes(group_id, keys, ToModule(std::move(callback)));
}

// Has the same inputs as DeleteGroupAttributes, but the callback type differs, so confusing the
// two methods in the posting cast would fail to compile. An empty key list goes to the module
// unchanged, and its meaning is settled there.
void IMEngineImpl::GetGroupAttributes(const std::string& group_id, const std::vector<std::string>& keys,
                                      im::IMResultCallback<const std::map<std::string, std::string>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetGroupAttributes",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::map<std::string, std::string>&>)>(
            &IMEngineImpl::GetGroupAttributes),
        group_id, keys, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupAttributes")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupAttributes")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(1804);
  group_->GetGroupAttributes(group_id, keys, ToModule(std::move(callback)));
}

// The counterpart of GetJoinedGroupList for communities, with the same callback type. It is
// counted as 1807 and, unlike that method, has no fixed flag to pass.
void IMEngineImpl::GetJoinedCommunityList(im::IMResultCallback<const std::vector<im::GroupInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetJoinedCommunityList",
                      static_cast<void (IMEngineImpl::*)(im::IMResultCallback<const std::vector<im::GroupInfo>&>)>(
                          &IMEngineImpl::GetJoinedCommunityList),
                      std::move(callback));
    return;
  }
  if (!CheckInited("GetJoinedCommunityList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetJoinedCommunityList")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(1807);
  group_->GetJoinedCommunityList(ToModule(std::move(callback)));
}

// A topic is described by the same GroupInfo type as a group, and the callback again yields one
// string. Unlike CreateGroup there is no member list and no test of group_type, so the call is
// counted whatever the type says.
void IMEngineImpl::CreateGroupTopic(const im::GroupInfo& topic, im::IMResultCallback<const std::string&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "CreateGroupTopic",
        static_cast<void (IMEngineImpl::*)(const im::GroupInfo&, im::IMResultCallback<const std::string&>)>(
            &IMEngineImpl::CreateGroupTopic),
        topic, std::move(callback));
    return;
  }
  if (!CheckInited("CreateGroupTopic")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("CreateGroupTopic")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(1808);
  group_->CreateGroupTopic(topic, ToModule(std::move(callback)));
}

// Several topics of one group can be removed in a call. The callback lists results for topics, so
// one topic may fail while another succeeds, and the overall code is not enough to judge by.
void IMEngineImpl::DeleteGroupTopic(const std::string& group_id, const std::vector<std::string>& topic_ids,
                                    im::IMResultCallback<const std::vector<im::GroupTopicOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteGroupTopic",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::GroupTopicOperationResult>&>)>(
            &IMEngineImpl::DeleteGroupTopic),
        group_id, topic_ids, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteGroupTopic")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteGroupTopic")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(1809);
  group_->DeleteGroupTopic(group_id, topic_ids, ToModule(std::move(callback)));
}

// Reuses the param type of SetGroupInfo. Here the call is counted under 1810 and the param is not
// written to the log, while SetGroupInfo logs it and counts nothing.
void IMEngineImpl::SetGroupTopicInfo(const im::GroupInfoModifyParam& param, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetGroupTopicInfo",
                      static_cast<void (IMEngineImpl::*)(const im::GroupInfoModifyParam&, im::IMResultCallback<>)>(
                          &IMEngineImpl::SetGroupTopicInfo),
                      param, std::move(callback));
    return;
  }
  if (!CheckInited("SetGroupTopicInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetGroupTopicInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(1810);
  group_->SetGroupTopicInfo(param, ToModule(std::move(callback)));
}

// Returns GroupTopicInfo entries and not the GroupInfo used to create a topic. An empty topic_ids
// list passes through and is logged as size 0.
void IMEngineImpl::GetGroupTopics(const std::string& group_id, const std::vector<std::string>& topic_ids,
                                  im::IMResultCallback<const std::vector<im::GroupTopicInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetGroupTopics",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::GroupTopicInfo>&>)>(
            &IMEngineImpl::GetGroupTopics),
        group_id, topic_ids, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupTopics")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupTopics")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Logs how many topics were asked for and not which: three ids give "topic id list size:3". %zu
  // is the conversion that matches size_t on both 32-bit and 64-bit builds. The label is "group
  // id" with a space, so a search for "group_id" misses these lines.
  LogGroupCall("GetGroupTopics", FormatString("group id:%s|topic id list size:%zu", group_id.c_str(), topic_ids.size()));
  CountGroupApi(1811);
  group_->GetGroupTopics(group_id, topic_ids, ToModule(std::move(callback)));
}

// Counters are signed 64-bit values by key, and the callback returns a map of the same type. The
// same parameter list serves SetGroupCounters, IncreaseGroupCounters and DecreaseGroupCounters, so
// a mistaken name in a posting branch would compile and apply the wrong operation.
void IMEngineImpl::SetGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                    im::IMResultCallback<const std::map<std::string, int64_t>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SetGroupCounters",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::map<std::string, int64_t>&,
                                           im::IMResultCallback<const std::map<std::string, int64_t>&>)>(
            &IMEngineImpl::SetGroupCounters),
        group_id, counters, std::move(callback));
    return;
  }
  if (!CheckInited("SetGroupCounters")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetGroupCounters")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The counter operations use ids 2201 to 2205, and 2201 / 100 gives feature 22, apart from the
  // attributes under 18. A new operation's id must keep this hundreds rule or it will be counted
  // under another feature.
  CountGroupApi(2201);
  LogGroupCall("SetGroupCounters", FormatString("group_id:%s|group_counters:%s", group_id.c_str(), StringInt64MapToString(counters).c_str()));
  group_->SetGroupCounters(group_id, counters, ToModule(std::move(callback)));
}

// The keys come as a std::set, so they are unique and sorted before they reach the module, unlike
// the vector of keys for attributes. The answer is a map, so look values up by key and allow for a
// missing one.
void IMEngineImpl::GetGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                    im::IMResultCallback<const std::map<std::string, int64_t>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetGroupCounters",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::set<std::string>&,
                                           im::IMResultCallback<const std::map<std::string, int64_t>&>)>(
            &IMEngineImpl::GetGroupCounters),
        group_id, keys, std::move(callback));
    return;
  }
  if (!CheckInited("GetGroupCounters")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetGroupCounters")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(2202);
  group_->GetGroupCounters(group_id, keys, ToModule(std::move(callback)));
}

// The map holds amounts to add, not new totals. Signed amounts are accepted by the type, and
// negative or zero ones are forwarded without a check.
void IMEngineImpl::IncreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                         im::IMResultCallback<const std::map<std::string, int64_t>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "IncreaseGroupCounters",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::map<std::string, int64_t>&,
                                           im::IMResultCallback<const std::map<std::string, int64_t>&>)>(
            &IMEngineImpl::IncreaseGroupCounters),
        group_id, counters, std::move(callback));
    return;
  }
  if (!CheckInited("IncreaseGroupCounters")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("IncreaseGroupCounters")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(2203);
  // Logs the requested amounts, not the resulting counters. For a key "likes" with 5, the 5 is the
  // step asked for; the value after the change is known only to the callback.
  LogGroupCall("IncreaseGroupCounters", FormatString("group_id:%s|group_counters:%s", group_id.c_str(), StringInt64MapToString(counters).c_str()));
  group_->IncreaseGroupCounters(group_id, counters, ToModule(std::move(callback)));
}

// The direction lies in the method and not in the sign: the amounts are passed on as given and are
// not negated here. To lower a counter by 3 the caller passes 3.
void IMEngineImpl::DecreaseGroupCounters(const std::string& group_id, const std::map<std::string, int64_t>& counters,
                                         im::IMResultCallback<const std::map<std::string, int64_t>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DecreaseGroupCounters",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::map<std::string, int64_t>&,
                                           im::IMResultCallback<const std::map<std::string, int64_t>&>)>(
            &IMEngineImpl::DecreaseGroupCounters),
        group_id, counters, std::move(callback));
    return;
  }
  if (!CheckInited("DecreaseGroupCounters")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DecreaseGroupCounters")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(2204);
  LogGroupCall("DecreaseGroupCounters", FormatString("group_id:%s|group_counters:%s", group_id.c_str(), StringInt64MapToString(counters).c_str()));
  group_->DecreaseGroupCounters(group_id, counters, ToModule(std::move(callback)));
}

// Unlike the other counter operations its callback carries no map, only the outcome. It is counted
// as 2205 and writes no information line, so the removed keys are not recorded there.
void IMEngineImpl::DeleteGroupCounters(const std::string& group_id, const std::set<std::string>& keys,
                                       im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteGroupCounters",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::set<std::string>&, im::IMResultCallback<>)>(
            &IMEngineImpl::DeleteGroupCounters),
        group_id, keys, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteGroupCounters")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteGroupCounters")) return AnswerWith(callback, kNotLoginCode, "not login");
  CountGroupApi(2205);
  group_->DeleteGroupCounters(group_id, keys, ToModule(std::move(callback)));
}

// Takes the same ids and message as DeleteGroupMembers plus a duration, and also answers with a
// list of member results that the caller has to go through. The duration is forwarded without unit
// conversion or range check, zero included.
void IMEngineImpl::BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                   const std::string& ban_message, uint32_t duration,
                                   im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("BanGroupMembers",
                      static_cast<void (IMEngineImpl::*)(
                          const std::string&, const std::vector<std::string>&, const std::string&, uint32_t,
                          im::IMResultCallback<const std::vector<im::GroupMemberOperationResult>&>)>(
                          &IMEngineImpl::BanGroupMembers),
                      group_id, user_ids, ban_message, duration, std::move(callback));
    return;
  }
  if (!CheckInited("BanGroupMembers")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("BanGroupMembers")) return AnswerWith(callback, kNotLoginCode, "not login");
  // %u fits the unsigned duration, so even the largest uint32_t prints as a positive number. The
  // ids, the message and the duration are recorded before the module acts, so the line shows the
  // ban as requested.
  LogGroupCall("BanGroupMembers", FormatString("group_id:%s|member_list:%s|ban_message:%s|duration:%u", group_id.c_str(), CommonUtil::JoinString(user_ids, ",").c_str(), ban_message.c_str(), duration));
  group_->BanGroupMembers(group_id, user_ids, ban_message, duration, ToModule(std::move(callback)));
}
