/*
 * Runs group operations for the current login: create, dismiss, join and quit, and the invite,
 * kick and mute of members. Each call checks its input locally, looks up tiny IDs where members
 * are named, sends a long-connection request and ends in a Handle method that turns a transport or
 * server failure into one result for the caller's callback. The first four bind the session to the
 * request, tell the delegate of a success only if that session still holds, and report the answer.
 * The member operations share one path up to the request and feed only the callback.
 */
#include "core/group/common/group_common_logic.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/codec/group_response_head.h"
#include "core/group/common/group_common_logic_delegate.h"
#include "core/services/report/data_report.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kCommonLogicFile[] = "group_common_logic";
constexpr int32_t kCommonLogicInvalidParamsCode = 6017;
// Join answers with this code whatever code the filter gave; create passes the filter's own code
// on.
constexpr int32_t kBlockedCode = 7015;
constexpr int32_t kQuitNotMemberCode = 10010;
constexpr uint32_t kGroupScene = 64;
constexpr uint64_t kDefaultInviteLimit = 20;
constexpr int32_t kJoinMessagesEvent = 10024;
// Starting value of each member entry. It stays when an invite answer does not mention the member
// or when a mute fails.
constexpr uint32_t kCommonLogicResultDefault = 1;
// Despite its name it also marks the members of a successful mute.
constexpr uint32_t kResultRemoved = 2;
constexpr char kCommunityType[] = "Community";

// Codes of the four operations that are reported. Input refused before sending is not reported,
// and neither are invite, kick and mute.
enum ReportEvent : uint32_t { kCreateEvent = 8, kDismissEvent = 9, kJoinEvent = 10, kQuitEvent = 11 };

void CommonLogicLogError(const char* function, int line, const std::string& text) {
  Logger::Log(kLogError, kCommonLogicFile, function, line, text);
}

void CommonLogicLogCode(const char* function, int line, int32_t code, const std::string& message) {
  CommonLogicLogError(function, line, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

// Chooses the service by the group ID alone. Create cannot use it, since its group may get an ID
// only with the answer, and goes by the group type instead.
const char* Command(const std::string& group_id, const char* group_command, const char* community_command) {
  return IsCommunityGroupID(group_id) ? community_command : group_command;
}

// The mapped group type, empty when the type is not accepted.
std::string CanonicalGroupType(const std::string& type) {
  // The first two are aliases: "Work" is sent as "Private" and "Meeting" as "ChatRoom". The
  // comparison is exact, so "community" in lower case gives an empty string and the creation is
  // refused.
  if (type == "Work") return "Private";
  if (type == "Meeting") return "ChatRoom";
  for (const char* known : {"Private", "Public", "ChatRoom", "AVChatRoom", "Community"}) {
    if (type == known) return type;
  }
  return {};
}

uint64_t InviteLimit() {
  // Read anew for each check, so a changed setting applies to the next call. A value of 0 is
  // treated as no setting and gives 20; any other number is used as it is.
  const uint64_t limit = SystemConfig::GetInstance()->GetServerConfigUInt64("invite_group_member_count");
  return limit == 0 ? kDefaultInviteLimit : limit;
}

std::string LimitMessage(uint64_t limit) {
  return "member list count must be less than or equal to " + std::to_string(limit);
}

void Report(uint32_t event, int32_t code, const std::string& message, const std::string& extra,
            const std::string& text) {
  // |code| goes out unsigned and a negative one wraps, so -1 is reported as 4294967295.
  DataReport::GetInstance()->ReportIMEvent(event, static_cast<uint32_t>(code), message, extra, 0, text, 0, 4);
}

// Blocked text: the filter's code; else 0, with |*text| possibly masked.
int32_t FilterGroupText(std::string* text) {
  return SensitiveWordFilter::GetInstance()->FilterText(text);
}

}  // namespace

GroupCommonLogic::GroupCommonLogic() = default;
GroupCommonLogic::~GroupCommonLogic() = default;

// Keeps an old answer away from the groups of a new login. A request sent in session 3 and
// answered in session 4 still gives its caller the result, but the delegate is not told. Callers
// test the returned pointer, which also covers a delegate that is not set.
GroupCommonLogicDelegate* GroupCommonLogic::DelegateFor(uint64_t session, const char* function) const {
  if (session == session_) return delegate_;
  CommonLogicLogError(function, __LINE__, "answer of an earlier login, the groups of the current one are left alone");
  return nullptr;
}

// ---- Create ----

void GroupCommonLogic::CreateGroup(im::GroupInfo info, std::vector<im::GroupMemberInfo> members,
                                   ModuleCallback<const std::string&> callback) {
  if (info.group_name.empty()) {
    CommonLogicLogError("CreateGroup", __LINE__, "invalid group_name");
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, "invalid group_name", {});
  }
  const uint64_t limit = InviteLimit();
  // The count includes members with an empty user ID, which are dropped only further down. With
  // the default limit, 20 members pass and 21 are refused.
  if (members.size() > limit) {
    CommonLogicLogError("CreateGroup", __LINE__,
             FormatString("member list count must be less than or equal to %llu",
                          static_cast<unsigned long long>(limit)));
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, LimitMessage(limit), {});
  }
  const std::string type = CanonicalGroupType(info.group_type);
  if (type.empty()) {
    CommonLogicLogError("CreateGroup", __LINE__, FormatString("invalid group_type:%s", info.group_type.c_str()));
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, "invalid group type", {});
  }
  // From here on |info| carries the mapped type, which SendCreateGroup compares and the log and
  // reports print.
  info.group_type = type;
  if (info.is_support_topic && type != kCommunityType) {
    CommonLogicLogError("CreateGroup", __LINE__, "only Community support topic");
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, "only Community support topic", {});
  }
  if (SensitiveWordFilter::GetInstance()->IsSceneEnabled(kGroupScene)) {
    // These point into |info|, so text masked by the filter is what gets sent. The order is name,
    // introduction, notification; the first blocked one ends the creation and later ones are not
    // looked at.
    std::string* texts[] = {&info.group_name, &info.introduction, &info.notification};
    for (std::string* text : texts) {
      if (text != &info.group_name && text->empty()) continue;
      const int32_t code = FilterGroupText(text);
      if (code != 0) return std::move(callback).Run(code, "blocked by sensitive word", {});
    }
  }
  // Members without a user ID cannot be looked up. Erasing them before the empty check lets a list
  // of only such members skip the lookup and go straight to the request.
  std::erase_if(members, [](const im::GroupMemberInfo& member) { return member.user_id.empty(); });
  if (members.empty()) return SendCreateGroup(std::move(info), std::move(members), std::move(callback));
  std::set<std::string> user_ids;
  for (const im::GroupMemberInfo& member : members) user_ids.insert(member.user_id);
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids), base::BindOnce(&GroupCommonLogic::HandleIDConvertResponseForCreate,
                                          weak_factory_.GetWeakPtr(), std::move(info), std::move(members),
                                          std::move(callback)));
}

void GroupCommonLogic::HandleIDConvertResponseForCreate(im::GroupInfo info, std::vector<im::GroupMemberInfo> members,
                                                        ModuleCallback<const std::string&> callback,
                                                        const std::map<std::string, uint64_t>& tiny_ids) {
  // A user the lookup did not find does not stop the creation: the miss is logged and the member
  // stays in the list with the tiny ID it came with.
  for (im::GroupMemberInfo& member : members) {
    auto found = tiny_ids.find(member.user_id);
    if (found != tiny_ids.end()) {
      member.tiny_id = found->second;
    } else {
      CommonLogicLogError("HandleIDConvertResponseForCreate", __LINE__,
               FormatString("convert user_id:%s to tiny_id failed", member.user_id.c_str()));
    }
  }
  SendCreateGroup(std::move(info), std::move(members), std::move(callback));
}

void GroupCommonLogic::SendCreateGroup(im::GroupInfo info, std::vector<im::GroupMemberInfo> members,
                                       ModuleCallback<const std::string&> callback) {
  const char* command = info.group_type == kCommunityType ? "million_group_open_svc.create_group"
                                                          : "group_open_svc.create_group";
  // Encoding comes first because the bind below moves |info| and |members| away, and the order in
  // which one call's arguments are evaluated is not fixed.
  auto body = codec_.EncodeCreateGroupRequest(info, members);
  // The bound session is the one at sending time. |info| and |members| travel along so that the
  // answer can be logged with the group's type and the user IDs of members that failed.
  SendLongConnectionRequest(command, std::move(body),
                            base::BindOnce(&GroupCommonLogic::HandleCreateGroupResponse, weak_factory_.GetWeakPtr(),
                                           session_, std::move(info), std::move(members), std::move(callback)));
}

// A transport failure and a failure decoded from the body end alike: log, callback with an empty
// group ID, report, and no word to the delegate.
void GroupCommonLogic::HandleCreateGroupResponse(uint64_t session, im::GroupInfo info,
                                                 std::vector<im::GroupMemberInfo> members,
                                                 ModuleCallback<const std::string&> callback, int32_t code,
                                                 const std::string& message, Body body) {
  const std::string failure_extra =
      FormatString("groupID:%s|groupType:%s", info.group_id.c_str(), info.group_type.c_str());
  if (code != 0) {
    CommonLogicLogCode("HandleCreateGroupResponse", __LINE__, code, message);
    std::move(callback).Run(code, message, {});
    return Report(kCreateEvent, code, message, failure_extra, "");
  }
  std::string group_id;
  std::string long_polling_key;
  std::string member_key;
  std::vector<uint64_t> failed;
  base::Value result = codec_.DecodeCreateGroupResponse(body, &group_id, &long_polling_key, &member_key, &failed);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    CommonLogicLogCode("HandleCreateGroupResponse", __LINE__, result_code, result_message);
    std::move(callback).Run(result_code, result_message, {});
    return Report(kCreateEvent, result_code, result_message, failure_extra, "");
  }
  // The answer may leave the ID out; the one the caller chose then stands.
  if (group_id.empty()) group_id = info.group_id;
  // Members can fail while the group itself is created. The callback still gets 0, and the
  // failures go only to the log and a log event.
  if (failed.empty()) {
    Logger::Log(kLogInfo, kCommonLogicFile, "HandleCreateGroupResponse", __LINE__,
                FormatString("CreateGroup Success|group_id:%s|group_type:%s", group_id.c_str(),
                             info.group_type.c_str()));
  } else {
    std::map<uint64_t, std::string> user_of;
    // Failed members come back as tiny IDs, and this map leads from those to user IDs. If the
    // request held bob with 7 and amy with 9, a failed list of 9 gives "amy;". A tiny ID that
    // matches no member is left out of the text.
    for (const im::GroupMemberInfo& member : members) user_of.emplace(member.tiny_id, member.user_id);
    std::string failed_text;
    for (uint64_t tiny_id : failed) {
      auto found = user_of.find(tiny_id);
      if (found != user_of.end()) failed_text += found->second + ";";
    }
    const std::string line =
        FormatString("CreateGroup Success|group_id:%s|failed memberlist:%s", group_id.c_str(), failed_text.c_str());
    Logger::Log(kLogWarn, kCommonLogicFile, "HandleCreateGroupResponse", __LINE__, line);
    DataReport::GetInstance()->ReportLogEvent(5, line);
  }
  // The caller hears of the new group before the delegate does, and the session is compared only
  // after the callback has run. Dismiss, join and quit keep the same order.
  std::move(callback).Run(0, "OK", group_id);
  if (GroupCommonLogicDelegate* delegate = DelegateFor(session, "HandleCreateGroupResponse")) {
    delegate->OnGroupCreated(group_id, long_polling_key, member_key);
  }
  Report(kCreateEvent, 0, "OK", "create group, groupID:" + group_id, info.group_type);
}

// ---- Dismiss ----

void GroupCommonLogic::DeleteGroup(const std::string& group_id, ModuleCallback<> callback) {
  if (group_id.empty()) {
    CommonLogicLogError("DeleteGroup", __LINE__, "invalid params");
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, "invalid params");
  }
  SendLongConnectionRequest(
      Command(group_id, "group_open_svc.destroy_group", "million_group_open_svc.destroy_group"),
      codec_.EncodeDeleteGroupRequest(group_id),
      base::BindOnce(&GroupCommonLogic::HandleDeleteGroupResponse, weak_factory_.GetWeakPtr(), session_, group_id,
                     std::move(callback)));
}

void GroupCommonLogic::HandleDeleteGroupResponse(uint64_t session, std::string group_id, ModuleCallback<> callback,
                                                 int32_t code, const std::string& message, Body body) {
  int32_t answer_code = code;
  std::string answer_message = message;
  // The body is decoded only after the transport succeeded. Otherwise the transport's own code and
  // message stand, and the one failure branch below serves both cases.
  if (code == 0) {
    base::Value result = codec_.DecodeDeleteGroupResponse(body);
    answer_code = GroupResultCode(result);
    answer_message = GroupResultMessage(result);
  }
  if (answer_code != 0) {
    CommonLogicLogCode("HandleDeleteGroupResponse", __LINE__, answer_code, answer_message);
    std::move(callback).Run(answer_code, answer_message);
    return Report(kDismissEvent, answer_code, answer_message, "groupID:" + group_id, "");
  }
  Logger::Log(kLogInfo, kCommonLogicFile, "HandleDeleteGroupResponse", __LINE__,
              FormatString("DeleteGroup Success|group_id:%s", group_id.c_str()));
  std::move(callback).Run(0, "OK");
  if (GroupCommonLogicDelegate* delegate = DelegateFor(session, "HandleDeleteGroupResponse")) {
    delegate->OnGroupDeleted(group_id);
  }
  Report(kDismissEvent, 0, "OK", "delete group, groupID:" + group_id, "");
}

// ---- Join ----

void GroupCommonLogic::JoinGroup(const std::string& group_id, const std::string& apply_message,
                                 ModuleCallback<bool> callback) {
  if (group_id.empty()) {
    CommonLogicLogError("JoinGroup", __LINE__, "invalid params");
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, "invalid params", false);
  }
  // A copy, because the filter may rewrite the text and |apply_message| is const. An empty message
  // or a disabled scene skips the filter.
  std::string text = apply_message;
  if (!text.empty() && SensitiveWordFilter::GetInstance()->IsSceneEnabled(kGroupScene) &&
      FilterGroupText(&text) != 0) {
    return std::move(callback).Run(kBlockedCode, "blocked by sensitive word", false);
  }
  SendLongConnectionRequest(
      Command(group_id, "group_open_svc.apply_join_group", "million_group_open_svc.apply_join_group"),
      codec_.EncodeJoinGroupRequest(group_id, text),
      base::BindOnce(&GroupCommonLogic::HandleJoinGroupResponse, weak_factory_.GetWeakPtr(), session_, group_id,
                     std::move(callback)));
}

void GroupCommonLogic::HandleJoinGroupResponse(uint64_t session, std::string group_id, ModuleCallback<bool> callback,
                                               int32_t code, const std::string& message, Body body) {
  // Filled only when the transport succeeded. Past the failure branch below |code| is known to be
  // 0, so |join| is used there without a null check.
  std::unique_ptr<JoinGroupResult> join;
  int32_t answer_code = code;
  std::string answer_message = message;
  if (code == 0) {
    join = codec_.DecodeJoinGroupResponse(body);
    answer_code = static_cast<int32_t>(join->code);
    answer_message = join->message;
  }
  if (answer_code != 0) {
    CommonLogicLogCode("HandleJoinGroupResponse", __LINE__, answer_code, answer_message);
    std::move(callback).Run(answer_code, answer_message, false);
    return Report(kJoinEvent, answer_code, answer_message, "groupID:" + group_id, "");
  }
  Logger::Log(kLogInfo, kCommonLogicFile, "HandleJoinGroupResponse", __LINE__,
              FormatString("JoinGroup Success|group_id:%s|need admin's approval:%s", group_id.c_str(),
                           join->joined ? "false" : "true"));
  std::move(callback).Run(0, "OK", join->joined);
  // A join that waits for approval ends as a success with |false|: the delegate call and the
  // message event are left out, but the report below is still made.
  if (join->joined) {
    if (GroupCommonLogicDelegate* delegate = DelegateFor(session, "HandleJoinGroupResponse")) {
      delegate->OnGroupJoined(group_id, join->long_polling_key, join->recent_member_key,
                              join->long_polling_start_sequence);
    }
    // The messages the join brought belong to the joining user as well:
    // a later login does not get them.
    if (session == session_) NotifyCenter::GetInstance()->Post(kJoinMessagesEvent, join->encoded_messages);
  }
  // JoinGroupResult has no group type, so the report infers one: a community by its ID, AVChatRoom
  // by the presence of either key, else empty. The ID is tested first, so a community with a
  // polling key is still reported as "Community".
  std::string type;
  if (IsCommunityGroupID(group_id)) {
    type = kCommunityType;
  } else if (!join->long_polling_key.empty() || !join->recent_member_key.empty()) {
    type = "AVChatRoom";
  }
  Report(kJoinEvent, 0, "OK", "join group, groupID:" + group_id, type);
}

// ---- Quit ----

void GroupCommonLogic::QuitGroup(const std::string& group_id, ModuleCallback<> callback) {
  if (group_id.empty()) {
    CommonLogicLogError("QuitGroup", __LINE__, "invalid params");
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, "invalid params");
  }
  SendLongConnectionRequest(
      Command(group_id, "group_open_svc.quit_group", "million_group_open_svc.quit_group"),
      codec_.EncodeQuitGroupRequest(group_id),
      base::BindOnce(&GroupCommonLogic::HandleQuitGroupResponse, weak_factory_.GetWeakPtr(), session_, group_id,
                     std::move(callback)));
}

void GroupCommonLogic::HandleQuitGroupResponse(uint64_t session, std::string group_id, ModuleCallback<> callback,
                                               int32_t code, const std::string& message, Body body) {
  int32_t answer_code = code;
  std::string answer_message = message;
  if (code == 0) {
    base::Value result = codec_.DecodeQuitGroupResponse(body);
    answer_code = GroupResultCode(result);
    answer_message = GroupResultMessage(result);
  }
  // The server's "not a member" counts as left: the group is gone for the user either way.
  if (answer_code != 0 && answer_code != kQuitNotMemberCode) {
    CommonLogicLogCode("HandleQuitGroupResponse", __LINE__, answer_code, answer_message);
    std::move(callback).Run(answer_code, answer_message);
    return Report(kQuitEvent, answer_code, answer_message, "groupID:" + group_id, "");
  }
  // Logs the answered code, so a 10010 stays visible here, while the callback and the report get 0
  // and the delegate is told of the quit as usual.
  Logger::Log(kLogInfo, kCommonLogicFile, "HandleQuitGroupResponse", __LINE__,
              FormatString("QuitGroup Success|group_id:%s|error_code:%u", group_id.c_str(),
                           static_cast<uint32_t>(answer_code)));
  std::move(callback).Run(0, "OK");
  if (GroupCommonLogicDelegate* delegate = DelegateFor(session, "HandleQuitGroupResponse")) {
    delegate->OnGroupQuit(group_id);
  }
  Report(kQuitEvent, 0, "OK", "quit group, groupID:" + group_id, "");
}

// ---- Members ----

void GroupCommonLogic::InviteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                          const std::string& reason, MemberCallback callback) {
  StartMemberOperation(MemberOperation::kInvite, group_id, user_ids, reason, 0, std::move(callback));
}

void GroupCommonLogic::DeleteGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                          const std::string& reason, MemberCallback callback) {
  StartMemberOperation(MemberOperation::kKick, group_id, user_ids, reason, 0, std::move(callback));
}

void GroupCommonLogic::BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                       const std::string& reason, uint32_t duration, MemberCallback callback) {
  StartMemberOperation(MemberOperation::kBan, group_id, user_ids, reason, duration, std::move(callback));
}

// Shared start of invite, kick and mute: check the input, prepare one result entry per given user
// ID, then look up the tiny IDs. OnMemberTinyIDs sends the request that |operation| selects, and
// the answer returns to that operation's own Handle method, since the three do not fill the
// entries in the same way.
void GroupCommonLogic::StartMemberOperation(MemberOperation operation, const std::string& group_id,
                                            const std::vector<std::string>& user_ids, const std::string& reason,
                                            uint32_t duration, MemberCallback callback) {
  if (group_id.empty() || user_ids.empty()) {
    CommonLogicLogError("StartMemberOperation", __LINE__, "invalid params");
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, "invalid params", {});
  }
  // Only invitations are limited here; kick and mute lists of any length go on.
  if (operation == MemberOperation::kInvite) {
    const uint64_t limit = InviteLimit();
    if (user_ids.size() > limit) {
      CommonLogicLogError("InviteGroupMembers", __LINE__,
               FormatString("member list count must be less than or equal to %llu",
                            static_cast<unsigned long long>(limit)));
      return std::move(callback).Run(kCommonLogicInvalidParamsCode, LimitMessage(limit), {});
    }
  }
  MemberResults results;
  // The entries keep the caller's order and repeats, unlike the set used for the lookup: for b, a,
  // b there are three entries but two users to look up.
  for (const std::string& user_id : user_ids) {
    im::GroupMemberOperationResult result;
    result.user_id = user_id;
    result.result = kCommonLogicResultDefault;
    results.push_back(std::move(result));
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&GroupCommonLogic::OnMemberTinyIDs, weak_factory_.GetWeakPtr(), operation, group_id, reason,
                     duration, std::move(results), std::move(callback)));
}

void GroupCommonLogic::OnMemberTinyIDs(MemberOperation operation, std::string group_id, std::string reason,
                                       uint32_t duration, MemberResults results, MemberCallback callback,
                                       const std::map<std::string, uint64_t>& tiny_ids) {
  // The operation is refused only when no user was converted. If some were, the request goes out
  // for those alone.
  if (tiny_ids.empty()) {
    // Invite and kick hand back the untouched list; mute hands back none.
    if (operation == MemberOperation::kBan) results.clear();
    return std::move(callback).Run(kCommonLogicInvalidParamsCode, "invalid member userid", results);
  }
  std::vector<uint64_t> send;
  // Walking the map sends each converted user once, in user ID order: for b, a, b the request
  // holds the tiny IDs of a and b.
  for (const auto& [user_id, tiny_id] : tiny_ids) send.push_back(tiny_id);
  // The invite answer names members by tiny ID, so the entries must have theirs before they are
  // moved into the handler.
  for (im::GroupMemberOperationResult& result : results) {
    auto found = tiny_ids.find(result.user_id);
    if (found != tiny_ids.end()) result.tiny_id = found->second;
  }
  auto weak = weak_factory_.GetWeakPtr();
  // Each case hands |results| and |callback| to its own handler and returns. A new operation needs
  // a case here as well, or its callback would be dropped without being run.
  switch (operation) {
    case MemberOperation::kInvite:
      return SendLongConnectionRequest(
          Command(group_id, "group_open_svc.invite_join_group_member",
                  "million_group_open_svc.invite_join_group_member"),
          codec_.EncodeInviteGroupMemberRequest(group_id, send, reason),
          base::BindOnce(&GroupCommonLogic::HandleInviteMemberResponse, weak, std::move(results),
                         std::move(callback)));
    case MemberOperation::kKick:
      return SendLongConnectionRequest(
          Command(group_id, "group_open_svc.delete_group_member", "million_group_open_svc.delete_group_member"),
          codec_.EncodeKickGroupMemberRequest(group_id, send, reason),
          base::BindOnce(&GroupCommonLogic::HandleDeleteMemberResponse, weak, std::move(results),
                         std::move(callback)));
    case MemberOperation::kBan:
      return SendLongConnectionRequest(
          Command(group_id, "group_open_svc.ban_group_member", "million_group_open_svc.ban_group_member"),
          codec_.EncodeBanGroupMemberRequest(group_id, send, duration, reason),
          base::BindOnce(&GroupCommonLogic::HandleBanMemberResponse, weak, std::move(results), std::move(callback)));
  }
}

// The one member answer with outcomes per user. Like the two handlers below it takes no session,
// because it touches the caller's callback and no group state.
void GroupCommonLogic::HandleInviteMemberResponse(MemberResults results, MemberCallback callback, int32_t code,
                                                  const std::string& message, Body body) {
  std::string group_id;
  MemberResults answered;
  if (code == 0) {
    base::Value result = codec_.DecodeInviteGroupMemberResponse(body, &group_id, &answered);
    code = GroupResultCode(result);
    if (code != 0) {
      const std::string result_message = GroupResultMessage(result);
      CommonLogicLogCode("HandleInviteMemberResponse", __LINE__, code, result_message);
      return std::move(callback).Run(code, result_message, {});
    }
  } else {
    CommonLogicLogCode("HandleInviteMemberResponse", __LINE__, code, message);
    return std::move(callback).Run(code, message, {});
  }
  // Copies each answered result onto its entry; entries the answer does not name keep 1. With
  // entries for tiny IDs 5 and 8 and an answer giving 8 the result 3, the list becomes 1 and 3.
  for (const im::GroupMemberOperationResult& item : answered) {
    for (im::GroupMemberOperationResult& entry : results) {
      if (entry.tiny_id == item.tiny_id) {
        entry.result = item.result;
        break;
      }
    }
  }
  std::move(callback).Run(0, "OK", results);
}

void GroupCommonLogic::HandleDeleteMemberResponse(MemberResults results, MemberCallback callback, int32_t code,
                                                  const std::string& message, Body body) {
  std::string answer_message = message;
  if (code == 0) {
    base::Value result = codec_.DecodeKickGroupMemberResponse(body);
    code = GroupResultCode(result);
    answer_message = GroupResultMessage(result);
  }
  if (code != 0) {
    CommonLogicLogCode("HandleDeleteMemberResponse", __LINE__, code, answer_message);
    return std::move(callback).Run(code, answer_message, {});
  }
  // The decoder yields one outcome for the whole request and no member list, so success is written
  // to the entries as a block.
  for (im::GroupMemberOperationResult& entry : results) entry.result = kResultRemoved;
  std::move(callback).Run(0, "OK", results);
}

void GroupCommonLogic::HandleBanMemberResponse(MemberResults results, MemberCallback callback, int32_t code,
                                               const std::string& message, Body body) {
  std::string answer_message = message;
  if (code == 0) {
    base::Value result = codec_.DecodeBanGroupMemberResponse(body);
    code = GroupResultCode(result);
    answer_message = GroupResultMessage(result);
  }
  if (code != 0) {
    CommonLogicLogCode("HandleBanMemberResponse", __LINE__, code, answer_message);
    // Unlike invite and kick, which return an empty list on a failed answer, a failed mute hands
    // the entries back, still with result 1.
    return std::move(callback).Run(code, answer_message, results);
  }
  for (im::GroupMemberOperationResult& entry : results) entry.result = kResultRemoved;
  std::move(callback).Run(0, "OK", results);
}
