/*
 * Profile reads run as numbered tasks: GetUsersInfo files a task in tasks_, and the store,
 * conversion and server replies carry only its number and look it up again, so a reply that comes
 * after the task ended finds nothing and stops. Fresh stored profiles go straight to the results;
 * the others pass through to_ask to the server, in several rounds if it asks for that, until
 * EndTask answers the caller. Setting the own profile and changing subscriptions use no task: what
 * they need later travels in the bound callbacks. OnLogin must run before subscriptions are of
 * use, since it loads their limits, and OnLogout answers what is still pending.
 */
#include "core/relationship/profile/user_info_logic.h"

#include <algorithm>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/json/value.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/relationship/store/friend_info_storage.h"
#include "core/relationship/wire/converted_ids.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kNickTag[] = "Tag_Profile_IM_Nick";
constexpr char kImageTag[] = "Tag_Profile_IM_Image";
constexpr char kSignatureTag[] = "Tag_Profile_IM_SelfSignature";

im::UserInfoItem TextItem(const std::string& user_id, const char* tag, const std::string& text) {
  im::UserInfoItem item;
  item.user_id = user_id;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = text;
  return item;
}

// The rows a fetched profile writes: the profile part of each fetched
// record over the user's stored row as it is now (its friend columns, which
// may have changed while the server was asked, stay), or the fetched record
// for a user without a row.
std::vector<im::FriendInfo> MergeFetchedProfiles(const std::vector<im::FriendInfo>& fetched,
                                                 const std::vector<im::FriendInfo>& rows) {
  // The map points into |rows| instead of copying, so |rows| must stay unchanged while it is used.
  // If a user had two rows, emplace would keep the first.
  std::map<std::string, const im::FriendInfo*> stored;
  for (const im::FriendInfo& row : rows) stored.emplace(row.user_id, &row);
  std::vector<im::FriendInfo> records;
  records.reserve(fetched.size());
  for (const im::FriendInfo& info : fetched) {
    auto row = stored.find(info.user_id);
    if (row == stored.end()) {
      records.push_back(info);
      continue;
    }
    im::FriendInfo record = *row->second;
    record.SetUserInfo(info);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

UserInfoLogic::UserInfoLogic() = default;

UserInfoLogic::~UserInfoLogic() {
  // The flag is true only between OnLogin and OnLogout, so after a logout there is no registration
  // left to remove.
  if (listening_) NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
}

// ---- Own profile ----

void UserInfoLogic::SetSelfInfo(const std::vector<im::UserInfoItem>& items, ResultCallback callback) {
  if (items.empty()) {
    NEROVA_LOG(kLogError, "invalid params");
    if (callback) std::move(callback).Run(6017, "invalid params");
    return;
  }
  // The filter gets a pointer to each text, so it works on a copy and the caller's items stay as
  // they were. The same copy is sent and later stored, which keeps the server and the local
  // profile on the text as the filter left it.
  std::vector<im::UserInfoItem> copy = items;
  SensitiveWordFilter* filter = SensitiveWordFilter::GetInstance();
  if (filter->IsSceneEnabled(SensitiveWordFilter::kSceneProfile)) {
    for (im::UserInfoItem& item : copy) {
      // Only the nickname and the signature are filtered; other items, such as the face URL, go
      // through unchecked. One refused text fails the whole call before anything is sent, so no
      // part of the change takes effect.
      if (item.tag != kNickTag && item.tag != kSignatureTag) continue;
      const int32_t result = filter->FilterText(&item.string_value);
      if (result != 0) {
        NEROVA_LOG(kLogError, "error_code:%d|error_message:blocked by sensitive word", result);
        if (callback) std::move(callback).Run(result, "blocked by sensitive word");
        return;
      }
    }
  }
  // Encoding is a statement of its own because the bind below moves |copy| away. Inside one call
  // the order of evaluating arguments is not fixed, and the body could be built from an emptied
  // list.
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      UserInfoCodec::EncodeSetUserInfoRequest(GetSelfTinyID(), copy);
  SendLongConnectionRequest(UserInfoCodec::kSetCommand, std::move(body),
                            base::BindOnce(&UserInfoLogic::OnSetSelfInfo, weak_factory_.GetWeakPtr(),
                                           std::move(copy), std::move(callback)));
}

// Two results are checked in turn: |code| for the request itself, then the status inside the body.
// The configuration and the store are touched only when both are 0, so they never run ahead of the
// server.
void UserInfoLogic::OnSetSelfInfo(std::vector<im::UserInfoItem> items, ResultCallback callback, int32_t code,
                                  const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  const relationship_wire::Status status = UserInfoCodec::DecodeSetUserInfoResponse(body);
  if (status.code != 0) {
    if (callback) std::move(callback).Run(status.code, status.message);
    return;
  }
  SystemConfig* config = SystemConfig::GetInstance();
  // Read, change, write back: the items are laid over the current own profile, so what the call
  // did not name keeps its value.
  im::UserInfo self = config->GetSelfUserInfo();
  self.SetUserInfoItem(items);
  config->SetSelfUserInfo(self);
  if (std::shared_ptr<FriendInfoStorage> storage = storage_.lock()) {
    const std::string self_id = GetSelfUserID();
    if (!self_id.empty() && self.user_id == self_id && self.last_update_time != 0) {
      // The whole own profile is written, as a pushed change of it is: an
      // item update would replace the custom fields the call did not name.
      storage->InsertUserInfoList({self});
    } else {
      // The own profile was not fetched yet (the configuration holds only
      // the IDs): the items alone.
      storage->UpdateUserInfo(self_id, items);
    }
  } else {
    NEROVA_LOG(kLogError, "invalid friend_info_storage_");
  }
  // A missing store is only logged above and the call still reports success, because by now the
  // server and the configuration have the change.
  if (callback) std::move(callback).Run(0, "OK");
}

// ---- Profiles of users ----

void UserInfoLogic::GetUsersInfo(const std::vector<std::string>& user_ids, const std::vector<std::string>& /*fields*/,
                                 UsersInfoCallback callback, bool force_update, bool save) {
  // Without a callback nothing is fetched, even when |save| is set.
  if (!callback) return;
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "invalid params");
    std::move(callback).Run(6017, "invalid params", {});
    return;
  }
  // Offline, a forced read becomes an ordinary one: it goes to the store, and OnStoredUsers then
  // accepts rows of any age if the network is still down.
  if (force_update && !IsNetworkConnected()) {
    NEROVA_LOG(kLogWarn, "can not force update user info when network unavailable");
    force_update = false;
  }
  // The counter is not reset at logout, so a late reply to an older task cannot hit a newer one
  // under the same number. The task is in the table before the first step starts, so a step that
  // answers at once finds it.
  const uint32_t number = ++task_counter_;
  auto task = std::make_unique<GetUsersInfoTask>();
  task->save = save;
  task->user_ids.insert(user_ids.begin(), user_ids.end());
  task->callback = std::move(callback);
  tasks_[number] = std::move(task);
  // A forced read skips the store. to_ask is still empty here, so ConvertIDs converts every
  // requested ID.
  if (force_update) {
    ConvertIDs(number);
    return;
  }
  std::shared_ptr<FriendInfoStorage> storage = storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid friend_info_storage");
    EndTask(number, 7012, "invalid friend_info_storage");
    return;
  }
  storage->GetFriendInfoList(user_ids,
                             base::BindOnce(&UserInfoLogic::OnStoredUsers, weak_factory_.GetWeakPtr(), number));
}

// The store's code is not read. A user missing from |infos|, for whatever reason, stays in
// user_ids and is asked for from the server when there is a network.
void UserInfoLogic::OnStoredUsers(uint32_t number, int32_t /*code*/, const std::string& /*message*/,
                                  const std::vector<im::FriendInfo>& infos) {
  auto it = tasks_.find(number);
  if (it == tasks_.end()) {
    NEROVA_LOG(kLogError, "invalid task");
    return;
  }
  GetUsersInfoTask* task = it->second.get();
  // Offline, a stale profile is better than none: every stored row is returned whatever its age,
  // users without a row are left out, and the code is 0.
  if (!IsNetworkConnected()) {
    for (const im::FriendInfo& info : infos) task->results.push_back(info);
    EndTask(number, 0, "");
    return;
  }
  // The setting is in seconds and the timestamps in milliseconds. With 3600 seconds the window is
  // 3600000, so a row updated at 10000000 is fresh up to 13599999 and is asked for again from
  // 13600000 on.
  const uint64_t window = static_cast<uint32_t>(SystemConfig::GetInstance()->GetUserInfoExpiredSeconds() * 1000u);
  const uint64_t now = GetServerTimeMs();
  for (const im::FriendInfo& info : infos) {
    if (now < info.last_update_time + window) {
      task->results.push_back(info);
      task->user_ids.erase(info.user_id);
    } else {
      // The stale user's ID stays in user_ids for now, so the set is empty below only if nobody is
      // left to ask for. ConvertIDs takes it out.
      task->to_ask.push_back(info);
    }
  }
  if (task->user_ids.empty()) {
    EndTask(number, 0, "");
    return;
  }
  ConvertIDs(number);
}

// |number| must name a live task, since at() throws otherwise. Both callers have just added or
// found it.
void UserInfoLogic::ConvertIDs(uint32_t number) {
  GetUsersInfoTask* task = tasks_.at(number).get();
  // Stale rows already are complete records to ask with, so only users without a row need
  // converting. Say a is fresh, b stale and c has no row: OnStoredUsers leaves {b, c}, and this
  // line leaves {c}.
  for (const im::FriendInfo& info : task->to_ask) task->user_ids.erase(info.user_id);
  if (task->user_ids.empty()) {
    SendGetRequest(number);
    return;
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      task->user_ids, base::BindOnce(&UserInfoLogic::OnConvertedIDs, weak_factory_.GetWeakPtr(), number));
}

void UserInfoLogic::OnConvertedIDs(uint32_t number, const std::map<std::string, uint64_t>& tiny_ids) {
  auto it = tasks_.find(number);
  if (it == tasks_.end()) {
    NEROVA_LOG(kLogError, "invalid task");
    return;
  }
  GetUsersInfoTask* task = it->second.get();
  for (const std::string& user_id : task->user_ids) {
    auto converted = tiny_ids.find(user_id);
    // An ID that cannot be converted is logged and dropped; the caller notices it only by its
    // absence from the results.
    if (converted == tiny_ids.end()) {
      NEROVA_LOG(kLogError, "convert userid:%s to tinyid failed", user_id.c_str());
      continue;
    }
    im::FriendInfo record;
    record.user_id = user_id;
    record.tiny_id = converted->second;
    task->to_ask.push_back(std::move(record));
  }
  // Even if no ID was converted, to_ask can hold stale rows from the store, so the request may
  // still be worth sending.
  if (!task->to_ask.empty()) {
    SendGetRequest(number);
    return;
  }
  // Nothing to ask for and nothing found means that every ID was bad, which is an error. With
  // fresh profiles at hand the call succeeds with those, despite the IDs that failed.
  if (task->results.empty()) {
    EndTask(number, kInvalidUserIDCode, "invalid userid");
  } else {
    EndTask(number, 0, "");
  }
}

// Starts one round, either the first or one that follows an "ask again" list. As in ConvertIDs,
// the task must exist.
void UserInfoLogic::SendGetRequest(uint32_t number) {
  GetUsersInfoTask* task = tasks_.at(number).get();
  ++task->rounds;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      task->codec.EncodeGetUsersInfoRequest(GetSelfTinyID(), task->to_ask);
  // Cleared once encoded, so that the next round asks only for the users the server lists again.
  task->to_ask.clear();
  if (body == nullptr || body->size() == 0) {
    EndTask(number, relationship_wire::kEncodeFailedCode, "encode request data failed");
    return;
  }
  SendLongConnectionRequest(UserInfoCodec::kGetCommand, std::move(body),
                            base::BindOnce(&UserInfoLogic::OnGetResponse, weak_factory_.GetWeakPtr(), number));
}

void UserInfoLogic::OnGetResponse(uint32_t number, int32_t code, const std::string& message,
                                  im::basic::NQCopyOnWriteBuffer body) {
  auto it = tasks_.find(number);
  if (it == tasks_.end()) {
    NEROVA_LOG(kLogError, "invalid task");
    return;
  }
  GetUsersInfoTask* task = it->second.get();
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    EndTask(number, code, message);
    return;
  }
  std::vector<im::FriendInfo> updated;
  std::vector<im::FriendInfo> ask_again;
  std::set<uint64_t> invalid;
  // The task's own codec decodes the answer to the request it encoded, which is why the codec
  // lives in the task and not on the stack.
  const relationship_wire::Status status =
      task->codec.DecodeGetUsersInfoResponse(body, GetServerTimeMs(), &updated, &ask_again, &invalid);
  // Profiles from earlier rounds are still handed over along with the error code, since EndTask
  // passes the results in every case.
  if (status.code != 0) {
    EndTask(number, status.code, status.message);
    return;
  }
  if (task->save) {
    if (std::shared_ptr<FriendInfoStorage> storage = storage_.lock()) {
      // A store edit: the friend columns are taken from the row as it is
      // when written, not from the row read before the server was asked.
      std::vector<std::string> user_ids;
      for (const im::FriendInfo& info : updated) user_ids.push_back(info.user_id);
      // The edit gets its own copy of |updated|, because the loop below still reads the list.
      if (!user_ids.empty()) storage->EditFriendInfo(user_ids, base::BindOnce(&MergeFetchedProfiles, updated));
    } else {
      NEROVA_LOG(kLogError, "invalid friend_info_storage");
    }
  }
  std::map<std::string, std::vector<im::UserInfoItem>> changes;
  // Each fetched user is announced without a comparison with the old values, so listeners may be
  // told of a nickname or face URL that is the same as before.
  for (const im::FriendInfo& info : updated) {
    task->results.push_back(info);
    changes[info.user_id] = {TextItem(info.user_id, kNickTag, info.nick_name),
                             TextItem(info.user_id, kImageTag, info.face_url)};
  }
  // Users the server calls invalid are only logged; they do not fail the call.
  if (!invalid.empty()) {
    std::string line = "invalid_users:";
    bool first = true;
    for (uint64_t tiny_id : invalid) {
      line += (first ? "" : ",") + std::string("<tinyid:") + std::to_string(tiny_id) + ">";
      first = false;
    }
    NEROVA_LOG(kLogError, "%s", line.c_str());
  }
  // The event's listeners may call back into this object; the task is
  // looked up again afterwards.
  if (!changes.empty()) NotifyCenter::GetInstance()->Post(kProfileChangedEvent, changes, false);
  it = tasks_.find(number);
  if (it == tasks_.end()) return;
  task = it->second.get();
  if (ask_again.empty()) {
    EndTask(number, 0, "");
    return;
  }
  // |rounds| was raised before sending, so the reply to the first request sees 1. The reply to the
  // 16th sees 16 and ends the task with code 0 and what was found, even if the server still lists
  // users.
  if (task->rounds >= kMaxRequestRounds) {
    NEROVA_LOG(kLogError, "too many requests for one call, rounds:%u", task->rounds);
    EndTask(number, 0, "");
    return;
  }
  task->to_ask = std::move(ask_again);
  SendGetRequest(number);
}

// Takes the task out of the table before running the callback, so a callback that starts another
// read or triggers a logout cannot meet or answer this task again. The local pointer keeps the
// results alive during the call. Callers must not touch their task pointer afterwards; an unknown
// number is ignored.
void UserInfoLogic::EndTask(uint32_t number, int32_t code, const std::string& message) {
  auto it = tasks_.find(number);
  if (it == tasks_.end()) return;
  std::unique_ptr<GetUsersInfoTask> task = std::move(it->second);
  tasks_.erase(it);
  if (task->callback) std::move(task->callback).Run(code, message, task->results);
}

// ---- Subscriptions ----

void UserInfoLogic::SubscribeUserInfo(const std::vector<std::string>& user_ids, ResultCallback callback) {
  if (user_ids.empty()) {
    if (callback) std::move(callback).Run(6017, "invalid params, user_id_list is empty");
    return;
  }
  Subscribe(user_ids, true, std::move(callback));
}

void UserInfoLogic::UnsubscribeUserInfo(const std::vector<std::string>& user_ids, ResultCallback callback) {
  if (user_ids.empty()) {
    // There is nothing to convert or count, so the request is built at once. |all| marks the empty
    // list as intended.
    OnSubscribeConverted(false, true, std::move(callback), {});
    return;
  }
  Subscribe(user_ids, false, std::move(callback));
}

void UserInfoLogic::Subscribe(const std::vector<std::string>& user_ids, bool subscribe, ResultCallback callback) {
  // Duplicates are removed first and do not count against the limit: with a limit of 100, a list
  // of 120 entries naming 90 users passes.
  const std::set<std::string> distinct(user_ids.begin(), user_ids.end());
  // The own ID anywhere in the list refuses the whole call, not just that entry.
  if (distinct.count(GetSelfUserID()) != 0) {
    if (callback) {
      std::move(callback).Run(6017, subscribe ? "invalid params, cannot subscribe yourself"
                                              : "invalid params, cannot unsubscribe yourself");
    }
    return;
  }
  // Both limits are 0 until LoadConfig has run, and until then every non-empty list is refused
  // here.
  const uint64_t limit = subscribe ? max_user_count_per_subscribe_ : max_user_count_per_unsubscribe_;
  if (distinct.size() > limit) {
    if (callback) {
      std::move(callback).Run(6017, "total count of userid exceeds max limit:" + std::to_string(limit));
    }
    return;
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      distinct, base::BindOnce(&UserInfoLogic::OnSubscribeConverted, weak_factory_.GetWeakPtr(), subscribe, false,
                               std::move(callback)));
}

void UserInfoLogic::OnSubscribeConverted(bool subscribe, bool all, ResultCallback callback,
                                         const std::map<std::string, uint64_t>& tiny_ids) {
  auto [ids, users] = relationship_wire::SplitConvertedIDs(tiny_ids);
  // This check matters most for unsubscribing: without it, a list whose conversion failed entirely
  // would go out empty and mean every user. If only some IDs convert, the request covers just
  // those.
  if (ids.empty() && !all) {
    if (callback) std::move(callback).Run(7002, "convert all userid to tinyid failed");
    return;
  }
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body =
      subscribe ? UserInfoCodec::EncodeSubscribeUserInfoRequest(GetSelfTinyID(), ids)
                : UserInfoCodec::EncodeUnsubscribeUserInfoRequest(GetSelfTinyID(), ids);
  // The response handler is static and bound without a weak pointer, so the caller gets its answer
  // even if this object is gone by then. |users| goes along to put user IDs into the log.
  SendLongConnectionRequest(subscribe ? UserInfoCodec::kSubscribeCommand : UserInfoCodec::kUnsubscribeCommand,
                            std::move(body),
                            base::BindOnce(&UserInfoLogic::OnSubscribeResponse, std::move(users),
                                           std::move(callback)));
}

void UserInfoLogic::OnSubscribeResponse(std::map<uint64_t, std::string> users, ResultCallback callback, int32_t code,
                                        const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message);
    return;
  }
  UserInfoCodec::Failures failures;
  const relationship_wire::Status status = UserInfoCodec::DecodeSubscribeResponse(body, &failures);
  if (status.code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", status.code, status.message.c_str());
    if (callback) std::move(callback).Run(status.code, status.message);
    return;
  }
  // Failures of single users are logged but not reported: the callback below still gets 0. A tiny
  // ID that is not in |users|, as after unsubscribing from everyone, is logged with an empty user
  // ID.
  if (!failures.empty()) {
    std::string line = "failed cases:";
    bool first = true;
    for (const auto& [tiny_id, failure] : failures) {
      auto user = users.find(tiny_id);
      line += std::string(first ? "" : ",") + "<tinyid:" + std::to_string(tiny_id) +
              "|userid:" + (user != users.end() ? user->second : std::string()) +
              "|error_code:" + std::to_string(failure.first) + "|error_message:" + failure.second + ">";
      first = false;
    }
    NEROVA_LOG(kLogError, "%s", line.c_str());
  }
  if (callback) std::move(callback).Run(0, "OK");
}

// ---- Login, logout, configuration ----

void UserInfoLogic::OnLogin() {
  // The flag keeps a second login without a logout between from registering twice.
  if (!listening_) {
    listening_ = true;
    NotifyCenter::GetInstance()->Register(kServerConfigUpdatedEvent, this,
                                          base::BindRepeating(&UserInfoLogic::LoadConfig, weak_factory_.GetWeakPtr()));
  }
  // The event only tells of later updates, so the present configuration is read here.
  LoadConfig();
  const std::string self_id = GetSelfUserID();
  if (self_id.empty()) return;
  // Forced, so that the server is asked even if the stored row is fresh, and saved, so that the
  // store gets the answer.
  GetUsersInfo({self_id}, {},
               base::BindOnce(&UserInfoLogic::OnSelfInfoFetched, weak_factory_.GetWeakPtr(), self_id), true, true);
}

void UserInfoLogic::OnSelfInfoFetched(const std::string& self_id, int32_t code, const std::string& message,
                                      const std::vector<im::UserInfo>& infos) {
  // A logout answers the pending read with kLogoutCode and so ends here, leaving the
  // configuration's own profile as it is.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return;
  }
  for (const im::UserInfo& info : infos) {
    if (info.user_id == self_id) SystemConfig::GetInstance()->SetSelfUserInfo(info);
  }
}

void UserInfoLogic::OnLogout() {
  if (listening_) {
    listening_ = false;
    NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
  }
  // The table is emptied before any callback runs: a callback may call GetUsersInfo, which would
  // otherwise add to the map being walked. A moved-from map has no guaranteed content, hence the
  // clear().
  std::map<uint32_t, std::unique_ptr<GetUsersInfoTask>> pending = std::move(tasks_);
  tasks_.clear();
  for (auto& [number, task] : pending) {
    // Profiles found before the logout are passed along with the code.
    if (task->callback) std::move(task->callback).Run(kLogoutCode, "", task->results);
  }
}

void UserInfoLogic::LoadConfig() {
  // Starting from the defaults means that a key dropped from the configuration returns its limit
  // to 100 instead of keeping the last value. A value of 0 counts as not set: 50 gives 50, 0 gives
  // 100.
  max_user_count_per_subscribe_ = kDefaultSubscribeLimit;
  max_user_count_per_unsubscribe_ = kDefaultSubscribeLimit;
  const imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue("subscribe_user_info_config");
  if (config.HasKey("max_user_count_per_subscribe")) {
    const uint64_t value = config["max_user_count_per_subscribe"].ToUInt64();
    if (value != 0) max_user_count_per_subscribe_ = value;
  }
  if (config.HasKey("max_user_count_per_unsubscribe")) {
    const uint64_t value = config["max_user_count_per_unsubscribe"].ToUInt64();
    if (value != 0) max_user_count_per_unsubscribe_ = value;
  }
}
