/*
 * Answers friend list and friend information reads from the store or the server, and carries edits
 * and server events to the store, the app's observer and the notify center. Two sets steer the
 * reads: friend_ids_ limits list reads from the store, and fetched_ids_ marks users whose rows may
 * be reused without asking the server. GetFriendsInfo and the read behind a custom field edit go
 * to the store first and may continue to the server, while a refresh goes straight to the server.
 * OnLogin and OnLogout empty both sets, so what one login learnt does not steer the next.
 */
#include "core/relationship/friend/friend_info_logic.h"

#include <algorithm>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "core/relationship/store/friend_info_storage.h"
#include "core/relationship/wire/friend_info_codec.h"
#include "core/services/report/data_report.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// PostRemark compares this tag as a whole; it also labels the remark in the change event built
// after a download.
constexpr char kRemarkTag[] = "Tag_SNS_IM_Remark";
// Matched as a substring of an item's tag, so "Tag_SNS_Custom_Level" counts as a custom field.
constexpr char kFriendCustomTag[] = "Tag_SNS_Custom_";

// Relation types 1 and 3 count as being in the user's own friend list: such users join friend_ids_
// when fetched, and their fetched rows do not expire by age.
bool InfoLogicInMyList(int64_t relation_type) { return relation_type == 1 || relation_type == 3; }

im::FriendInfoGetResult ResultOf(const im::FriendInfo& info) {
  im::FriendInfoGetResult result;
  result.user_id = info.user_id;
  result.relation_type = static_cast<uint32_t>(info.relation_type);
  result.result_code = 0;
  result.result_info = "OK";
  result.friend_info = info;
  return result;
}

im::UserInfoItem TextItem(const std::string& user_id, const char* tag, const std::string& text) {
  im::UserInfoItem item;
  item.user_id = user_id;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = text;
  return item;
}

}  // namespace

FriendInfoLogic::FriendInfoLogic() = default;

// The registration lasts from OnLogin to OnLogout, so it has to be undone here when the object
// dies while logged in.
FriendInfoLogic::~FriendInfoLogic() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kNetworkChangedEvent, this);
}

// Both fetchers complete profiles through the delegate. With a null one, the list fetcher answers
// 7012 after the tiny IDs have been converted.
void FriendInfoLogic::SetUserInfoDelegate(UserInfoDelegate* delegate) {
  friend_list_fetcher_.SetUserInfoDelegate(delegate);
  friend_info_fetcher_.SetUserInfoDelegate(delegate);
}

// ---- Friend list ----

void FriendInfoLogic::GetFriendList(FriendListCallback callback) {
  // The server is asked while the list is not synchronized and the network is up. Offline, the
  // store answers with the friends known so far, even after a network loss cleared the flag, as
  // friend_ids_ survives that.
  NEROVA_LOG(kLogInfo, "get friend list");
  if (!friend_list_synchronized_ && IsNetworkConnected()) {
    friend_list_fetcher_.GetFriendList(
        base::BindOnce(&FriendInfoLogic::OnGetFriendListFromServer, weak_factory_.GetWeakPtr(), std::move(callback)));
    return;
  }
  GetFriendListFromStorage(std::move(callback));
}

// Runs once for each waiting call, as the fetcher shares one download among them; a repeated run
// writes the same friends again. A failure leaves the flag, the set and the rows as they were, so
// a later call can try the server again.
void FriendInfoLogic::OnGetFriendListFromServer(FriendListCallback callback, int32_t code, const std::string& message,
                                                const std::vector<im::FriendInfo>& friends) {
  DataReport::GetInstance()->ReportIMEvent(7, static_cast<uint32_t>(code), message, "", 0, "", 0, 4);
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message, friends);
    return;
  }
  // Replaced rather than extended, so a user who is no longer on the server's list drops out of
  // later reads from the store.
  friend_ids_.clear();
  // A friend whose tiny ID did not convert has no user ID: it is answered
  // but not stored, as rows are keyed by user ID.
  std::vector<im::FriendInfo> to_store;
  for (const im::FriendInfo& info : friends) {
    if (info.user_id.empty()) continue;
    friend_ids_.insert(info.user_id);
    to_store.push_back(info);
  }
  friend_list_synchronized_ = true;
  if (std::shared_ptr<FriendInfoStorage> storage = storage_.lock()) {
    storage->InsertFriendInfo(to_store);
  } else {
    NEROVA_LOG(kLogError, "invalid friend_info_storage_");
  }
  // With no user marked as fetched, the next GetFriendsInfo for any of them asks the server again
  // while the network is up, although the list has just been stored.
  fetched_ids_.clear();
  NEROVA_LOG(kLogInfo, "count:%zu", friends.size());
  if (callback) std::move(callback).Run(0, message, friends);
}

// Rows are selected by friend_ids_, not by what the store holds, so rows of users not learnt as
// friends since login stay out of the answer.
void FriendInfoLogic::GetFriendListFromStorage(FriendListCallback callback) {
  std::shared_ptr<FriendInfoStorage> storage = storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid friend_info_storage_");
    if (callback) std::move(callback).Run(7012, "invalid friend_info_storage_", {});
    return;
  }
  // Knowing no friends is an answer, not an error: code 0 with an empty list.
  if (friend_ids_.empty()) {
    if (callback) std::move(callback).Run(0, "empty friendlist", {});
    return;
  }
  storage->GetFriendInfoList(
      std::vector<std::string>(friend_ids_.begin(), friend_ids_.end()),
      base::BindOnce(
          [](FriendListCallback callback, int32_t code, const std::string& message,
             const std::vector<im::FriendInfo>& infos) {
            if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
            NEROVA_LOG(kLogInfo, "count:%zu", infos.size());
            if (callback) std::move(callback).Run(code, message, infos);
          },
          std::move(callback)));
}

// ---- Friend information ----

void FriendInfoLogic::GetFriendsInfo(const std::vector<std::string>& user_ids, FriendsInfoCallback callback) {
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "empty user_id_list");
    if (callback) std::move(callback).Run(6017, "empty user_id_list", {});
    return;
  }
  GetFriendsInfoFromStorage(user_ids, std::move(callback));
}

// Despite its name this can reach the server, as OnStoredFriendsInfo downloads what the store
// cannot serve. That method gets its own copy of the ID list and strikes users off it.
void FriendInfoLogic::GetFriendsInfoFromStorage(const std::vector<std::string>& user_ids,
                                                FriendsInfoCallback callback) {
  std::shared_ptr<FriendInfoStorage> storage = storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid friend_info_storage_");
    if (callback) std::move(callback).Run(7012, "invalid friend_info_storage_", {});
    return;
  }
  storage->GetFriendInfoList(user_ids, base::BindOnce(&FriendInfoLogic::OnStoredFriendsInfo,
                                                      weak_factory_.GetWeakPtr(), user_ids, std::move(callback)));
}

// Strikes users with a good row off user_ids; what is left is what the server must be asked for:
// users without a row, users not marked as fetched, and fetched non-friends whose row is too old.
// The store's code is not looked at, since users it gave no row for simply stay in the list.
void FriendInfoLogic::OnStoredFriendsInfo(std::vector<std::string> user_ids, FriendsInfoCallback callback,
                                          int32_t /*code*/, const std::string& /*message*/,
                                          const std::vector<im::FriendInfo>& infos) {
  // In milliseconds: 600 seconds give 600000. The row of a fetched non-friend updated at 1000000
  // is then good up to and including 1600000, and the user is asked for again from 1600001.
  const uint64_t window = static_cast<uint32_t>(SystemConfig::GetInstance()->GetUserInfoExpiredSeconds() * 1000u);
  const uint64_t now = GetServerTimeMs();
  std::vector<im::FriendInfoGetResult> stored;
  for (const im::FriendInfo& info : infos) {
    // Stale rows are kept too, as the fallback when the server cannot be asked or does not return
    // the user.
    stored.push_back(ResultOf(info));
    const bool good = fetched_ids_.count(info.user_id) != 0 &&
                      (InfoLogicInMyList(info.relation_type) || now <= info.last_update_time + window);
    if (!good) continue;
    auto first = std::find(user_ids.begin(), user_ids.end(), info.user_id);
    if (first != user_ids.end()) user_ids.erase(first);
  }
  // Offline, the caller gets whatever the store had, stale rows included; users without a row are
  // missing from the answer.
  if (!user_ids.empty() && IsNetworkConnected()) {
    friend_info_fetcher_.GetFriendsInfo(
        user_ids, base::BindOnce(&FriendInfoLogic::OnGetFriendsInfoFromServer, weak_factory_.GetWeakPtr(),
                                 std::move(stored), std::move(callback)));
    return;
  }
  if (callback) std::move(callback).Run(0, "OK", stored);
}

// A failed download is not an error to the caller: the stored rows, plus any results that did
// arrive, are answered with code 0. With A stored, A and B asked and nothing fetched, the answer
// is A alone.
void FriendInfoLogic::OnGetFriendsInfoFromServer(std::vector<im::FriendInfoGetResult> stored,
                                                 FriendsInfoCallback callback, int32_t code,
                                                 const std::string& message,
                                                 const std::vector<im::FriendInfoGetResult>& fetched) {
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  std::map<std::string, std::vector<im::UserInfoItem>> changes;
  std::vector<im::FriendInfo> to_store;
  for (const im::FriendInfoGetResult& result : fetched) {
    // friend_ids_ also grows here, between list downloads, so a newly added friend shows up in
    // list reads from the store.
    if (InfoLogicInMyList(result.relation_type)) friend_ids_.insert(result.user_id);
    fetched_ids_.insert(result.user_id);
    const im::FriendInfo& info = result.friend_info;
    changes[result.user_id] = {TextItem(result.user_id, "Tag_Profile_IM_Nick", info.nick_name),
                               TextItem(result.user_id, "Tag_Profile_IM_Image", info.face_url),
                               TextItem(result.user_id, kRemarkTag, info.remark)};
    to_store.push_back(info);
  }
  // Posted for every fetched user, whether or not a value differs from the stored one.
  if (!changes.empty()) NotifyCenter::GetInstance()->Post(kProfileChangedEvent, changes, false);
  if (!to_store.empty()) {
    if (std::shared_ptr<FriendInfoStorage> storage = storage_.lock()) {
      storage->InsertFriendInfo(to_store);
    } else {
      NEROVA_LOG(kLogError, "invalid friend_info_storage_");
    }
  }
  // Keyed by user ID, so each user appears once and the answer is in user ID order. Fetched
  // results go in last and win: stored a and b with fetched b and c give a, the fetched b, and c.
  std::map<std::string, im::FriendInfoGetResult> merged;
  for (im::FriendInfoGetResult& result : stored) merged[result.user_id] = std::move(result);
  for (const im::FriendInfoGetResult& result : fetched) merged[result.user_id] = result;
  std::vector<im::FriendInfoGetResult> answer;
  answer.reserve(merged.size());
  for (auto& [user_id, result] : merged) answer.push_back(std::move(result));
  if (callback) std::move(callback).Run(0, "OK", answer);
}

// Skips the store and passes an empty stored list, so the observer hears of fetched results alone.
// Going through OnGetFriendsInfoFromServer updates both sets, posts the change event and hands the
// rows to the store before OnRefreshed runs. The session is bound now, for OnRefreshed to compare.
void FriendInfoLogic::RefreshFriendInfo(const std::vector<std::string>& user_ids) {
  if (user_ids.empty()) return;
  friend_info_fetcher_.GetFriendsInfo(
      user_ids, base::BindOnce(&FriendInfoLogic::OnGetFriendsInfoFromServer, weak_factory_.GetWeakPtr(),
                               std::vector<im::FriendInfoGetResult>(),
                               base::BindOnce(&FriendInfoLogic::OnRefreshed, weak_factory_.GetWeakPtr(), session_)));
}

void FriendInfoLogic::OnRefreshed(uint64_t session, int32_t code, const std::string& message,
                                  const std::vector<im::FriendInfoGetResult>& results) {
  // A refresh interrupted by logout arrives here as code 0 with no results, so the code cannot
  // reveal it; the session number does.
  if (session != session_) return;
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
  std::vector<im::FriendInfo> added;
  for (const im::FriendInfoGetResult& result : results) {
    if (result.result_code == 0) added.push_back(result.friend_info);
  }
  if (std::shared_ptr<im::IMRelationshipObserver> observer = observer_.lock()) observer->OnFriendListAdded(added);
}

// Taking the users out of friend_ids_ hides them from list reads from the store without a new
// download. The observer is told even when the store is gone.
void FriendInfoLogic::NotifyDeleteFriendEvent(const std::vector<std::string>& user_ids) {
  if (user_ids.empty()) return;
  for (const std::string& user_id : user_ids) friend_ids_.erase(user_id);
  if (std::shared_ptr<FriendInfoStorage> storage = storage_.lock()) {
    storage->DeleteFriendList(user_ids);
  } else {
    NEROVA_LOG(kLogError, "invalid friend_info_storage_");
  }
  if (std::shared_ptr<im::IMRelationshipObserver> observer = observer_.lock()) observer->OnFriendListDeleted(user_ids);
}

// ---- Setting friend information ----

void FriendInfoLogic::SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items,
                                    ResultCallback callback) {
  // The server is changed first and the store follows after its success: the user ID is converted
  // to a tiny ID, the update is sent, and the response handler edits the local row.
  if (user_id.empty() || items.empty()) {
    NEROVA_LOG(kLogError, "invalid params");
    if (callback) std::move(callback).Run(6017, "invalid params");
    return;
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      {user_id}, base::BindOnce(&FriendInfoLogic::HandleIDConvertResponse, weak_factory_.GetWeakPtr(), user_id,
                                items, std::move(callback)));
}

void FriendInfoLogic::HandleIDConvertResponse(std::string user_id, std::vector<im::UserInfoItem> items,
                                              ResultCallback callback,
                                              const std::map<std::string, uint64_t>& tiny_ids) {
  // Only the asked user's own entry counts.
  auto converted = tiny_ids.find(user_id);
  if (converted == tiny_ids.end()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(6011, "invalid friend userid");
    return;
  }
  // Encoded before the call whose other argument moves the items away.
  auto body = FriendInfoCodec::EncodeSetFriendInfoRequest(GetSelfTinyID(), converted->second, items);
  SendLongConnectionRequest(
      FriendInfoCodec::kSetFriendInfoCommand, std::move(body),
      base::BindOnce(&FriendInfoLogic::HandleSetFriendInfoResponse, weak_factory_.GetWeakPtr(), std::move(user_id),
                     std::move(items), std::move(callback)));
}

// Three checks must pass before local state changes: the request's own code, the status decoded
// from the body, and a tiny ID other than 0. After that a custom field leads to a merge of the
// whole record, while other items are written directly by tiny ID.
void FriendInfoLogic::HandleSetFriendInfoResponse(std::string user_id, std::vector<im::UserInfoItem> items,
                                                  ResultCallback callback, int32_t code, const std::string& message,
                                                  im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  uint64_t tiny_id = 0;
  const relationship_wire::Status status = FriendInfoCodec::DecodeSetFriendInfoResponse(body, &tiny_id);
  if (status.code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", status.code, status.message.c_str());
    if (callback) std::move(callback).Run(status.code, status.message);
    return;
  }
  if (tiny_id == 0) {
    NEROVA_LOG(kLogError, "invalid tinyid");
    if (callback) std::move(callback).Run(7002, "invalid tinyid");
    return;
  }
  bool custom = false;
  // One custom item sends the whole call down the merge path: a remark set together with
  // "Tag_SNS_Custom_Level" is written and announced by MergeFriendCustomInfo.
  for (const im::UserInfoItem& item : items) custom = custom || item.tag.find(kFriendCustomTag) != std::string::npos;
  if (custom) {
    // The whole record is read and written back, so the friend fields the
    // call does not name stay.
    GetFriendsInfoFromStorage({user_id}, base::BindOnce(&FriendInfoLogic::MergeFriendCustomInfo,
                                                        weak_factory_.GetWeakPtr(), tiny_id, std::move(items)));
    // The server has accepted the change, so the caller is answered here and does not learn how
    // the local merge ends.
    if (callback) std::move(callback).Run(0, "OK");
    return;
  }
  if (std::shared_ptr<FriendInfoStorage> storage = storage_.lock()) {
    storage->UpdateUserInfo(tiny_id, items);
  } else {
    NEROVA_LOG(kLogError, "invalid friend_info_storage_");
  }
  // The items are still intact here, as the path that moves them away has already returned.
  PostRemark(user_id, tiny_id, items);
  if (callback) std::move(callback).Run(0, "OK");
}

void FriendInfoLogic::MergeFriendCustomInfo(uint64_t tiny_id, std::vector<im::UserInfoItem> items, int32_t /*code*/,
                                            const std::string& /*message*/,
                                            const std::vector<im::FriendInfoGetResult>& results) {
  // Without a record there is no local write and no remark event, although the server already
  // holds the change.
  if (results.empty()) {
    NEROVA_LOG(kLogWarn, "friend info not exist in local storage");
    return;
  }
  const im::FriendInfoGetResult& first = results.front();
  if (first.result_code != 0) return;
  if (std::shared_ptr<FriendInfoStorage> storage = storage_.lock()) {
    // A store edit: the items go into the row as it is when written, so a
    // change of the friend written since the read above stays.
    im::FriendInfo read = first.friend_info;
    const std::string user_id = read.user_id;  // read is moved in the same call
    storage->EditFriendInfo(
        {user_id}, base::BindOnce(
                       [](im::FriendInfo read, std::vector<im::UserInfoItem> items,
                          const std::vector<im::FriendInfo>& rows) {
                         // The row found at the time of the edit wins. The earlier copy stands in
                         // when the store has no row, so the items are still saved.
                         im::FriendInfo info = rows.empty() ? std::move(read) : rows.front();
                         info.SetUserInfoItem(items);
                         return std::vector<im::FriendInfo>{std::move(info)};
                       },
                       std::move(read), items));
  } else {
    NEROVA_LOG(kLogError, "invalid friend_info_storage_");
  }
  // The edit was given a copy of the items, so they can still be read here.
  PostRemark(first.user_id, tiny_id, items);
}

// Announces a changed remark; other tags raise no event here. The first remark item is posted and
// later ones are passed over. It is copied so that the user ID and tiny ID can be filled in
// without touching the caller's items.
void FriendInfoLogic::PostRemark(const std::string& user_id, uint64_t tiny_id,
                                 const std::vector<im::UserInfoItem>& items) {
  for (const im::UserInfoItem& item : items) {
    if (item.tag != kRemarkTag) continue;
    im::UserInfoItem remark = item;
    remark.user_id = user_id;
    remark.tiny_id = tiny_id;
    std::map<std::string, std::vector<im::UserInfoItem>> changes{{user_id, {remark}}};
    NotifyCenter::GetInstance()->Post(kProfileChangedEvent, changes, false);
    return;
  }
}

// ---- Search ----

void FriendInfoLogic::SearchFriends(const im::FriendSearchParam& param, FriendsInfoCallback callback) {
  std::shared_ptr<FriendInfoStorage> storage = storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid friend_info_storage_");
    if (callback) std::move(callback).Run(7012, "invalid friend_info_storage_", {});
    return;
  }
  // The fields are bit flags: 1 and 4 combine to 5 and pass, while 8 alone has none of the three
  // lowest bits and is refused with 6017.
  uint32_t mask = 0;
  for (uint32_t field : param.search_field_list) mask |= field;
  if ((mask & 7u) == 0) {
    NEROVA_LOG(kLogError, "search field:%u is invalid", mask);
    if (callback) std::move(callback).Run(6017, "search field is invalid", {});
    return;
  }
  std::vector<std::string> keywords;
  // Blank keywords are dropped before the count is checked, so five real keywords and a blank one
  // still pass, while a list of blanks is refused.
  for (const std::string& keyword : param.keyword_list) {
    std::string trimmed = CommonUtil::TrimString(keyword);
    if (!trimmed.empty()) keywords.push_back(std::move(trimmed));
  }
  if (keywords.empty() || keywords.size() > kMaxSearchKeywords) {
    NEROVA_LOG(kLogError, "after trim, keyword_list is invalid");
    if (callback) std::move(callback).Run(6017, "after trim, keyword_list is invalid", {});
    return;
  }
  std::string keyword_text;
  for (const std::string& keyword : keywords) keyword_text += " " + keyword;
  std::vector<std::string> names;
  if (mask & FriendInfoStorage::kSearchUserID) names.push_back("UserID");
  if (mask & FriendInfoStorage::kSearchNickName) names.push_back("NickName");
  if (mask & FriendInfoStorage::kSearchRemark) names.push_back("Remark");
  NEROVA_LOG(kLogInfo, "keyword_list:%s|search_field:%s", keyword_text.c_str(),
             CommonUtil::JoinString(names, ",").c_str());
  storage->SearchFriends(
      keywords, mask,
      base::BindOnce(
          [](FriendsInfoCallback callback, int32_t code, const std::string& message,
             const std::vector<im::FriendInfo>& infos) {
            std::vector<im::FriendInfoGetResult> results;
            for (const im::FriendInfo& info : infos) results.push_back(ResultOf(info));
            if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
            if (!callback) return;
            // Finding nobody is a success to the caller, so the store's not-found code is turned
            // into 0.
            if (code == FriendInfoStorage::kNotFoundCode || code == 0) {
              std::move(callback).Run(0, "OK", results);
            } else {
              std::move(callback).Run(code, message, results);
            }
          },
          std::move(callback)));
}

// ---- Login, logout, network ----

void FriendInfoLogic::OnLogin() {
  friend_list_synchronized_ = false;
  friend_ids_.clear();
  fetched_ids_.clear();
  // Keeps a second login without a logout in between from registering twice.
  if (!listening_) {
    listening_ = true;
    NotifyCenter::GetInstance()->Register(
        kNetworkChangedEvent, this, base::BindRepeating(&FriendInfoLogic::OnNetworkChanged, weak_factory_.GetWeakPtr()));
  }
}

void FriendInfoLogic::OnLogout() {
  // Must come before the fetchers are reset, because Reset answers the pending requests and a
  // refresh among them is recognised by its old number.
  ++session_;
  friend_list_synchronized_ = false;
  friend_ids_.clear();
  fetched_ids_.clear();
  // Waiting list calls are answered 7009 from inside this call. They take the failure branch of
  // OnGetFriendListFromServer, which leaves the sets cleared above empty.
  friend_list_fetcher_.Reset();
  friend_info_fetcher_.Reset();
  if (listening_) {
    listening_ = false;
    NotifyCenter::GetInstance()->Unregister(kNetworkChangedEvent, this);
  }
}

// After a loss the next GetFriendList with a connection downloads the list again; the return of
// the network starts nothing by itself. friend_ids_ is kept, so offline reads still find the known
// friends.
void FriendInfoLogic::OnNetworkChanged(bool connected) {
  if (!connected) friend_list_synchronized_ = false;
}
