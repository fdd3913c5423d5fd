/*
 * Serves group member reads, changes, searches and online counts, working between the server, the
 * local member table and a small in-memory cache. Reads take fresh rows from the table, ask the
 * server for the rest and write what it returns back. Changes go to the server first and reach the
 * table only after it accepts them, with custom fields merged through a queue per member. Logout
 * cuts across all of this: waiting storage reads and searches are answered at once and forgotten,
 * while list, member and change requests carry the session number they began with and compare it
 * when the answer arrives.
 */
#include "core/group/member/group_member_logic.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/group/codec/group_response_head.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kMemberLogicFile[] = "group_member_logic";
constexpr int32_t kMemberLogicInvalidParamsCode = 6017;
constexpr int32_t kNotFoundCode = 7011;
constexpr int32_t kMemberLogicInternalErrorCode = 7012;
constexpr int32_t kInvalidMemberCode = 10012;
constexpr int32_t kMemberLogicInterruptedCode = 7009;
constexpr char kInvalidStorage[] = "invalid group_member_storage";
// A search must name at least one of these fields. SearchGroupMembers refuses a mask that shares
// no bit with this one.
constexpr uint32_t kKnownSearchFields = GroupMemberStorage::kSearchUserID | GroupMemberStorage::kSearchNickName |
                                        GroupMemberStorage::kSearchRemark | GroupMemberStorage::kSearchNameCard;

void MemberLogicLogError(const char* function, const std::string& text) { Logger::Log(kLogError, kMemberLogicFile, function, 0, text); }

void LogInfo(const char* function, const std::string& text) { Logger::Log(kLogInfo, kMemberLogicFile, function, 0, text); }

void MemberLogicLogCode(const char* function, int32_t code, const std::string& message) {
  MemberLogicLogError(function, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

// Serves the log line only. Bits without a name here add nothing to the text, and the search
// itself runs on the numeric mask.
std::string SearchFieldNames(uint32_t mask) {
  std::vector<std::string> names;
  if (mask & GroupMemberStorage::kSearchUserID) names.push_back("UserID");
  if (mask & GroupMemberStorage::kSearchNickName) names.push_back("NickName");
  if (mask & GroupMemberStorage::kSearchRemark) names.push_back("Remark");
  if (mask & GroupMemberStorage::kSearchNameCard) names.push_back("UseNameCardrID");
  return CommonUtil::JoinString(names, ",");
}

}  // namespace

// A limit of 0 becomes 1. StoreOnlineMemberCount evicts the oldest entry whenever the size reaches
// the limit, and with 0 it would look for an oldest entry in an empty map and erase its end
// iterator.
GroupMemberLogic::GroupMemberLogic(size_t online_cache_limit)
    : online_cache_limit_(online_cache_limit == 0 ? 1 : online_cache_limit) {}

GroupMemberLogic::~GroupMemberLogic() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kProfileChangedEvent, this);
}

// Both fetchers need the same provider. The list fetcher binds the pointer into a request when it
// sends it, so a page already under way keeps the provider it started with.
void GroupMemberLogic::SetBriefUserInfoProvider(BriefUserInfoProvider* provider) {
  list_fetcher_.SetBriefUserInfoProvider(provider);
  info_fetcher_.SetBriefUserInfoProvider(provider);
}

// May be called again without a logout in between: the counts are dropped each time, but the flag
// keeps the observer from being registered twice.
void GroupMemberLogic::OnLogin() {
  online_count_cache_.clear();
  if (listening_) return;
  listening_ = true;
  NotifyCenter::GetInstance()->Register(
      kProfileChangedEvent, this,
      base::BindRepeating(
          [](base::WeakPtr<GroupMemberLogic> self, const UserProfileChanges& changes, bool) {
            // The weak pointer is an ordinary argument of this lambda, so the lambda has to test
            // it itself before it calls into the object.
            if (self) self->OnUpdateUserInfoList(changes);
          },
          weak_factory_.GetWeakPtr()));
}

void GroupMemberLogic::OnLogout() {
  // Raised before any callback runs, so that a request started from one of the callbacks below
  // already carries the new number, and answers to older requests no longer match.
  ++session_;
  online_count_cache_.clear();
  // The merges waiting on reads answered below go first: they are the
  // leaving user's.
  custom_merges_.clear();
  // The map is moved to a local one before its callbacks run, because a callback may start a new
  // read, which inserts into reads_ and would disturb a loop over it. A storage answer that comes
  // later finds no entry under its ID and does nothing, so no read is answered twice. The searches
  // below follow the same pattern.
  std::map<uint64_t, MembersCallback> reads = std::move(reads_);
  reads_.clear();
  for (auto& [read_id, callback] : reads) std::move(callback).Run(kMemberLogicInterruptedCode, "interrupted by logout", {});
  std::map<uint64_t, SearchCallback> searches = std::move(searches_);
  searches_.clear();
  for (auto& [search_id, callback] : searches) {
    std::move(callback).Run(kMemberLogicInterruptedCode, "interrupted by logout", {});
  }
  if (!listening_) return;
  listening_ = false;
  NotifyCenter::GetInstance()->Unregister(kProfileChangedEvent, this);
}

// The table is held weakly, so each use has to lock it and be ready for null. The returned pointer
// keeps the storage alive while the caller works with it, and the caller's name goes into the log
// to show which operation missed it.
std::shared_ptr<GroupMemberStorage> GroupMemberLogic::LockStorage(const char* function) const {
  std::shared_ptr<GroupMemberStorage> storage = storage_.lock();
  if (storage == nullptr) MemberLogicLogError(function, kInvalidStorage);
  return storage;
}

// ---- Member list ----

void GroupMemberLogic::GetGroupMemberList(const std::string& group_id, uint32_t filter, uint64_t next_sequence,
                                          ListCallback callback) {
  if (group_id.empty()) {
    MemberLogicLogError("GetGroupMemberList", "invalid params");
    return std::move(callback).Run(kMemberLogicInvalidParamsCode, "invalid params", 0, {});
  }
  // The session number is bound by value now. Comparing it with the current one when the page
  // arrives shows whether a logout happened in between.
  list_fetcher_.GetGroupMemberList(group_id, filter, next_sequence,
                                   base::BindOnce(&GroupMemberLogic::HandleGroupMemberListResponse,
                                                  weak_factory_.GetWeakPtr(), session_, std::move(callback)));
}

void GroupMemberLogic::HandleGroupMemberListResponse(uint64_t session, ListCallback callback, int32_t code,
                                                     const std::string& message, uint64_t next_sequence,
                                                     const std::vector<im::GroupMemberInfo>& members) {
  // A page asked for before a logout must not be written to the table of the next user, so this
  // check comes before the storage is touched. The caller still gets an answer, with the code that
  // OnLogout uses.
  if (session != session_) {
    MemberLogicLogError("HandleGroupMemberListResponse", "answer of an earlier login, dropped");
    return std::move(callback).Run(kMemberLogicInterruptedCode, "interrupted by logout", 0, {});
  }
  if (code != 0) {
    MemberLogicLogCode("HandleGroupMemberListResponse", code, message);
    return std::move(callback).Run(code, message, 0, {});
  }
  // Storing the page is a side effect: if the table is gone, that is logged and the caller still
  // receives the members. An empty page skips the insert but keeps its message and next sequence.
  if (std::shared_ptr<GroupMemberStorage> storage = LockStorage("HandleGroupMemberListResponse")) {
    if (!members.empty()) storage->InsertGroupMemberList(members);
  }
  std::move(callback).Run(code, message, next_sequence, members);
}

// ---- Members' information ----

void GroupMemberLogic::GetGroupMembersInfo(const std::string& group_id, const std::vector<std::string>& user_ids,
                                           bool from_server, MembersCallback callback) {
  if (group_id.empty() || user_ids.empty()) {
    MemberLogicLogError("GetGroupMembersInfo", "invalid params");
    return std::move(callback).Run(kMemberLogicInvalidParamsCode, "invalid params", {});
  }
  // The direct path starts with no kept rows, so the answer consists of what the server returns
  // and nothing else.
  if (from_server) return GetGroupMembersInfoFromServer(group_id, user_ids, {}, std::move(callback));
  GetGroupMembersInfoFromStorage(group_id, user_ids, std::move(callback));
}

void GroupMemberLogic::GetGroupMembersInfoFromStorage(const std::string& group_id,
                                                      const std::vector<std::string>& user_ids,
                                                      MembersCallback callback) {
  std::shared_ptr<GroupMemberStorage> storage = LockStorage("GetGroupMembersInfoFromStorage");
  if (storage == nullptr) return std::move(callback).Run(kMemberLogicInternalErrorCode, kInvalidStorage, {});
  // The callback is parked under a new ID before the storage is called, so that even an immediate
  // answer would find it. OnLogout can reach it there too, which it could not if the callback were
  // bound into the storage request.
  reads_.emplace(++read_counter_, std::move(callback));
  storage->GetGroupMemberList(group_id, user_ids,
                              base::BindOnce(&GroupMemberLogic::HandleGroupMembersInfoFromStorage,
                                             weak_factory_.GetWeakPtr(), group_id, user_ids, read_counter_));
}

// Splits the requested users into those whose stored row is still fresh and those to ask the
// server for. The ID list is a copy of its own, since it is whittled down on the way. Asked for a,
// b and c, with a fresh row for a, a stale one for b and none for c, it keeps the row of a and
// requests b and c.
void GroupMemberLogic::HandleGroupMembersInfoFromStorage(std::string group_id, std::vector<std::string> user_ids,
                                                         uint64_t read_id, int32_t code, const std::string& message,
                                                         const std::vector<im::GroupMemberInfo>& rows) {
  auto read = reads_.find(read_id);
  // OnLogout has already answered this read and removed its entry.
  if (read == reads_.end()) return;
  MembersCallback callback = std::move(read->second);
  reads_.erase(read);
  if (code != 0) MemberLogicLogCode("HandleGroupMembersInfoFromStorage", code, message);
  // Without a network there is nobody to ask for newer data, so the stored rows are answered
  // whatever their age, and users without a row are simply absent from the answer.
  if (!IsNetworkConnected()) return std::move(callback).Run(0, "OK", rows);
  const uint64_t now = GetServerTimeMs();
  // A 32-bit product, as the stored rows were judged by before.
  const uint32_t validity = SystemConfig::GetInstance()->GetGroupMemberInfoExpiredSeconds() * 1000u;
  std::vector<im::GroupMemberInfo> fresh;
  for (const im::GroupMemberInfo& row : rows) {
    // Both times are in milliseconds, and a row is stale from the very moment its span ends. With
    // a validity of 3,600 seconds, a row updated at 10,000,000 is used up to 13,599,999 and
    // requested again from 13,600,000.
    if (now >= row.last_update_time + validity) continue;
    fresh.push_back(row);
    for (auto it = user_ids.begin(); it != user_ids.end(); ++it) {
      if (*it == row.user_id) {
        user_ids.erase(it);
        // Erasing invalidates the iterator, so the loop has to stop here. Each fresh row therefore
        // takes one entry off the list.
        break;
      }
    }
  }
  if (user_ids.empty()) {
    LogInfo("HandleGroupMembersInfoFromStorage", "all group member info have been successfully loaded from storage");
    return std::move(callback).Run(0, "OK", fresh);
  }
  LogInfo("HandleGroupMembersInfoFromStorage",
          FormatString("info of %d members need to request from server", static_cast<int>(user_ids.size())));
  GetGroupMembersInfoFromServer(group_id, user_ids, std::move(fresh), std::move(callback));
}

void GroupMemberLogic::GetGroupMembersInfoFromServer(const std::string& group_id,
                                                     const std::vector<std::string>& user_ids,
                                                     std::vector<im::GroupMemberInfo> kept, MembersCallback callback) {
  info_fetcher_.GetGroupMembersInfo(group_id, user_ids,
                                    base::BindOnce(&GroupMemberLogic::HandleGroupMembersInfoFromServer,
                                                   weak_factory_.GetWeakPtr(), session_, std::move(kept),
                                                   std::move(callback)));
}

// Joins the fresh stored rows with the server's. The kept rows come first and the fetched ones
// after them, so callers must match members by user ID and not by their position in the request.
void GroupMemberLogic::HandleGroupMembersInfoFromServer(uint64_t session, std::vector<im::GroupMemberInfo> kept,
                                                        MembersCallback callback, int32_t code,
                                                        const std::string& message,
                                                        const std::vector<im::GroupMemberInfo>& fetched) {
  if (session != session_) {
    MemberLogicLogError("HandleGroupMembersInfoFromServer", "answer of an earlier login, dropped");
    return std::move(callback).Run(kMemberLogicInterruptedCode, "interrupted by logout", {});
  }
  if (code != 0) MemberLogicLogCode("HandleGroupMembersInfoFromServer", code, message);
  // The server's code reaches the caller only when there is nothing to show. If the request fails
  // but fresh rows were kept, the caller gets 0 with those rows alone, so a successful answer may
  // hold fewer members than were asked for.
  if (kept.empty() && fetched.empty()) return std::move(callback).Run(code, message, {});
  if (!fetched.empty()) {
    // Only the fetched rows are written. The kept ones came from this table, and storing them
    // again would gain nothing.
    if (std::shared_ptr<GroupMemberStorage> storage = LockStorage("HandleGroupMembersInfoFromServer")) {
      storage->InsertGroupMemberList(fetched);
    }
  }
  kept.insert(kept.end(), fetched.begin(), fetched.end());
  std::move(callback).Run(0, "OK", kept);
}

// ---- Member changes ----

void GroupMemberLogic::SetGroupMemberInfo(const im::GroupMemberInfoModifyParam& param, ModuleCallback<> callback) {
  using Flag = im::GroupMemberInfoModifyParam::ModifyFlag;
  if (param.member_info.group_id.empty() || param.member_info.user_id.empty() || param.modify_flag == 0) {
    MemberLogicLogError("SetGroupMemberInfo", "invalid params");
    return std::move(callback).Run(kMemberLogicInvalidParamsCode, "invalid params");
  }
  // The filter works through a pointer to the name card, so it gets a copy and the caller's
  // parameter stays as it was. Everything after this point uses the copy, including the request
  // and the later table write.
  im::GroupMemberInfoModifyParam copy = param;
  SensitiveWordFilter* filter = SensitiveWordFilter::GetInstance();
  if ((copy.modify_flag & Flag::kModifyNameCard) && filter->IsSceneEnabled(SensitiveWordFilter::kSceneGroupMember)) {
    const int32_t filtered = filter->FilterText(&copy.member_info.name_card);
    // A refusal by the filter ends the call before anything is sent, with the filter's own code.
    if (filtered != 0) return std::move(callback).Run(filtered, "blocked by sensitive word");
  }
  // Copied out first, because the call below moves the parameter into the callback, and the
  // argument that names the user could otherwise be built from an emptied string.
  const std::string user_id = copy.member_info.user_id;
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      {user_id}, base::BindOnce(&GroupMemberLogic::HandleUserIDConvertResponse, weak_factory_.GetWeakPtr(),
                                session_, std::move(copy), std::move(callback)));
}

void GroupMemberLogic::HandleUserIDConvertResponse(uint64_t session, im::GroupMemberInfoModifyParam param,
                                                   ModuleCallback<> callback,
                                                   const std::map<std::string, uint64_t>& tiny_ids) {
  auto found = tiny_ids.find(param.member_info.user_id);
  // The change cannot go on without a tiny ID, so a user ID missing from the result ends it here,
  // with no request made.
  if (found == tiny_ids.end()) {
    MemberLogicLogError("HandleUserIDConvertResponse", "convert userid to tinyid failed");
    return std::move(callback).Run(kInvalidMemberCode, "invalid member userid");
  }
  param.member_info.tiny_id = found->second;
  // SendGetGroupMemberInfoRequest: a topic's member is changed with its
  // community's command.
  const bool community = IsCommunityGroupID(param.member_info.group_id);
  // Encoded before the parameter is moved into the callback below, which needs it again for the
  // table write once the server has accepted the change.
  GroupMemberCodec::Body body = codec_.EncodeSetMemberInfoRequest(param);
  SendLongConnectionRequest(
      community ? "million_group_open_svc.modify_group_member_info" : "group_open_svc.modify_group_member_info",
      std::move(body),
      base::BindOnce(&GroupMemberLogic::HandleSetGroupMemberInfoResponse, weak_factory_.GetWeakPtr(), session,
                     std::move(param), std::move(callback)));
}

void GroupMemberLogic::HandleSetGroupMemberInfoResponse(uint64_t session, im::GroupMemberInfoModifyParam param,
                                                        ModuleCallback<> callback, int32_t code,
                                                        const std::string& message,
                                                        im::basic::NQCopyOnWriteBuffer body) {
  using Flag = im::GroupMemberInfoModifyParam::ModifyFlag;
  if (code != 0) {
    MemberLogicLogCode("HandleSetGroupMemberInfoResponse", code, message);
    return std::move(callback).Run(code, message);
  }
  base::Value result = codec_.DecodeSetMemberInfoResponse(body);
  // The request's code and the result code inside the answer are separate, and both must be 0.
  // Until then nothing local is changed, so a refused change leaves the table as it was.
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    MemberLogicLogCode("HandleSetGroupMemberInfoResponse", result_code, result_message);
    return std::move(callback).Run(result_code, result_message);
  }
  // The next login's table, conversations and self record are not the
  // changer's.
  if (session != session_) return std::move(callback).Run(0, "OK");
  const im::GroupMemberInfo& member = param.member_info;
  // True only when a delegate is there to take the change. Without one, the user's own change is
  // treated like any other member's, including the notification further down.
  const bool self_change_handled = member.user_id == GetSelfUserID() && delegate_ != nullptr;
  if (self_change_handled) delegate_->OnUpdateGroupSelfInfo(param);
  if (param.modify_flag & Flag::kModifyCustomInfo) {
    // The other columns are written now; the custom map is merged into the
    // stored one (the keys this change does not name keep their values).
    im::GroupMemberInfoModifyParam others = param;
    // A change of both name card and custom info writes the name card at once and queues the rest.
    // A change of custom info alone leaves no flags here, and the direct write is skipped.
    others.modify_flag &= ~static_cast<uint32_t>(Flag::kModifyCustomInfo);
    if (others.modify_flag != 0) UpdateGroupMemberInfoToStorage(others);
    im::GroupMemberInfoModifyParam custom = param;
    custom.modify_flag = Flag::kModifyCustomInfo;
    QueueCustomInfoMerge(std::move(custom));
  } else {
    UpdateGroupMemberInfoToStorage(param);
  }
  // The delegate's handling of the user's own change tells the conversations
  // itself (event 10018 after its table write); a second post would report
  // the change twice.
  if ((param.modify_flag & Flag::kModifyReceiveOption) && !IsTopicID(member.group_id) && !self_change_handled) {
    NotifyCenter::GetInstance()->Post(kReceiveOptionEvent, member.group_id,
                                      static_cast<uint32_t>(member.message_receive_option));
  }
  // The caller is answered as soon as the server has accepted the change. A queued custom info
  // merge may still be waiting for its read at this point.
  std::move(callback).Run(0, "OK");
}

// Runs the merges of one member one after another, while different members do not wait for each
// other. The change being merged stays at the front of its queue until its read is answered, so a
// size of 1 after the push means that nothing is under way. A second change makes the size 2 and
// just waits, and MergeCustomInfoAndStore starts it when the first is done.
void GroupMemberLogic::QueueCustomInfoMerge(im::GroupMemberInfoModifyParam param) {
  const MemberKey key{param.member_info.group_id, param.member_info.user_id};
  std::deque<im::GroupMemberInfoModifyParam>& queue = custom_merges_[key];
  queue.push_back(std::move(param));
  if (queue.size() == 1) StartCustomInfoMerge(key);
}

// Goes through the normal member read, so a missing or stale row is fetched from the server when
// there is a network, and stored, before the merge continues. At logout that read is answered with
// an error like the others.
void GroupMemberLogic::StartCustomInfoMerge(const MemberKey& key) {
  auto found = custom_merges_.find(key);
  if (found == custom_merges_.end() || found->second.empty()) return;
  // Read behind the previous merge's write, so that its keys are seen.
  GetGroupMembersInfoFromStorage(
      key.first, {key.second},
      base::BindOnce(&GroupMemberLogic::MergeCustomInfoAndStore, weak_factory_.GetWeakPtr(), key));
}

void GroupMemberLogic::MergeCustomInfoAndStore(MemberKey key, int32_t code, const std::string& message,
                                               const std::vector<im::GroupMemberInfo>& stored) {
  auto found = custom_merges_.find(key);
  // Gone at logout.
  if (found == custom_merges_.end() || found->second.empty()) return;
  // The change leaves the queue whether or not the merge succeeds, so a failed read cannot block
  // the changes behind it.
  im::GroupMemberInfoModifyParam param = std::move(found->second.front());
  found->second.pop_front();
  // Without a stored row there is nothing to merge with, so this change is not written to the
  // table. The server has already accepted it.
  if (code != 0 || stored.empty()) {
    MemberLogicLogCode("MergeCustomInfoAndStore", code, message);
  } else {
    // emplace does not overwrite, so the values of the change win over the stored ones. A change
    // of {a:1} on a stored {a:0, b:2} is written as {a:1, b:2}.
    for (const auto& [name, value] : stored.front().custom_info) param.member_info.custom_info.emplace(name, value);
    UpdateGroupMemberInfoToStorage(param);
  }
  // An emptied queue is removed, so the map holds only members with a merge under way, and the
  // next change starts from size 1 again.
  if (found->second.empty()) {
    custom_merges_.erase(found);
  } else {
    StartCustomInfoMerge(key);
  }
}

void GroupMemberLogic::UpdateGroupMemberInfoToStorage(const im::GroupMemberInfoModifyParam& param) {
  if (std::shared_ptr<GroupMemberStorage> storage = LockStorage("UpdateGroupMemberInfoToStorage")) {
    storage->UpdateGroupMember(param);
  }
}

// ---- Search ----

void GroupMemberLogic::SearchGroupMembers(const im::GroupMemberSearchParam& param, SearchCallback callback) {
  std::shared_ptr<GroupMemberStorage> storage = LockStorage("SearchGroupMembers");
  if (storage == nullptr) return std::move(callback).Run(kMemberLogicInternalErrorCode, kInvalidStorage, {});
  uint32_t mask = 0;
  for (uint32_t field : param.search_field_list) mask |= field;
  // One known bit is enough to pass. Unknown bits beside it are not removed and reach the storage
  // with the mask.
  if ((mask & kKnownSearchFields) == 0) {
    MemberLogicLogError("SearchGroupMembers", FormatString("search field:%u is invalid", mask));
    return std::move(callback).Run(kMemberLogicInvalidParamsCode, "search field is invalid", {});
  }
  std::vector<std::string> keywords;
  // The keywords are counted after trimming, so entries that trim to nothing neither use up the
  // limit nor match everything. The list \" ab \", \" \", \"c\" becomes \"ab\" and \"c\" and
  // counts as two.
  for (const std::string& keyword : param.keyword_list) {
    std::string trimmed = CommonUtil::TrimString(keyword);
    if (!trimmed.empty()) keywords.push_back(std::move(trimmed));
  }
  if (keywords.empty() || keywords.size() > kMaxSearchKeywords) {
    MemberLogicLogError("SearchGroupMembers", "after trim, keyword_list is invalid");
    return std::move(callback).Run(kMemberLogicInvalidParamsCode, "after trim, keyword_list is invalid", {});
  }
  std::string keyword_text;
  for (const std::string& keyword : keywords) keyword_text += " " + keyword;
  LogInfo("SearchGroupMembers",
          FormatString("keyword_list:%s|search_field:%s", keyword_text.c_str(), SearchFieldNames(mask).c_str()));
  // Parked under an ID like the storage reads, so that OnLogout can answer the search while the
  // storage is still working on it.
  searches_.emplace(++search_counter_, std::move(callback));
  storage->SearchGroupMembers(
      param.group_id_list, keywords, mask,
      base::BindOnce(&GroupMemberLogic::HandleSearchGroupMembers, weak_factory_.GetWeakPtr(), search_counter_));
}

void GroupMemberLogic::HandleSearchGroupMembers(uint64_t search_id, int32_t code, const std::string& message,
                                                const SearchResult& result) {
  auto search = searches_.find(search_id);
  // The search was already answered at logout, and a late result has nobody left to go to.
  if (search == searches_.end()) return;
  SearchCallback callback = std::move(search->second);
  searches_.erase(search);
  if (code == 0) return std::move(callback).Run(code, message, result);
  MemberLogicLogCode("HandleSearchGroupMembers", code, message);
  // Nothing found is an empty answer, not a failure.
  if (code == kNotFoundCode) return std::move(callback).Run(0, "OK", result);
  std::move(callback).Run(code, message, result);
}

// ---- Online member count ----

void GroupMemberLogic::GetOnlineMemberCount(const std::string& group_id, ModuleCallback<uint32_t> callback) {
  if (group_id.empty()) {
    MemberLogicLogError("GetOnlineMemberCount", "invalid group id");
    return std::move(callback).Run(kMemberLogicInvalidParamsCode, "invalid group id", 0);
  }
  LogInfo("GetOnlineMemberCount", FormatString("group_id:%s", group_id.c_str()));
  uint64_t cache_seconds = SystemConfig::GetInstance()->GetServerConfigUInt64("group_online_member_count_cache_time");
  // A configured 0 means the default span and does not switch the cache off.
  if (cache_seconds == 0) cache_seconds = kDefaultOnlineCountCacheSeconds;
  // Kept for StoreOnlineMemberCount, which judges the age of other groups' entries by the same
  // span.
  online_count_cache_seconds_ = cache_seconds;
  auto cached = online_count_cache_.find(group_id);
  // With a span of 60 seconds, a count stored at second 1000 is answered from the cache up to
  // 1059, and from 1060 the server is asked again.
  if (cached != online_count_cache_.end() && GetServerTimeSeconds() < cache_seconds + cached->second.update_time) {
    LogInfo("GetOnlineMemberCount",
            FormatString("group_id:%s|online_member_count(cache):%u", group_id.c_str(), cached->second.count));
    return std::move(callback).Run(0, "OK", cached->second.count);
  }
  // SendGetOnlineMemberCountRequest.
  SendLongConnectionRequest(IsCommunityGroupID(group_id) ? "million_group_open_svc.get_online_member_num"
                                                         : "group_open_svc.get_online_member_num",
                            codec_.EncodeGetOnlineMemberCountRequest(group_id),
                            base::BindOnce(&GroupMemberLogic::HandleOnlineMemberCountResponse,
                                           weak_factory_.GetWeakPtr(), group_id, std::move(callback)));
}

// Only a count that passed both checks enters the cache. A failure leaves an existing entry alone
// and answers with a count of 0, which callers must read together with the code.
void GroupMemberLogic::HandleOnlineMemberCountResponse(std::string group_id, ModuleCallback<uint32_t> callback,
                                                       int32_t code, const std::string& message,
                                                       im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    MemberLogicLogCode("HandleOnlineMemberCountResponse", code, message);
    return std::move(callback).Run(code, message, 0);
  }
  uint32_t count = 0;
  base::Value result = codec_.DecodeGetOnlineMemberCountResponse(body, &count);
  const int32_t result_code = GroupResultCode(result);
  const std::string result_message = GroupResultMessage(result);
  if (result_code != 0) {
    MemberLogicLogCode("HandleOnlineMemberCountResponse", result_code, result_message);
    return std::move(callback).Run(result_code, result_message, 0);
  }
  LogInfo("HandleOnlineMemberCountResponse",
          FormatString("group_id:%s|online_member_count(server):%u", group_id.c_str(), count));
  StoreOnlineMemberCount(group_id, count);
  std::move(callback).Run(0, result_message, count);
}

void GroupMemberLogic::StoreOnlineMemberCount(const std::string& group_id, uint32_t count) {
  const uint64_t now = GetServerTimeSeconds();
  // The group's own old entry goes first, so that refreshing a known group in a full cache does
  // not push out another one.
  online_count_cache_.erase(group_id);
  // Room is made in two steps, expired entries first and then, if that freed nothing, the oldest
  // one. Take a limit of 2, entries from seconds 100 and 150, and a new count at 200: a span of 60
  // drops the first as expired, while with a span of 300 neither has expired and the first goes as
  // the oldest.
  if (online_count_cache_.size() >= online_cache_limit_) {
    std::erase_if(online_count_cache_,
                  [&](const auto& item) { return now >= online_count_cache_seconds_ + item.second.update_time; });
  }
  if (online_count_cache_.size() >= online_cache_limit_) {
    auto oldest =
        std::min_element(online_count_cache_.begin(), online_count_cache_.end(),
                         [](const auto& a, const auto& b) { return a.second.update_time < b.second.update_time; });
    online_count_cache_.erase(oldest);
  }
  online_count_cache_[group_id] = OnlineMemberCountCacheItem{count, now};
}

// ---- Profile changes ----

void GroupMemberLogic::OnUpdateUserInfoList(const UserProfileChanges& changes) {
  if (SystemConfig::GetInstance()->GetServerConfigUInt64("update_userinfo_when_fetching_group_member_list") == 0) {
    return;
  }
  // Maps a user ID to the columns to write and their new values. No group ID is involved, since a
  // profile change is not tied to one group.
  std::map<std::string, std::map<std::string, std::string>> columns;
  for (const auto& [user_id, items] : changes) {
    std::map<std::string, std::string> values;
    for (const im::UserInfoItem& item : items) {
      // Stays null for tags without a column in the member table, and such items are passed over.
      const char* column = nullptr;
      if (item.tag == "Tag_Profile_IM_Nick") column = "nick_name";
      if (item.tag == "Tag_Profile_IM_Image") column = "face_url";
      if (item.tag == "Tag_SNS_IM_Remark") column = "remark";
      // The first item of a tag counts.
      if (column != nullptr) values.emplace(column, item.string_value);
    }
    // A user whose items all have other tags gets no entry, and if no entries remain, the storage
    // is not even locked.
    if (!values.empty()) columns[user_id] = std::move(values);
  }
  if (columns.empty()) return;
  if (std::shared_ptr<GroupMemberStorage> storage = LockStorage("OnUpdateUserInfoList")) {
    storage->UpdateGroupMemberList(columns);
  }
}
