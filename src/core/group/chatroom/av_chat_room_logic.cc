/*
 * Keeps the rooms the login user has joined in rooms_ and answers questions about their members,
 * from that state while it is fresh and otherwise by a request to the server. A request runs as a
 * chain of callbacks: check, convert user IDs if needed, encode, send, decode, convert tiny IDs
 * back, answer. Steps carry the group ID instead of a room pointer, because a room can be deleted
 * while an answer is on its way. Except for banning, an operation needs the room to have been
 * added first. Intervals and the list limit live in settings shared by all instances.
 */
#include "core/group/chatroom/av_chat_room_logic.h"

#include <algorithm>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/group/chatroom/av_chat_room_delegate.h"
#include "core/group/codec/group_response_head.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kAvChatRoomLogicFile[] = "avchatroom_logic";
constexpr int32_t kInvalidParamsCode = 6017;
// Used in the recent-member chain when the room existed at the start but is gone when an answer
// arrives. A room that is missing at the start gives kInvalidParamsCode instead.
constexpr int32_t kForgottenRoomCode = 10015;
constexpr int32_t kInvalidMemberCode = 10012;
constexpr int32_t kConvertFailedCode = 6011;
// These four filters are interpreted here for the recent-member list only. GetGroupMemberList
// hands its filter to the codec, which sends values from 401 on and drops lower ones.
constexpr uint32_t kFilterAll = 1;
constexpr uint32_t kFilterOwner = 2;
constexpr uint32_t kFilterAdmin = 3;
constexpr uint32_t kFilterCommon = 4;
// The per-member results of a ban: the default stays on a user whose ID could not be converted,
// the other marks one whose tiny ID went into the request. The server's answer is read for one
// overall code and does not change them.
constexpr uint32_t kResultDefault = 1;
constexpr uint32_t kResultSent = 2;

constexpr char kRecentMemberCommand[] = "group_open_svc_extension.get_avchatroom_recent_join_member";
constexpr char kOnlineCountCommand[] = "group_open_svc.get_online_member_num";
constexpr char kMemberListCommand[] = "group_open_avchatroom_svc.get_members";
constexpr char kBanCommand[] = "group_open_svc.ban_group_member";
constexpr char kMarkCommand[] = "group_open_avchatroom_svc.modify_user_info";

void AvChatRoomLogicLogError(const char* function, const std::string& text) { Logger::Log(kLogError, kAvChatRoomLogicFile, function, 0, text); }
void LogInfo(const char* function, const std::string& text) { Logger::Log(kLogInfo, kAvChatRoomLogicFile, function, 0, text); }

void LogCode(const char* function, int32_t code, const std::string& message) {
  AvChatRoomLogicLogError(function, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

}  // namespace

// One copy for the whole process, created on first use. An interval learned from one room's answer
// thus applies to the other rooms, and it outlives a logout, which clears only rooms_.
AVChatRoomLogic::Settings& AVChatRoomLogic::settings() {
  static Settings settings;
  return settings;
}

AVChatRoomLogic::AVChatRoomLogic() = default;

AVChatRoomLogic::~AVChatRoomLogic() {
  // The registration is keyed by this object, so it is taken back only if OnLogin made it.
  if (listening_) NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
}

// The configuration is read at each login, but the listener is registered once: listening_ stays
// true over a logout, so a second login does not register again.
void AVChatRoomLogic::OnLogin() {
  LoadConfig();
  if (listening_) return;
  listening_ = true;
  NotifyCenter::GetInstance()->Register(kConfigChangedEvent, this,
                                        base::BindRepeating(&AVChatRoomLogic::LoadConfig, weak_factory_.GetWeakPtr()));
}

// Requests under way are not cancelled. Their handlers look the room up again and either report it
// as gone or skip storing the answer.
void AVChatRoomLogic::OnLogout() { rooms_.clear(); }

void AVChatRoomLogic::LoadConfig() {
  SystemConfig* config = SystemConfig::GetInstance();
  // The units differ: this interval is compared with server milliseconds, the cache time below
  // with server seconds. Zero is taken as not configured and keeps the value in use, so a key that
  // disappears later does not bring the default back.
  const uint64_t update_interval = config->GetServerConfigUInt64("avchatroom_recent_member_update_interval");
  if (update_interval != 0) settings().recent_member_update_interval = static_cast<uint32_t>(update_interval);
  const uint64_t cache_time = config->GetServerConfigUInt64("group_online_member_count_cache_time");
  if (cache_time != 0) settings().online_member_count_cache_time = static_cast<uint32_t>(cache_time);
}

// The pointer leads into rooms_ and is valid only while the room stays there. Use it within the
// current step and do not bind it into a callback.
const AVChatRoomInfo* AVChatRoomLogic::FindRoom(const std::string& group_id) const {
  auto found = rooms_.find(group_id);
  return found == rooms_.end() ? nullptr : &found->second;
}

// ---- Rooms ----

void AVChatRoomLogic::AddAVChatRoomInfo(const std::string& group_id, const std::string& long_polling_key,
                                        const std::string& recent_member_key) {
  // The long polling key is not checked, so a room can be added with an empty one.
  if (group_id.empty() || recent_member_key.empty()) return AvChatRoomLogicLogError("AddAVChatRoomInfo", "invalid params");
  auto found = rooms_.find(group_id);
  if (found != rooms_.end()) {
    // Adding a known room again replaces only this key. The members, owner and times gathered so
    // far remain, and the owner is not asked for a second time.
    found->second.recent_member_key = recent_member_key;
    return;
  }
  // The room must be stored before the owner is requested, because the answer finds it through
  // rooms_, even if the delegate answers at once.
  AVChatRoomInfo& room = rooms_[group_id];
  room.group_id = group_id;
  room.long_polling_key = long_polling_key;
  room.recent_member_key = recent_member_key;
  // Without a delegate the room is still usable, but its owner record stays empty.
  if (delegate_ == nullptr) return;
  delegate_->GetGroupOwnerMemberInfo(
      group_id, base::BindOnce(&AVChatRoomLogic::InternalGetGroupOwnerMemberInfo, weak_factory_.GetWeakPtr()));
}

// The room is found by the group ID inside the record, which the delegate sets on success. A
// failure that leaves it empty matches no room, since AddAVChatRoomInfo refuses an empty ID, and
// the stored owner stays as it was.
void AVChatRoomLogic::InternalGetGroupOwnerMemberInfo(int32_t code, const std::string& message,
                                                      const im::GroupMemberInfo& owner) {
  if (code != 0) LogCode("InternalGetGroupOwnerMemberInfo", code, message);
  auto found = rooms_.find(owner.group_id);
  if (found != rooms_.end()) found->second.owner_info = owner;
}

// Erasing an unknown room does nothing. Pointers and references to the room end here, which is why
// later callback steps search by group ID.
void AVChatRoomLogic::DeleteAVChatRoomInfo(const std::string& group_id) {
  if (group_id.empty()) return AvChatRoomLogicLogError("DeleteAVChatRoomInfo", "invalid params");
  rooms_.erase(group_id);
}

// ---- Join and leave notices ----

void AVChatRoomLogic::AddRecentMember(const std::string& group_id, const std::vector<im::GroupMemberInfo>& members) {
  auto found = rooms_.find(group_id);
  if (found == rooms_.end()) {
    return AvChatRoomLogicLogError("AddRecentMember", FormatString("avchatroom not exist, group_id:%s", group_id.c_str()));
  }
  AVChatRoomInfo& room = found->second;
  const uint64_t now = GetServerTimeMs();
  // Notices inside the interval are dropped, not queued. With an interval of 2000 and an update at
  // 10000, a notice at 11999 is ignored and one at 12000 is applied. DeleteRecentMember uses the
  // same stamp, so joins and leaves share this limit.
  if (now < room.recent_member_update_time + settings().recent_member_update_interval) return;
  room.recent_member_update_time = now;
  for (const im::GroupMemberInfo& member : members) {
    // A member already listed keeps both its place and its old record; the notice does not refresh
    // it.
    const bool listed = std::any_of(room.recent_members.begin(), room.recent_members.end(),
                                    [&](const im::GroupMemberInfo& m) { return m.user_id == member.user_id; });
    // Each new member goes to the front, so the last one in the notice ends up first: a notice of
    // A, B on the list C gives B, A, C.
    if (!listed) room.recent_members.insert(room.recent_members.begin(), member);
  }
  // As newcomers enter at the front, cutting the tail removes those who joined longest ago.
  if (room.recent_members.size() > settings().recent_member_count_max) {
    room.recent_members.resize(settings().recent_member_count_max);
  }
}

// Follows the same steps as AddRecentMember, including the time limit, and sets the stamp even if
// no member matches. Users who are not listed are ignored.
void AVChatRoomLogic::DeleteRecentMember(const std::string& group_id,
                                         const std::vector<im::GroupMemberInfo>& members) {
  auto found = rooms_.find(group_id);
  if (found == rooms_.end()) {
    return AvChatRoomLogicLogError("DeleteRecentMember", FormatString("avchatroom not exist, group_id:%s", group_id.c_str()));
  }
  AVChatRoomInfo& room = found->second;
  const uint64_t now = GetServerTimeMs();
  if (now < room.recent_member_update_time + settings().recent_member_update_interval) return;
  room.recent_member_update_time = now;
  for (const im::GroupMemberInfo& member : members) {
    auto listed = std::find_if(room.recent_members.begin(), room.recent_members.end(),
                               [&](const im::GroupMemberInfo& m) { return m.user_id == member.user_id; });
    if (listed != room.recent_members.end()) room.recent_members.erase(listed);
  }
}

// ---- Recent members ----

std::vector<im::GroupMemberInfo> AVChatRoomLogic::AnswerFromList(const AVChatRoomInfo& room, uint32_t filter) const {
  std::vector<im::GroupMemberInfo> result;
  // With owner O and recent members A, O, B, filter 1 gives O, A, B, filter 2 gives O and filter 4
  // gives A, B. The owner is skipped in the loop so that filter 1 does not list it twice. Other
  // values give an empty list.
  if (filter == kFilterAll || filter == kFilterOwner) result.push_back(room.owner_info);
  if (filter == kFilterAll || filter == kFilterCommon) {
    for (const im::GroupMemberInfo& member : room.recent_members) {
      if (member.user_id != room.owner_info.user_id) result.push_back(member);
    }
  }
  return result;
}

void AVChatRoomLogic::GetRecentMemberList(const std::string& group_id, uint32_t filter,
                                          MemberListCallback callback) {
  if (group_id.empty()) {
    AvChatRoomLogicLogError("GetRecentMemberList", "invalid params");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params", 0, {});
  }
  auto found = rooms_.find(group_id);
  if (found == rooms_.end()) {
    AvChatRoomLogicLogError("GetRecentMemberList", FormatString("can not find avchatroom, group_id:%s", group_id.c_str()));
    return std::move(callback).Run(kInvalidParamsCode, "can not find avchatroom", 0, {});
  }
  // The room state holds one owner and a list without roles, so administrators cannot be picked
  // from it. Refusing here, before the stamp and the list are touched, leaves the stored state
  // unchanged.
  if (filter == kFilterAdmin) {
    return std::move(callback).Run(kInvalidParamsCode, "AVChatRoom not support admin role", 0, {});
  }
  AVChatRoomInfo& room = found->second;
  const uint64_t now = GetServerTimeSeconds();
  // With an interval of 10 and a request at 100, calls up to 109 are answered from the list and a
  // call at 110 asks the server again.
  if (now < room.recent_member_request_time + settings().recent_member_request_interval) {
    return std::move(callback).Run(0, "OK", 0, AnswerFromList(room, filter));
  }
  // The stamp is taken when the request goes out, not when it is answered. Calls made in the
  // meantime therefore send no second request and get the list as it stands.
  room.recent_member_request_time = now;
  // The handler appends pages, so the old list has to go first or its members would appear twice.
  room.recent_members.clear();
  // Starts the chain at position 0; the 1 is the number of the page being asked for.
  SendRecentMemberRequest(group_id, room.recent_member_key, 0, 1, filter, std::move(callback));
}

// Asks for one page. The key, page number and filter travel with the callback, so the chain goes
// on with the key it started with even if AddAVChatRoomInfo stores a new one meanwhile.
void AVChatRoomLogic::SendRecentMemberRequest(const std::string& group_id, const std::string& key,
                                              uint32_t page_start, uint32_t pages, uint32_t filter,
                                              MemberListCallback callback) {
  auto body = codec_.EncodeGetRecentMemberRequest(SystemConfig::GetInstance()->GetSDKAppID(), group_id, key,
                                                  page_start);
  SendLongConnectionRequest(kRecentMemberCommand, std::move(body),
                            base::BindOnce(&AVChatRoomLogic::HandleRecentMemberListResponse,
                                           weak_factory_.GetWeakPtr(), group_id, key, pages, filter,
                                           std::move(callback)));
}

// Handles one page: adds it to the room, then either asks for the next page or, after the last,
// converts the tiny IDs of the whole list. The callback moves along the chain and is run once at
// its end, whether by an error or by the result.
void AVChatRoomLogic::HandleRecentMemberListResponse(std::string group_id, std::string key, uint32_t pages,
                                                     uint32_t filter, MemberListCallback callback, int32_t code,
                                                     const std::string& message, Body body) {
  // A failed request is reported with its own code, and its body is not decoded.
  if (code != 0) {
    LogCode("HandleRecentMemberListResponse", code, message);
    return std::move(callback).Run(code, message, 0, {});
  }
  bool last_page = false;
  uint32_t next_start = 0;
  uint32_t interval = 0;
  std::vector<im::GroupMemberInfo> page;
  base::Value result = codec_.DecodeGetRecentMemberResponse(body, &last_page, &next_start, &interval, &page);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    LogCode("HandleRecentMemberListResponse", result_code, result_message);
    return std::move(callback).Run(result_code, result_message, 0, {});
  }
  // Zero means the server gave no interval, so the one in use stays.
  if (interval != 0) settings().recent_member_request_interval = interval;
  // The limit only grows: from 20, pages of 30 and 15 members make it 30 and leave it there. It
  // follows the largest single page, not the whole list, so a list of several pages can exceed it
  // until the next join notice trims it.
  settings().recent_member_count_max = std::max(settings().recent_member_count_max, page.size());
  auto found = rooms_.find(group_id);
  if (found == rooms_.end()) {
    AvChatRoomLogicLogError("HandleRecentMemberListResponse",
             FormatString("can not find avchatroom, group_id:%s", group_id.c_str()));
    return std::move(callback).Run(kForgottenRoomCode, "can not find avchatroom", 0, {});
  }
  AVChatRoomInfo& room = found->second;
  for (im::GroupMemberInfo& member : page) {
    // The answer names no group, so it is filled in here before the record joins the list.
    member.group_id = group_id;
    room.recent_members.push_back(std::move(member));
  }
  // The page count bounds the chain when the server never reports a last page. Page number
  // kMaxRecentMemberPages is still stored, but no further one is requested.
  if (!last_page && pages < kMaxRecentMemberPages) {
    return SendRecentMemberRequest(group_id, key, next_start, pages + 1, filter, std::move(callback));
  }
  // Reaching the bound is logged but is not an error for the caller, who gets the members
  // collected so far.
  if (!last_page) {
    AvChatRoomLogicLogError("HandleRecentMemberListResponse",
             FormatString("too many pages, group_id:%s|pages:%u", group_id.c_str(), pages));
  }
  // The IDs come from the whole list rather than the last page, since earlier pages have not been
  // converted yet. The set asks for a repeated ID only once.
  std::set<uint64_t> tiny_ids;
  for (const im::GroupMemberInfo& member : room.recent_members) tiny_ids.insert(member.tiny_id);
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&AVChatRoomLogic::HandleIDConvertResponse, weak_factory_.GetWeakPtr(),
                                          std::move(group_id), filter, std::move(callback)));
}

// Conversion answers through a callback, so the room may have gone since the last page and is
// searched for once more.
void AVChatRoomLogic::HandleIDConvertResponse(std::string group_id, uint32_t filter, MemberListCallback callback,
                                              const std::map<uint64_t, std::string>& user_ids) {
  auto found = rooms_.find(group_id);
  if (found == rooms_.end()) {
    AvChatRoomLogicLogError("HandleIDConvertResponse", FormatString("can not find avchatroom, group_id:%s", group_id.c_str()));
    return std::move(callback).Run(kForgottenRoomCode, "can not find avchatroom", 0, {});
  }
  for (im::GroupMemberInfo& member : found->second.recent_members) {
    auto converted = user_ids.find(member.tiny_id);
    // A member without a converted ID is kept in the list with the user ID it had.
    if (converted != user_ids.end()) member.user_id = converted->second;
  }
  // The answer has to be built after the loop above, because AnswerFromList recognizes the owner
  // by user ID.
  std::move(callback).Run(0, "OK", 0, AnswerFromList(found->second, filter));
}

// Answers from the stored state alone and sends no request. Results follow the order of user_ids;
// a user who is neither owner nor listed is left out without an error, so the result can be
// shorter than the question.
void AVChatRoomLogic::GetRecentMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                           MembersCallback callback) {
  if (group_id.empty() || user_ids.empty()) {
    AvChatRoomLogicLogError("GetRecentMembersInfo", "invalid params");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params", {});
  }
  auto found = rooms_.find(group_id);
  if (found == rooms_.end()) {
    AvChatRoomLogicLogError("GetRecentMembersInfo", FormatString("avchatroom not exist, group_id:%s", group_id.c_str()));
    return std::move(callback).Run(kInvalidParamsCode, "avchatroom not exist", {});
  }
  const AVChatRoomInfo& room = found->second;
  std::vector<im::GroupMemberInfo> result;
  for (const std::string& user_id : user_ids) {
    // The owner is checked first because it is stored apart from the recent members and need not
    // be among them.
    if (user_id == room.owner_info.user_id) {
      result.push_back(room.owner_info);
      continue;
    }
    auto listed = std::find_if(room.recent_members.begin(), room.recent_members.end(),
                               [&](const im::GroupMemberInfo& m) { return m.user_id == user_id; });
    if (listed != room.recent_members.end()) result.push_back(*listed);
  }
  std::move(callback).Run(0, "OK", result);
}

// On false the output key is left untouched, so the caller has to check the return value before
// using it.
bool AVChatRoomLogic::GetRecentMemberKey(const std::string& group_id, std::string* key) const {
  if (group_id.empty()) {
    AvChatRoomLogicLogError("GetRecentMemberKey", "invalid params");
    return false;
  }
  const AVChatRoomInfo* room = FindRoom(group_id);
  if (room == nullptr) {
    AvChatRoomLogicLogError("GetRecentMemberKey", FormatString("avchatroom not exist, group_id:%s", group_id.c_str()));
    return false;
  }
  *key = room->recent_member_key;
  return true;
}

// ---- Online member count ----

void AVChatRoomLogic::GetOnlineMemberCount(const std::string& group_id, CountCallback callback) {
  if (group_id.empty()) {
    AvChatRoomLogicLogError("GetOnlineMemberCount", "invalid group id");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params", 0);
  }
  LogInfo("GetOnlineMemberCount", FormatString("group_id:%s", group_id.c_str()));
  const AVChatRoomInfo* room = FindRoom(group_id);
  if (room == nullptr) {
    AvChatRoomLogicLogError("GetOnlineMemberCount", FormatString("can not find avchatroom, group_id:%s", group_id.c_str()));
    return std::move(callback).Run(kInvalidParamsCode, "can not find avchatroom", 0);
  }
  // Times are in seconds: with a cache time of 60, a count stored at 1000 is served until 1059 and
  // asked for again at 1060. Since the time shows whether a count is known, a stored count of 0 is
  // served as well.
  const uint64_t now = GetServerTimeSeconds();
  // A count never stored is asked for whatever the clock says.
  if (room->online_member_count_time != 0 &&
      now < room->online_member_count_time + settings().online_member_count_cache_time) {
    LogInfo("GetOnlineMemberCount", FormatString("group_id:%s|online_member_count(cache):%u", group_id.c_str(),
                                                 room->online_member_count));
    return std::move(callback).Run(0, "OK", room->online_member_count);
  }
  // No mark is set for a request under way, so calls that arrive before its answer each send one
  // of their own.
  SendLongConnectionRequest(kOnlineCountCommand, codec_.EncodeGetOnlineMemberCountRequest(group_id),
                            base::BindOnce(&AVChatRoomLogic::HandleOnlineMemberCountResponse,
                                           weak_factory_.GetWeakPtr(), group_id, std::move(callback)));
}

void AVChatRoomLogic::HandleOnlineMemberCountResponse(std::string group_id, CountCallback callback, int32_t code,
                                                      const std::string& message, Body body) {
  if (code != 0) {
    LogCode("HandleOnlineMemberCountResponse", code, message);
    return std::move(callback).Run(code, message, 0);
  }
  uint32_t count = 0;
  uint32_t second = 0;
  base::Value result = codec_.DecodeGetOnlineMemberCountResponse(body, &count, &second);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    LogCode("HandleOnlineMemberCountResponse", result_code, result_message);
    return std::move(callback).Run(result_code, result_message, 0);
  }
  LogInfo("HandleOnlineMemberCountResponse",
          FormatString("group_id:%s|online_member_count(server):%u", group_id.c_str(), count));
  // Storing comes before the callback, so a call made from inside the callback already finds the
  // new count. If the room has gone, nothing is stored but the caller still gets the count.
  SetOnlineMemberCount(group_id, count);
  std::move(callback).Run(0, "OK", count);
}

// Count and time are written together, because GetOnlineMemberCount ignores a count whose time is
// 0. The search with find avoids creating an entry for a room that is not joined.
void AVChatRoomLogic::SetOnlineMemberCount(const std::string& group_id, uint32_t count) {
  auto found = rooms_.find(group_id);
  if (found == rooms_.end()) return;
  found->second.online_member_count = count;
  found->second.online_member_count_time = GetServerTimeSeconds();
}

void AVChatRoomLogic::UpdateRecentMemberShutupTime(const im::GroupMemberInfoModifyParam& param) {
  const im::GroupMemberInfo& changed = param.member_info;
  if (changed.group_id.empty() || changed.user_id.empty() || param.modify_flag == 0) return;
  // The flag is a bit mask: a change that carries other bits as well passes as long as this one is
  // set, and a change without it is ignored, since only the shutup time is copied below.
  if ((param.modify_flag & im::GroupMemberInfoModifyParam::kModifyShutupTime) == 0) return;
  auto found = rooms_.find(changed.group_id);
  if (found == rooms_.end()) return;
  // Only the entry in the recent list is updated; the separately stored owner record is not
  // touched.
  for (im::GroupMemberInfo& member : found->second.recent_members) {
    if (member.user_id == changed.user_id) {
      member.shutup_time = changed.shutup_time;
      return;
    }
  }
}

// ---- Member-list pages ----

void AVChatRoomLogic::GetGroupMemberList(const std::string& group_id, uint64_t next_sequence, uint32_t filter,
                                         MemberListCallback callback) {
  if (group_id.empty()) {
    AvChatRoomLogicLogError("GetGroupMemberList", "invalid params");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params", 0, {});
  }
  // Nothing is cached here. Each call fetches one page, and the caller passes the returned next
  // sequence to the following call to go on.
  SendGroupMemberListRequest(group_id, next_sequence, filter, std::move(callback));
}

// The room is needed for its long polling key, which the request must carry, so a room that was
// not added cannot be listed.
void AVChatRoomLogic::SendGroupMemberListRequest(const std::string& group_id, uint64_t next_sequence,
                                                 uint32_t filter, MemberListCallback callback) {
  const AVChatRoomInfo* room = FindRoom(group_id);
  if (room == nullptr) {
    AvChatRoomLogicLogError("SendGroupMemberListRequest", FormatString("can not find avchatroom, group_id:%s", group_id.c_str()));
    return std::move(callback).Run(kInvalidParamsCode, "can not find avchatroom", 0, {});
  }
  auto body = codec_.EncodeGetGroupMemberListRequest(group_id, room->long_polling_key, next_sequence, filter);
  SendLongConnectionRequest(
      kMemberListCommand, std::move(body),
      base::BindOnce(&AVChatRoomLogic::HandleGroupMemberListResponse, weak_factory_.GetWeakPtr(), group_id,
                     std::move(callback)));
}

// Does not look at rooms_, so the page reaches the caller even if the room was deleted meanwhile.
// The group ID is carried only for the decoder, which writes it into each member.
void AVChatRoomLogic::HandleGroupMemberListResponse(std::string group_id, MemberListCallback callback, int32_t code,
                                                    const std::string& message, Body body) {
  if (code != 0) {
    LogCode("HandleGroupMemberListResponse", code, message);
    return std::move(callback).Run(code, message, 0, {});
  }
  std::vector<im::GroupMemberInfo> members;
  uint64_t next_sequence = 0;
  base::Value result = codec_.DecodeGetGroupMemberListResponse(body, group_id, &members, &next_sequence);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    LogCode("HandleGroupMemberListResponse", result_code, result_message);
    return std::move(callback).Run(result_code, result_message, 0, {});
  }
  LogInfo("HandleGroupMemberListResponse",
          FormatString("next_timestamp:%llu|member_count:%zu", static_cast<unsigned long long>(next_sequence),
                       members.size()));
  // An empty page is a success and must end here: the conversion step treats an empty result as a
  // failure and would turn it into error 6011. The next sequence is still handed over.
  if (members.empty()) return std::move(callback).Run(0, "no group member", next_sequence, {});
  // The IDs must be collected before the bind below moves |members| away.
  std::set<uint64_t> tiny_ids;
  for (const im::GroupMemberInfo& member : members) tiny_ids.insert(member.tiny_id);
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(&AVChatRoomLogic::HandleIDConvertResponseForMemberList, weak_factory_.GetWeakPtr(),
                     std::move(members), next_sequence, std::move(callback)));
}

void AVChatRoomLogic::HandleIDConvertResponseForMemberList(std::vector<im::GroupMemberInfo> members,
                                                           uint64_t next_sequence, MemberListCallback callback,
                                                           const std::map<uint64_t, std::string>& user_ids) {
  // Only a conversion that yields nothing at all fails the page. If some IDs are converted, the
  // call succeeds and the other members stay in the list without a user ID.
  if (user_ids.empty()) {
    AvChatRoomLogicLogError("HandleIDConvertResponseForMemberList", "convert member userid failed");
    return std::move(callback).Run(kConvertFailedCode, "convert member userid failed", 0, {});
  }
  for (im::GroupMemberInfo& member : members) {
    auto converted = user_ids.find(member.tiny_id);
    if (converted != user_ids.end()) member.user_id = converted->second;
  }
  std::move(callback).Run(0, "OK", next_sequence, members);
}

// ---- Kick or ban ----

void AVChatRoomLogic::BanGroupMembers(const std::string& group_id, const std::vector<std::string>& user_ids,
                                      const std::string& message, uint32_t duration, ResultsCallback callback) {
  // No room is looked up, in contrast to marking: the request needs only the group ID, so it also
  // works for a group that is not in rooms_.
  if (group_id.empty() || user_ids.empty()) {
    AvChatRoomLogicLogError("BanGroupMembers", "invalid params");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params", {});
  }
  // The set removes repeated users for the conversion, while the original vector travels along so
  // that the results keep the caller's order and repetitions.
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&AVChatRoomLogic::HandleBanIDConvertResponse, weak_factory_.GetWeakPtr(), group_id, user_ids,
                     message, duration, std::move(callback)));
}

void AVChatRoomLogic::HandleBanIDConvertResponse(std::string group_id, std::vector<std::string> user_ids,
                                                 std::string message, uint32_t duration, ResultsCallback callback,
                                                 const std::map<std::string, uint64_t>& tiny_ids) {
  // Results are prepared for all requested users before anything is sent, so the caller gets one
  // entry each even when no ID could be converted.
  std::vector<im::GroupMemberOperationResult> results;
  for (const std::string& user_id : user_ids) {
    im::GroupMemberOperationResult result;
    result.user_id = user_id;
    result.result = kResultDefault;
    results.push_back(std::move(result));
  }
  if (tiny_ids.empty()) return std::move(callback).Run(kInvalidParamsCode, "invalid member userid", results);
  std::vector<uint64_t> sent;
  // Taking the IDs from the map sends each user once. For a, b, a with only a converted, to 7, the
  // request holds 7 alone and the results are 2, 1, 2.
  for (const auto& [user_id, tiny_id] : tiny_ids) sent.push_back(tiny_id);
  for (im::GroupMemberOperationResult& result : results) {
    auto converted = tiny_ids.find(result.user_id);
    if (converted == tiny_ids.end()) continue;
    result.tiny_id = converted->second;
    result.result = kResultSent;
  }
  SendLongConnectionRequest(kBanCommand, codec_.EncodeBanGroupMembersRequest(group_id, sent, duration, message),
                            base::BindOnce(&AVChatRoomLogic::HandleBanMembersResponse, weak_factory_.GetWeakPtr(),
                                           std::move(results), std::move(callback)));
}

// Passes on the results prepared before sending. They reach the caller only on overall success; an
// error from the connection or from the server comes with an empty list.
void AVChatRoomLogic::HandleBanMembersResponse(std::vector<im::GroupMemberOperationResult> results,
                                               ResultsCallback callback, int32_t code, const std::string& message,
                                               Body body) {
  if (code != 0) {
    LogCode("HandleBanMembersResponse", code, message);
    return std::move(callback).Run(code, message, {});
  }
  int32_t result_code = 0;
  std::string result_message;
  codec_.DecodeBanGroupMembersResponse(body, &result_code, &result_message);
  if (result_code != 0) {
    LogCode("HandleBanMembersResponse", result_code, result_message);
    return std::move(callback).Run(result_code, result_message, {});
  }
  std::move(callback).Run(0, "OK", results);
}

// ---- Marks ----

void AVChatRoomLogic::MarkGroupMemberList(const std::string& group_id, const std::vector<std::string>& user_ids,
                                          uint32_t mark_type, bool enable, ModuleCallback<> callback) {
  if (group_id.empty() || user_ids.empty()) {
    AvChatRoomLogicLogError("MarkGroupMemberList", "invalid params");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params");
  }
  // Checked before the conversion so that an unknown room costs no lookup of IDs.
  // SendMarkGroupMemberListRequest checks again, as the room can go while the conversion runs.
  if (FindRoom(group_id) == nullptr) {
    AvChatRoomLogicLogError("MarkGroupMemberList", FormatString("can not find avchatroom, group_id:%s", group_id.c_str()));
    return std::move(callback).Run(kInvalidParamsCode, "can not find avchatroom");
  }
  // The same set is converted and bound to the callback, which lets the next step verify that each
  // wanted user has received a tiny ID.
  std::set<std::string> wanted(user_ids.begin(), user_ids.end());
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      wanted, base::BindOnce(&AVChatRoomLogic::HandleUserIDConvertResponse, weak_factory_.GetWeakPtr(), group_id,
                             wanted, mark_type, enable, std::move(callback)));
}

void AVChatRoomLogic::HandleUserIDConvertResponse(std::string group_id, std::set<std::string> user_ids,
                                                  uint32_t mark_type, bool enable, ModuleCallback<> callback,
                                                  const std::map<std::string, uint64_t>& tiny_ids) {
  std::vector<AVChatRoomCodec::MarkItem> items;
  for (const std::string& user_id : user_ids) {
    auto converted = tiny_ids.find(user_id);
    // Marking is all or nothing: if a and b are wanted and only b is converted, the call ends with
    // 10012 and nothing is sent. A ban in the same case goes ahead with b.
    if (converted == tiny_ids.end()) {
      AvChatRoomLogicLogError("HandleUserIDConvertResponse", "convert userid to tinyid failed");
      return std::move(callback).Run(kInvalidMemberCode, "invalid member userid");
    }
    items.push_back({converted->second, mark_type});
  }
  SendMarkGroupMemberListRequest(group_id, std::move(items), enable, std::move(callback));
}

void AVChatRoomLogic::SendMarkGroupMemberListRequest(const std::string& group_id,
                                                     std::vector<AVChatRoomCodec::MarkItem> items, bool enable,
                                                     ModuleCallback<> callback) {
  // The long polling key is read from the room at sending time, not carried from the start, so the
  // request uses the key stored now.
  const AVChatRoomInfo* room = FindRoom(group_id);
  if (room == nullptr) {
    AvChatRoomLogicLogError("SendMarkGroupMemberListRequest",
             FormatString("can not find avchatroom, group_id:%s", group_id.c_str()));
    return std::move(callback).Run(kInvalidParamsCode, "can not find avchatroom");
  }
  SendLongConnectionRequest(
      kMarkCommand, codec_.EncodeMarkGroupMemberListRequest(enable, room->long_polling_key, group_id, items),
      base::BindOnce(&AVChatRoomLogic::HandleMarkGroupMemberListResponse, weak_factory_.GetWeakPtr(),
                     std::move(callback)));
}

// Checks two levels of failure in turn, first the connection's code and then the one inside the
// body. An answer without the field the codec requires arrives as 6001. Marks are not stored in
// the room, so success changes no local state.
void AVChatRoomLogic::HandleMarkGroupMemberListResponse(ModuleCallback<> callback, int32_t code,
                                                        const std::string& message, Body body) {
  if (code != 0) {
    LogCode("HandleMarkGroupMemberListResponse", code, message);
    return std::move(callback).Run(code, message);
  }
  int32_t result_code = 0;
  std::string result_message;
  codec_.DecodeMarkGroupMemberListResponse(body, &result_code, &result_message);
  if (result_code != 0) {
    LogCode("HandleMarkGroupMemberListResponse", result_code, result_message);
    return std::move(callback).Run(result_code, result_message);
  }
  std::move(callback).Run(0, "OK");
}
