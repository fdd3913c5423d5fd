/*
 * Lists group applications, marks them read and sends the user's decision on one of them. Listing
 * and marking read each ask two services, kinds 0 and 1, side by side; every kind collects its
 * result in its own block, and the caller is answered once, when both blocks are done. A listing
 * goes through paging, conversion of tiny IDs to user IDs and a lookup of names and faces before
 * its block is done. One listing and one marking can run at a time, guarded by a flag each,
 * whereas decisions keep their state in the bound callbacks and may overlap.
 */
#include "core/group/application/group_application_logic.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/group/codec/group_response_head.h"
#include "platform/base/bind.h"

namespace {

constexpr char kApplicationLogicFile[] = "group_application_logic";
constexpr char kRunningMessage[] = "last request is running";
// These are the decoded application types, one above the wire values: a join request is 0 on the
// wire and 1 here.
constexpr int32_t kJoinRequest = 1;
constexpr int32_t kInviteToInvitee = 2;
constexpr int32_t kInviteToAdministrator = 3;

// The line is a parameter so that the log shows the place of the caller's __LINE__, not this
// helper.
void LogError(const char* function, int line, const std::string& text) {
  Logger::Log(kLogError, kApplicationLogicFile, function, line, text);
}

void LogCode(const char* function, int line, int32_t code, const std::string& message) {
  LogError(function, line, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

}  // namespace

GroupApplicationLogic::GroupApplicationLogic() = default;
GroupApplicationLogic::~GroupApplicationLogic() = default;

// Merges the codes of the two kinds. A failure of the first always wins; the second counts unless
// it is kCommunityUnavailableCode, which means success here. So (0, 7) gives 7, (5, 7) gives 5 and
// (0, kCommunityUnavailableCode) gives 0, while that same code from the first kind is still
// reported.
int32_t GroupApplicationLogic::Outcome(int32_t first, int32_t second) {
  if (first != 0) return first;
  return second == kCommunityUnavailableCode ? 0 : second;
}

// ---- Listing ----

void GroupApplicationLogic::GetGroupApplicationList(ListCallback callback) {
  // A second call is refused at once through its own callback; the blocks and the callback of the
  // running listing stay untouched.
  if (list_running_) {
    LogError("GetGroupApplicationList", __LINE__, kRunningMessage);
    if (callback) std::move(callback).Run(kRunningCode, kRunningMessage, 0, 0, {});
    return;
  }
  Logger::Log(kLogInfo, kApplicationLogicFile, "GetGroupApplicationList", __LINE__, "get group application list");
  list_running_ = true;
  // Blocks, flag and callback are all set before the first request goes out, so an answer to kind
  // 0 finds kind 1 not done and cannot finish the listing early.
  for (ListBlock& block : list_blocks_) block = ListBlock();
  list_callback_ = std::move(callback);
  for (int kind = 0; kind < kKinds; ++kind) SendListPage(kind, 0);
}

void GroupApplicationLogic::SendListPage(int kind, uint64_t start_sequence) {
  // Counted before sending, so the answer to the nth page sees pages equal to n, and the
  // comparison with kMaxPages limits the number of requests sent per kind.
  ++list_blocks_[kind].pages;
  SendLongConnectionRequest((std::string(Prefix(kind)) + "get_pendency").c_str(),
                            codec_.EncodeGetApplicationListRequest(GetSelfTinyID(), start_sequence),
                            base::BindOnce(&GroupApplicationLogic::HandleGroupApplicationListResponse,
                                           weak_factory_.GetWeakPtr(), kind));
}

// Handles one page of one kind: it either asks for the next page or, after the last one, starts
// the ID conversion. An error on any page ends the kind with that error, even when earlier pages
// were gathered.
void GroupApplicationLogic::HandleGroupApplicationListResponse(int kind, int32_t code, const std::string& message,
                                                               Body body) {
  if (code != 0) {
    LogCode("HandleGroupApplicationListResponse", __LINE__, code, message);
    return NotifyGetApplicationListResult(kind, code, message);
  }
  ListBlock& block = list_blocks_[kind];
  bool finished = false;
  uint64_t next_sequence = 0;
  // The outputs go straight into the block: applications pile up over the pages, while
  // server_value and unread_count hold the numbers of the latest page decoded.
  const base::Value result = codec_.DecodeGetApplicationListResponse(
      body, &finished, &next_sequence, &block.server_value, &block.unread_count, &block.applications);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) return NotifyGetApplicationListResult(kind, result_code, GroupResultMessage(result));
  if (!finished) {
    // The server drives the paging: a listing that never ends is cut off
    // and answered with what it gathered.
    if (block.pages < kMaxPages) return SendListPage(kind, next_sequence);
    LogError("HandleGroupApplicationListResponse", __LINE__,
             FormatString("too many pages|kind:%d|pages:%d", kind, block.pages));
  }
  // An empty list is a success and must end here; further on, GetUsersInfo would find no user ID
  // and report an error.
  if (block.applications.empty()) return NotifyGetApplicationListResult(kind, 0, "OK");
  // The set asks for each ID once however many applications share it, and 0 is left out because it
  // stands for an absent user.
  std::set<uint64_t> tiny_ids;
  for (const im::GroupApplication& application : block.applications) {
    if (application.from_tiny_id != 0) tiny_ids.insert(application.from_tiny_id);
    if (application.to_tiny_id != 0) tiny_ids.insert(application.to_tiny_id);
  }
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(&GroupApplicationLogic::HandleTinyIDConvertResponse, weak_factory_.GetWeakPtr(), kind), false);
}

// Fills in the user IDs that were found. An ID without a match leaves its field as it was, and the
// listing goes on with the others.
void GroupApplicationLogic::HandleTinyIDConvertResponse(int kind, const std::map<uint64_t, std::string>& user_ids) {
  for (im::GroupApplication& application : list_blocks_[kind].applications) {
    auto from = user_ids.find(application.from_tiny_id);
    if (from != user_ids.end()) application.from_user_id = from->second;
    auto to = user_ids.find(application.to_tiny_id);
    if (to != user_ids.end()) application.to_user_id = to->second;
  }
  GetUsersInfo(kind);
}

void GroupApplicationLogic::GetUsersInfo(int kind) {
  if (provider_ == nullptr) {
    LogError("GetUsersInfo", __LINE__, "invalid delegate");
    return NotifyGetApplicationListResult(kind, kInternalCode, "invalid delegate");
  }
  std::vector<std::string> user_ids;
  for (const im::GroupApplication& application : list_blocks_[kind].applications) {
    if (!application.from_user_id.empty()) user_ids.push_back(application.from_user_id);
    if (!application.to_user_id.empty()) user_ids.push_back(application.to_user_id);
  }
  // Reached with applications present but not one user ID known, for example when the conversion
  // returned an empty map. This fails the kind, and through Outcome the whole listing, whereas a
  // single known ID is enough to go on.
  if (user_ids.empty()) {
    LogError("GetUsersInfo", __LINE__, "all user id is invalid");
    return NotifyGetApplicationListResult(kind, kInternalCode, "all user id is invalid");
  }
  provider_->GetUsersBriefInfo(
      user_ids, false,
      base::BindOnce(&GroupApplicationLogic::HandleGetUsersInfoResponse, weak_factory_.GetWeakPtr(), kind));
}

void GroupApplicationLogic::HandleGetUsersInfoResponse(int kind, int32_t code, const std::string& message,
                                                       const BriefUserInfoMap& infos) {
  if (code != 0) {
    LogCode("HandleGetUsersInfoResponse", __LINE__, code, message);
    // The provider's own code goes to the log only; the listing carries kInternalCode, so callers
    // cannot tell provider errors apart.
    return NotifyGetApplicationListResult(kind, kInternalCode, "get user info failed");
  }
  for (im::GroupApplication& application : list_blocks_[kind].applications) {
    // An empty user ID is never looked up; using end() for it sends it down the same path as a
    // user missing from the answer, whose name and face stay unchanged.
    auto from = application.from_user_id.empty() ? infos.end() : infos.find(application.from_user_id);
    if (from != infos.end()) {
      application.from_user_nick_name = from->second.nick_name;
      application.from_user_face_url = from->second.face_url;
    }
    auto to = application.to_user_id.empty() ? infos.end() : infos.find(application.to_user_id);
    if (to != infos.end()) {
      application.to_user_nick_name = to->second.nick_name;
      application.to_user_face_url = to->second.face_url;
    }
  }
  NotifyGetApplicationListResult(kind, 0, "OK");
}

// Ends one kind and, when it is the second to end, the whole listing. Every path of a kind has to
// come here exactly once, otherwise list_running_ stays set and later listings are refused.
void GroupApplicationLogic::NotifyGetApplicationListResult(int kind, int32_t code, const std::string& message) {
  ListBlock& block = list_blocks_[kind];
  block.done = true;
  block.code = code;
  block.message = message;
  // Kinds 0 and 1 are named directly here and in the Outcome call, although the loops run to
  // kKinds; a further kind would need both places changed.
  if (!list_blocks_[0].done || !list_blocks_[1].done) return;
  const int32_t outcome = Outcome(list_blocks_[0].code, list_blocks_[1].code);
  Applications applications;
  uint64_t unread_count = 0;
  uint64_t server_value = 0;
  // Applications are joined only on success; a failure of one kind that Outcome keeps drops what
  // the other gathered. Unread counts add up, while the server value is the larger one: 3 and 4
  // unread with values 100 and 250 give 7 and 250.
  if (outcome == 0) {
    for (ListBlock& each : list_blocks_) {
      std::move(each.applications.begin(), each.applications.end(), std::back_inserter(applications));
      unread_count += each.unread_count;
      server_value = std::max(server_value, each.server_value);
    }
    Logger::Log(kLogInfo, kApplicationLogicFile, "NotifyGetApplicationListResult", __LINE__,
                FormatString("application count:%zu|unread_count:%llu", applications.size(),
                             static_cast<unsigned long long>(unread_count)));
  }
  // The state is free again before the caller hears, so it may list again
  // from its callback.
  ListCallback callback = std::move(list_callback_);
  // Clearing the blocks comes after their applications were moved into the local vector, which is
  // what the callback receives.
  for (ListBlock& each : list_blocks_) each = ListBlock();
  list_running_ = false;
  if (!callback) return;
  if (outcome != 0) return std::move(callback).Run(outcome, "fail", 0, 0, {});
  std::move(callback).Run(0, "OK", server_value, unread_count, applications);
}

// ---- Marking read ----

void GroupApplicationLogic::SetGroupApplicationListRead(uint64_t timestamp, ModuleCallback<> callback) {
  if (read_running_) {
    LogError("SetGroupApplicationListRead", __LINE__, kRunningMessage);
    if (callback) std::move(callback).Run(kRunningCode, kRunningMessage);
    return;
  }
  read_running_ = true;
  for (ReadBlock& block : read_blocks_) block = ReadBlock();
  read_callback_ = std::move(callback);
  // A time of 0 means now, rounded up to the next whole second: 1500 ms gives 2500 / 1000 = 2, and
  // exactly 5000 ms gives 6. The result therefore lies after the current moment, which plain
  // division would not ensure.
  if (timestamp == 0) timestamp = (GetServerTimeMs() + 1000) / 1000;
  Logger::Log(kLogInfo, kApplicationLogicFile, "SetGroupApplicationListRead", __LINE__,
              FormatString("timestamp:%llu", static_cast<unsigned long long>(timestamp)));
  for (int kind = 0; kind < kKinds; ++kind) {
    SendLongConnectionRequest((std::string(Prefix(kind)) + "report_pendency").c_str(),
                              codec_.EncodeSetApplicationListReadRequest(GetSelfTinyID(), timestamp),
                              base::BindOnce(&GroupApplicationLogic::HandleSetGroupApplicationListReadResponse,
                                             weak_factory_.GetWeakPtr(), kind));
  }
}

void GroupApplicationLogic::HandleSetGroupApplicationListReadResponse(int kind, int32_t code,
                                                                      const std::string& message, Body body) {
  if (code != 0) {
    LogCode("HandleSetGroupApplicationListReadResponse", __LINE__, code, message);
    return RecordRead(kind, code, message);
  }
  int32_t result_code = 0;
  std::string result_message;
  codec_.DecodeSetApplicationListReadResponse(body, &result_code, &result_message);
  RecordRead(kind, result_code, result_code == 0 ? "OK" : result_message);
}

// Counterpart of NotifyGetApplicationListResult for marking read: the first kind to answer is just
// stored, the second triggers the reply. The callback is taken out and the flag cleared before it
// runs, so it may start another marking.
void GroupApplicationLogic::RecordRead(int kind, int32_t code, const std::string& message) {
  read_blocks_[kind].done = true;
  read_blocks_[kind].code = code;
  read_blocks_[kind].message = message;
  if (!read_blocks_[0].done || !read_blocks_[1].done) return;
  const int32_t outcome = Outcome(read_blocks_[0].code, read_blocks_[1].code);
  ModuleCallback<> callback = std::move(read_callback_);
  for (ReadBlock& each : read_blocks_) each = ReadBlock();
  read_running_ = false;
  if (callback) std::move(callback).Run(outcome, outcome == 0 ? "OK" : "fail");
}

// ---- Accepting and refusing ----

void GroupApplicationLogic::ResponseGroupApplication(const im::GroupApplication& application,
                                                     ModuleCallback<> callback) {
  std::set<std::string> user_ids;
  if (!application.from_user_id.empty()) user_ids.insert(application.from_user_id);
  if (!application.to_user_id.empty()) user_ids.insert(application.to_user_id);
  if (user_ids.empty()) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid params");
    return;
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::move(user_ids),
      base::BindOnce(&GroupApplicationLogic::SendGroupApplicationHandledRequest, weak_factory_.GetWeakPtr(),
                     application, std::move(callback)),
      false);
}

void GroupApplicationLogic::SendGroupApplicationHandledRequest(im::GroupApplication application,
                                                               ModuleCallback<> callback,
                                                               const std::map<std::string, uint64_t>& tiny_ids) {
  // Works on its own copy of the application. A user ID that was not converted keeps the tiny ID
  // the caller had supplied.
  auto from = tiny_ids.find(application.from_user_id);
  if (from != tiny_ids.end()) application.from_tiny_id = from->second;
  auto to = tiny_ids.find(application.to_user_id);
  if (to != tiny_ids.end()) application.to_tiny_id = to->second;
  const char* name = nullptr;
  GroupApplicationCodec::Body body;
  // The type picks both the command name and the matching body form; they must stay paired, since
  // the default branch returns and name is never null below.
  switch (application.application_type) {
    case kJoinRequest:
      name = "handle_apply_join_group_request";
      body = codec_.EncodeHandleGroupApplyRequest(application);
      break;
    case kInviteToInvitee:
      name = "handle_invite_join_group_request";
      body = codec_.EncodeHandleGroupInviteByInviteeRequest(application);
      break;
    case kInviteToAdministrator:
      name = "handle_invite_join_permission_group";
      body = codec_.EncodeHandleGroupInviteByAdminRequest(application);
      break;
    default:
      LogError("SendGroupApplicationHandledRequest", __LINE__,
               FormatString("invalid application type:%d", application.application_type));
      // Nothing is sent, and the caller still hears why.
      if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid application type");
      return;
  }
  if (body == nullptr || body->size() == 0) {
    if (callback) std::move(callback).Run(kInternalCode, "internal error");
    return;
  }
  // The group ID alone selects the service: a join request for a community becomes
  // "million_group_open_svc.handle_apply_join_group_request", for other groups the same name
  // follows "group_open_svc.".
  const std::string command =
      std::string(IsCommunityGroupID(application.group_id) ? "million_group_open_svc." : "group_open_svc.") + name;
  // The type is bound along with the callback because the answer does not come with the
  // application, and the handler needs it to choose the decoder.
  SendLongConnectionRequest(command.c_str(), std::move(body),
                            base::BindOnce(&GroupApplicationLogic::HandleGroupApplicationHandledResponse,
                                           weak_factory_.GetWeakPtr(), application.application_type,
                                           std::move(callback)));
}

void GroupApplicationLogic::HandleGroupApplicationHandledResponse(int32_t type, ModuleCallback<> callback,
                                                                  int32_t code, const std::string& message,
                                                                  Body body) {
  if (code != 0) {
    LogCode("HandleGroupApplicationHandledResponse", __LINE__, code, message);
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  int32_t result_code = 0;
  std::string result_message;
  // The last branch stands for kInviteToAdministrator alone, as the sender returns on any other
  // type before a request is made.
  if (type == kJoinRequest) {
    codec_.DecodeHandleGroupApplyResponse(body, &result_code, &result_message);
  } else if (type == kInviteToInvitee) {
    codec_.DecodeHandleGroupInviteByInviteeResponse(body, &result_code, &result_message);
  } else {
    codec_.DecodeHandleGroupInviteByAdminResponse(body, &result_code, &result_message);
  }
  // From here an absent callback just ends the work; otherwise the server's code and text reach
  // the caller unchanged, unlike the fixed "fail" of listing and marking read.
  if (!callback) return;
  if (result_code != 0) return std::move(callback).Run(result_code, result_message);
  std::move(callback).Run(0, "OK");
}
