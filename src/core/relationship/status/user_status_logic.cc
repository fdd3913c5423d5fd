/*
 * Turns requests made by user ID into server commands made by tiny ID, and brings answers and
 * pushed changes back to user IDs. A request is checked and freed of duplicates, IDConvertor maps
 * its users, then a Send method encodes the body and binds a handler that decodes the answer and
 * runs the caller's callback. Pushed notices go the other way, from tiny IDs to user IDs, and end
 * at the observer. The per-call limits start at 0, so OnLogin has to run before a request naming
 * other users can pass its limit check.
 */
#include "core/relationship/status/user_status_logic.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/foundation/time/time_util.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kInvalidParamsCode = 6017;
constexpr int32_t kNoTinyIDCode = 7002;

// An absent code reads as 0, which the callers take as success; an absent text gives an empty
// message.
void UserStatusLogicReadResult(const base::Value& result, int32_t* code, std::string* message) {
  *code = static_cast<int32_t>(result.FindInt64Key("uint32_code").value_or(0));
  const std::string* text = result.FindStringKey("bytes_err_msg");
  *message = text ? *text : std::string();
}

std::string LimitText(uint64_t limit) {
  return "total count of userid exceeds max limit:" + std::to_string(limit);
}

}  // namespace

// A center passed in must outlive the login, because the raw pointer is used again to unregister.
UserStatusLogic::UserStatusLogic(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

UserStatusLogic::~UserStatusLogic() {
  if (!listening_) return;
  notify_center_->Unregister(kNotificationEvent, this);
  notify_center_->Unregister(kServerConfigUpdatedEvent, this);
}

// A repeated login does not register again, since |listening_| is already set, but it does reload
// the limits.
void UserStatusLogic::OnLogin() {
  if (!listening_) {
    listening_ = true;
    notify_center_->Register(
        kNotificationEvent, this,
        base::BindRepeating(&UserStatusLogic::OnReceiveUserStatusChangedNotify, weak_factory_.GetWeakPtr()));
    notify_center_->Register(kServerConfigUpdatedEvent, this,
                             base::BindRepeating(&UserStatusLogic::LoadConfig, weak_factory_.GetWeakPtr()));
  }
  // Called directly as well as on the config event: until the first load the limits are 0, which
  // refuses even a single user (1 > 0).
  LoadConfig();
}

// Stops notices and config updates only. Limits and observer stay as they are, and conversions or
// requests under way are not cancelled, so their callbacks can still run after logout.
void UserStatusLogic::OnLogout() {
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
  notify_center_->Unregister(kServerConfigUpdatedEvent, this);
}

void UserStatusLogic::LoadConfig() {
  // Back to the defaults first, so a key that the new config no longer has does not keep its old
  // value. A config with only a query value of 200 gives 200, 100 and 100.
  max_user_count_per_query_ = 500;
  max_user_count_per_subscribe_ = 100;
  max_user_count_per_unsubscribe_ = 100;
  const imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue("subscribe_user_status_config");
  for (auto [key, limit] : {std::pair{"max_user_count_per_query", &max_user_count_per_query_},
                            std::pair{"max_user_count_per_subscribe", &max_user_count_per_subscribe_},
                            std::pair{"max_user_count_per_unsubscribe", &max_user_count_per_unsubscribe_}}) {
    if (!config.HasKey(key)) continue;
    const uint64_t value = config[key].ToUInt64();
    // A limit of 0 would refuse every list that names another user, so a 0 leaves the default in
    // place.
    if (value != 0) *limit = value;
  }
}

// ---- Helpers ----

im::UserStatus UserStatusLogic::SelfStatus() {
  // Put together locally, without a request: the type is fixed at 1, and the time is that of this
  // call, not of the last change.
  im::UserStatus status;
  status.user_id = GetSelfUserID();
  status.tiny_id = GetSelfTinyID();
  status.status_type = 1;
  status.status_time = static_cast<uint32_t>(GetServerTimeSeconds());
  status.custom_status = GetSelfCustomStatus();
  return status;
}

// For user_ids [b, a, c] and tiny_ids {a:7, b:9, c:0} the result is [9, 7] and |users| becomes
// {7:a, 9:b}; a tiny ID of 0 counts as not converted.
std::vector<uint64_t> UserStatusLogic::Converted(const std::vector<std::string>& user_ids,
                                                 const std::map<std::string, uint64_t>& tiny_ids,
                                                 std::map<uint64_t, std::string>* users) {
  std::vector<uint64_t> out;
  for (const std::string& user_id : user_ids) {
    auto found = tiny_ids.find(user_id);
    if (found == tiny_ids.end() || found->second == 0) {
      NEROVA_LOG(kLogError, "convert userid:%s to tinyid failed", user_id.c_str());
      continue;
    }
    out.push_back(found->second);
    (*users)[found->second] = user_id;
  }
  return out;
}

// Writes the users refused inside an otherwise successful answer as one log line. The caller is
// not told of them: its callback still gets 0 and "ok".
void UserStatusLogic::LogFailures(const UserStatusCodec::FailureMap& failures,
                                  const std::map<uint64_t, std::string>& users) {
  if (failures.empty()) return;
  std::string text = "failed cases:";
  for (const auto& [tiny_id, failure] : failures) {
    auto user = users.find(tiny_id);
    char line[128];
    // Only fixed text and a number pass through the 128-byte buffer. User ID and error text can
    // have any length, so they are appended to the string directly and not cut.
    snprintf(line, sizeof(line), "<tinyid:%llu|userid:", static_cast<unsigned long long>(tiny_id));
    text += line;
    text += user == users.end() ? "" : user->second;
    snprintf(line, sizeof(line), "|error_code:%llu|error_message:", static_cast<unsigned long long>(failure.first));
    text += line;
    text += failure.second + ">,";
  }
  text.pop_back();
  NEROVA_LOG(kLogError, "%s", text.c_str());
}

// ---- Reading ----

void UserStatusLogic::GetUserStatus(const std::vector<std::string>& user_ids, StatusesCallback callback) {
  if (user_ids.empty()) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid params", {});
    return;
  }
  // Duplicates collapse in the set, and the login user is taken out because that status is filled
  // in locally. With self "me", [b, me, a, b] sets |include_self| and leaves {a, b}.
  const std::string self = GetSelfUserID();
  bool include_self = false;
  std::set<std::string> others;
  for (const std::string& user_id : user_ids) {
    if (user_id == self) {
      include_self = true;
    } else {
      others.insert(user_id);
    }
  }
  if (others.empty()) {
    if (callback) std::move(callback).Run(0, "ok", {SelfStatus()});
    return;
  }
  // The limit itself is allowed: at 500, a list of 500 others passes and 501 fails. The login user
  // does not count.
  if (others.size() > max_user_count_per_query_) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, LimitText(max_user_count_per_query_), {});
    return;
  }
  std::vector<std::string> ordered(others.begin(), others.end());
  // The weak pointer ties the second half to this object: if it is destroyed before the conversion
  // ends, nothing is sent and the caller's callback does not run.
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      others, base::BindOnce(&UserStatusLogic::SendGetUserStatusRequest, weak_factory_.GetWeakPtr(),
                             std::move(ordered), include_self, std::move(callback)));
}

void UserStatusLogic::SendGetUserStatusRequest(std::vector<std::string> user_ids, bool include_self,
                                               StatusesCallback callback,
                                               const std::map<std::string, uint64_t>& tiny_ids) {
  std::map<uint64_t, std::string> users;
  const std::vector<uint64_t> ids = Converted(user_ids, tiny_ids, &users);
  // This also applies when the login user was in the list: with no other user converted, the own
  // status is not returned either.
  if (ids.empty()) {
    if (callback) std::move(callback).Run(kNoTinyIDCode, "tinyid is empty", {});
    return;
  }
  // The handler owns all it needs and has no pointer to this object, so it does not depend on the
  // logic still being there and can call only static members.
  SendLongConnectionRequest(
      UserStatusCodec::kGetCommand, UserStatusCodec::EncodeGetUserStatusRequest(GetSelfTinyID(), ids),
      base::BindOnce(
          [](std::map<uint64_t, std::string> users, bool include_self, StatusesCallback callback, int32_t code,
             const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
            // |code| first tells whether the request itself went through; only then is the body
            // decoded, and |code| is reused for the result found in it.
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
              if (callback) std::move(callback).Run(code, message, {});
              return;
            }
            std::vector<im::UserStatus> statuses;
            UserStatusCodec::FailureMap failures;
            std::string error;
            UserStatusLogicReadResult(UserStatusCodec::DecodeGetUserStatusResponse(body, &statuses, &failures), &code, &error);
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_result:%d|error_description:%s", code, error.c_str());
              if (callback) std::move(callback).Run(code, error, {});
              return;
            }
            // Gives each status the user ID it was asked for with. One with a tiny ID that was not
            // requested is logged but stays in the list, its user_id untouched.
            for (im::UserStatus& status : statuses) {
              auto user = users.find(status.tiny_id);
              if (user == users.end()) {
                NEROVA_LOG(kLogError, "convert tinyid:%llu to userid failed",
                           static_cast<unsigned long long>(status.tiny_id));
                continue;
              }
              status.user_id = user->second;
            }
            // Added after the loop, because the login user is not in |users| and would be logged
            // there as a failed conversion.
            if (include_self) statuses.push_back(SelfStatus());
            LogFailures(failures, users);
            if (callback) std::move(callback).Run(0, "ok", statuses);
          },
          std::move(users), include_self, std::move(callback)));
}

// ---- Own custom status ----

void UserStatusLogic::SetSelfStatus(const im::UserStatus& status, ModuleCallback<> callback) {
  // An empty user ID stands for the login user. Of the other fields only custom_status is used.
  if (!status.user_id.empty() && status.user_id != GetSelfUserID()) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, "not supported to set other's status");
    return;
  }
  // A copy, because the filter gets a pointer to it; the text as it stands after filtering is both
  // sent and stored.
  std::string text = status.custom_status;
  if (text.empty()) {
    NEROVA_LOG(kLogInfo, "clear custom status");
  } else {
    SensitiveWordFilter* filter = SensitiveWordFilter::GetInstance();
    if (filter->IsSceneEnabled(SensitiveWordFilter::kSceneProfile)) {
      const int32_t result = filter->FilterText(&text);
      if (result != 0) {
        NEROVA_LOG(kLogError, "error_code:%d|error_message:blocked by sensitive word", result);
        if (callback) std::move(callback).Run(result, "blocked by sensitive word");
        return;
      }
    }
  }
  // Encoded before the call whose callback takes the text away.
  auto body = UserStatusCodec::EncodeSetCustomStatusRequest(GetSelfTinyID(), text);
  SendLongConnectionRequest(
      UserStatusCodec::kSetCustomCommand, std::move(body),
      base::BindOnce(
          [](std::string text, ModuleCallback<> callback, int32_t code, const std::string& message,
             im::basic::NQCopyOnWriteBuffer body) {
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
              if (callback) std::move(callback).Run(code, message);
              return;
            }
            std::string error;
            UserStatusLogicReadResult(UserStatusCodec::DecodeSetCustomStatusResponse(body), &code, &error);
            if (code != 0) {
              if (callback) std::move(callback).Run(code, error);
              return;
            }
            // Stored only once the server has accepted it, so a failed or refused request leaves
            // the previous text in place.
            RuntimeInfoStore::GetInstance()->SetString(kRuntimeKeyCustomStatus, text);
            if (callback) std::move(callback).Run(0, "ok");
          },
          std::move(text), std::move(callback)));
}

// ---- Subscriptions ----

void UserStatusLogic::SubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback) {
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "invalid params");
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid params, user_id_list is empty");
    return;
  }
  const std::string self = GetSelfUserID();
  // |ordered| keeps the caller's order and |seen| holds the same users as a set for the converter.
  // The self test comes first, so the login user enters neither: with self "me", [b, me, a, b]
  // gives [b, a] and {a, b}.
  std::vector<std::string> ordered;
  std::set<std::string> seen;
  for (const std::string& user_id : user_ids) {
    if (user_id != self && seen.insert(user_id).second) ordered.push_back(user_id);
  }
  if (ordered.empty()) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid params, subscribing yourself is not supported");
    return;
  }
  if (ordered.size() > max_user_count_per_subscribe_) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, LimitText(max_user_count_per_subscribe_));
    return;
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      seen, base::BindOnce(&UserStatusLogic::SendSubscribeRequest, weak_factory_.GetWeakPtr(), true,
                           std::move(ordered), std::move(callback)));
}

void UserStatusLogic::UnsubscribeUserStatus(const std::vector<std::string>& user_ids, ModuleCallback<> callback) {
  if (user_ids.empty()) {
    // Nobody has to be converted, so the converter is skipped; the empty list is what makes the
    // send method end every subscription.
    SendSubscribeRequest(false, {}, std::move(callback), {});
    return;
  }
  const std::string self = GetSelfUserID();
  std::set<std::string> others;
  for (const std::string& user_id : user_ids) {
    if (user_id != self) others.insert(user_id);
  }
  // This has to stop here: passed on, the emptied list would look like the request above and end
  // every subscription.
  if (others.empty()) {
    if (callback) {
      std::move(callback).Run(kInvalidParamsCode, "invalid params, unsubscribing yourself is not supported");
    }
    return;
  }
  if (others.size() > max_user_count_per_unsubscribe_) {
    if (callback) std::move(callback).Run(kInvalidParamsCode, LimitText(max_user_count_per_unsubscribe_));
    return;
  }
  std::vector<std::string> ordered(others.begin(), others.end());
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      others, base::BindOnce(&UserStatusLogic::SendSubscribeRequest, weak_factory_.GetWeakPtr(), false,
                             std::move(ordered), std::move(callback)));
}

// Last step of both subscribing and unsubscribing. |user_ids| is needed beside |tiny_ids| to tell
// "nobody was named" from "nobody converted".
void UserStatusLogic::SendSubscribeRequest(bool subscribe, std::vector<std::string> user_ids,
                                           ModuleCallback<> callback,
                                           const std::map<std::string, uint64_t>& tiny_ids) {
  std::map<uint64_t, std::string> users;
  const std::vector<uint64_t> ids = Converted(user_ids, tiny_ids, &users);
  // Only an unsubscribe of everyone goes out without users.
  if (ids.empty() && !user_ids.empty()) {
    // If an unsubscribe for [a] went on after a failed conversion, its body would ask to end all
    // subscriptions instead of one.
    if (callback) std::move(callback).Run(kNoTinyIDCode, "convert all userid to tinyid failed");
    return;
  }
  const uint64_t self = GetSelfTinyID();
  SendLongConnectionRequest(
      subscribe ? UserStatusCodec::kSubscribeCommand : UserStatusCodec::kUnsubscribeCommand,
      subscribe ? UserStatusCodec::EncodeSubscribeUserStatusRequest(self, ids)
                : UserStatusCodec::EncodeUnsubscribeUserStatusRequest(self, ids),
      base::BindOnce(
          [](std::map<uint64_t, std::string> users, ModuleCallback<> callback, int32_t code,
             const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
              if (callback) std::move(callback).Run(code, message);
              return;
            }
            UserStatusCodec::FailureMap failures;
            std::string error;
            UserStatusLogicReadResult(UserStatusCodec::DecodeSubscribeUserStatusResponse(body, &failures), &code, &error);
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_result:%d|error_description:%s", code, error.c_str());
              if (callback) std::move(callback).Run(code, error);
              return;
            }
            LogFailures(failures, users);
            if (callback) std::move(callback).Run(0, "ok");
          },
          std::move(users), std::move(callback)));
}

// ---- Notices ----

void UserStatusLogic::OnReceiveUserStatusChangedNotify(uint32_t, const std::shared_ptr<im::Message>& message) {
  if (!message || message->message_sub_type != kStatusChangedSubType) return;
  std::vector<im::UserStatus> statuses;
  int32_t code = 0;
  std::string error;
  UserStatusLogicReadResult(UserStatusCodec::DecodeUserStatusChangedNotify(message->message_content, &statuses), &code, &error);
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_result:%d|error_description:%s", code, error.c_str());
    return;
  }
  // Bounds the work for one notice before any ID is converted: of 1200 statuses the first 1000 are
  // kept and the last 200 are dropped.
  if (statuses.size() > kMaxStatusesPerNotice) {
    NEROVA_LOG(kLogWarn, "too many statuses in one notice|count:%zu", statuses.size());
    statuses.resize(kMaxStatusesPerNotice);
  }
  // Each valid tiny ID is looked up once, while |statuses| keeps repeated and invalid entries. The
  // notice is given up only if no valid ID is left.
  std::set<uint64_t> tiny_ids;
  for (const im::UserStatus& status : statuses) {
    if (IsValidTinyID(status.tiny_id)) tiny_ids.insert(status.tiny_id);
  }
  if (tiny_ids.empty()) {
    NEROVA_LOG(kLogError, "invalid tiny_id set");
    return;
  }
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&UserStatusLogic::HandleUserStatusChangedNotify, weak_factory_.GetWeakPtr(),
                                          std::move(statuses)));
}

void UserStatusLogic::HandleUserStatusChangedNotify(std::vector<im::UserStatus> statuses,
                                                    const std::map<uint64_t, std::string>& user_ids) {
  const std::string self = GetSelfUserID();
  std::string text;
  for (im::UserStatus& status : statuses) {
    auto user = user_ids.find(status.tiny_id);
    // A status that did not convert is not dropped: it reaches the observer without a user ID.
    if (user == user_ids.end()) {
      NEROVA_LOG(kLogError, "convert to tinyid:%llu to userid failed", static_cast<unsigned long long>(status.tiny_id));
    } else {
      status.user_id = user->second;
      // A pushed status of the login user refreshes the stored text, so changes not made through
      // SetSelfStatus are picked up too. The test for an empty |self| keeps an empty converted
      // user ID from matching.
      if (!self.empty() && status.user_id == self) {
        RuntimeInfoStore::GetInstance()->SetString(kRuntimeKeyCustomStatus, status.custom_status);
      }
    }
    text += (text.empty() ? "<" : ", <") + status.ToString() + ">";
  }
  NEROVA_LOG(kLogInfo, "user_status_list:%s", text.c_str());
  // Told last, when the own custom status is already stored. If the observer is gone, the notice
  // ends in the log.
  if (auto observer = observer_.lock()) observer->OnUserStatusChanged(statuses);
}
