/*
 * Runs the fetch of the friend-application list as a chain of asynchronous steps, and sends two
 * separate commands that report the read position and delete applications. A fetch loads its pages
 * one after another, turns the applicants' tiny IDs into user IDs, asks the delegate for profiles
 * and ends in NotifyApplicationListResult, which answers the waiting callers together. The fetch
 * keeps its state in members, so each asynchronous answer is checked against running_ and the
 * generation it was bound with. The two other commands carry what they need in their bound
 * callbacks and leave the fetch state alone.
 */
#include "core/relationship/application/friend_application_logic.h"

#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/relationship/application/friend_application_codec.h"
#include "core/relationship/manager/user_info_delegate.h"
#include "platform/base/bind.h"

namespace {

// A result without "error_code" counts as success, because the missing key is read as 0. Missing
// text becomes an empty string, so the message never keeps an older value.
void ReadResult(const base::Value& result, int32_t* code, std::string* message) {
  *code = static_cast<int32_t>(result.FindInt64Key("error_code").value_or(0));
  const std::string* text = result.FindStringKey("error_message");
  *message = text ? *text : std::string();
}

}  // namespace

FriendApplicationLogic::FriendApplicationLogic() = default;
FriendApplicationLogic::~FriendApplicationLogic() = default;

// The state is cleared and the generation raised before the first callback runs. A caller may then
// start a new fetch from inside its callback: it finds running_ false and its requests carry the
// new generation. Clearing after the loop would wipe out that new fetch.
void FriendApplicationLogic::OnLogout() {
  std::vector<ListCallback> callbacks = std::move(callbacks_);
  running_ = false;
  unread_count_ = 0;
  applications_.clear();
  callbacks_.clear();
  ++generation_;
  for (ListCallback& callback : callbacks) {
    if (callback) std::move(callback).Run(kInterruptedCode, "interrupted by logout", 0, {});
  }
}

// ---- The list ----

void FriendApplicationLogic::GetFriendApplicationList(ListCallback callback) {
  // A caller that joins here sends no request and resets nothing; it waits in callbacks_ and gets
  // the same code, list and unread count as the caller that started the fetch.
  if (running_) {
    callbacks_.push_back(std::move(callback));
    return;
  }
  NEROVA_LOG(kLogInfo, "get friend application list");
  running_ = true;
  unread_count_ = 0;
  applications_.clear();
  pages_ = 0;
  callbacks_.push_back(std::move(callback));
  SendGetApplicationListRequest(0, 0);
}

void FriendApplicationLogic::SendGetApplicationListRequest(uint64_t first, uint64_t second) {
  // Counted when a request is sent, so while an answer is handled pages_ already includes the page
  // being read.
  ++pages_;
  SendLongConnectionRequest(
      FriendApplicationCodec::kGetCommand,
      FriendApplicationCodec::EncodeGetApplicationListRequest(GetSelfTinyID(), first, second),
      base::BindOnce(&FriendApplicationLogic::HandleGetApplicationListResponse, weak_factory_.GetWeakPtr(),
                     generation_));
}

void FriendApplicationLogic::HandleGetApplicationListResponse(uint64_t generation, int32_t code,
                                                              const std::string& message,
                                                              im::basic::NQCopyOnWriteBuffer body) {
  // Checking running_ alone would not be enough: after a logout and a new fetch it is true again.
  // An answer bound with generation 4 is dropped once generation_ is 5, so an old page cannot mix
  // with the new list.
  if (generation != generation_ || !running_) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return NotifyApplicationListResult(code, message);
  }
  FriendApplicationCodec::Page page;
  std::string error;
  // Every page is decoded with the same applications_ vector as its target, which is why the list
  // is cleared when a fetch starts and not between pages.
  ReadResult(FriendApplicationCodec::DecodeGetApplicationListResponse(body, &page, &applications_), &code, &error);
  if (code != 0) return NotifyApplicationListResult(code, error);
  // Overwritten by each page, not summed: if the pages report 3 and then 2, the callers get 2.
  unread_count_ = page.unread;
  if (page.first != 0) {
    // If the answer to request 1000 still names a next page, the fetch fails as a whole.
    // NotifyApplicationListResult then drops the pages already loaded, so callers do not take a
    // cut-off list for a complete one.
    if (pages_ >= kMaxPages) {
      NEROVA_LOG(kLogError, "too many pages|count:%zu", pages_);
      return NotifyApplicationListResult(6001, "decode response failed");
    }
    return SendGetApplicationListRequest(page.first, page.second);
  }
  if (applications_.empty()) return NotifyApplicationListResult(0, "OK");
  ConvertApplicationTinyIDs();
}

void FriendApplicationLogic::ConvertApplicationTinyIDs() {
  std::set<uint64_t> tiny_ids;
  // The set asks for an applicant once even if several applications carry the same tiny ID.
  for (const im::FriendApplication& application : applications_) tiny_ids.insert(application.tiny_id);
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids),
      base::BindOnce(&FriendApplicationLogic::GetUsersInfo, weak_factory_.GetWeakPtr(), generation_), false);
}

void FriendApplicationLogic::GetUsersInfo(uint64_t generation, const std::map<uint64_t, std::string>& user_ids) {
  if (generation != generation_ || !running_) return;
  std::vector<std::string> ids;
  for (im::FriendApplication& application : applications_) {
    auto user = user_ids.find(application.tiny_id);
    // An applicant whose tiny ID was not converted stays in the list, with the user ID left as it
    // was.
    if (user != user_ids.end()) application.user_id = user->second;
    ids.push_back(application.user_id);
  }
  if (user_info_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid user_info_delegate_");
    return NotifyApplicationListResult(7012, "invalid user_info_delegate_");
  }
  user_info_delegate_->GetUsersInfoForFriendLogic(
      ids, false, 1,
      base::BindOnce(&FriendApplicationLogic::HandleGetUsersInfoResponse, weak_factory_.GetWeakPtr(), generation_));
}

void FriendApplicationLogic::HandleGetUsersInfoResponse(uint64_t generation, int32_t code,
                                                        const std::string& message,
                                                        const std::vector<im::UserInfo>& infos) {
  if (generation != generation_ || !running_) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return NotifyApplicationListResult(7012, "get user info failed");
  }
  // Holds pointers into infos, so the map must not outlive this call. If a user ID comes twice,
  // emplace keeps the first record.
  std::map<std::string, const im::UserInfo*> by_id;
  for (const im::UserInfo& info : infos) by_id.emplace(info.user_id, &info);
  for (im::FriendApplication& application : applications_) {
    auto info = by_id.find(application.user_id);
    // An application without a user ID is skipped, so it cannot pick up the face of a profile
    // whose ID is empty too. One without a matching profile keeps its present face URL and is
    // still delivered.
    if (!application.user_id.empty() && info != by_id.end()) application.face_url = info->second->face_url;
  }
  NotifyApplicationListResult(0, "OK");
}

// The single end of a fetch, for success and failure alike. On an error the list and the unread
// count are dropped first, so callers get the code with an empty list and 0.
void FriendApplicationLogic::NotifyApplicationListResult(int32_t code, const std::string& message) {
  if (code != 0) {
    unread_count_ = 0;
    applications_.clear();
  }
  NEROVA_LOG(kLogInfo, "count:%zu", applications_.size());
  // Taken out first: a caller may ask again from its callback.
  std::vector<ListCallback> callbacks = std::move(callbacks_);
  // Moved to a local because the callbacks receive it by reference: a new fetch started from one
  // callback clears applications_, while the callbacks after it still need the old list.
  const std::vector<im::FriendApplication> applications = std::move(applications_);
  const uint64_t unread = unread_count_;
  running_ = false;
  unread_count_ = 0;
  applications_.clear();
  callbacks_.clear();
  for (ListCallback& callback : callbacks) {
    if (callback) std::move(callback).Run(code, message, unread, applications);
  }
}

// ---- Read position ----

void FriendApplicationLogic::SetFriendApplicationListRead(uint64_t read_time, ModuleCallback<> callback) {
  // The division cuts off the milliseconds after one second was added: 5400 ms gives 6400 / 1000 =
  // 6, and exactly 5000 ms gives 6 too.
  if (read_time == 0) read_time = (GetServerTimeMs() + 1000) / 1000;
  // The answer is handled by a lambda that holds only the caller's callback. It uses no member, so
  // neither a logout nor a running fetch affects it.
  SendLongConnectionRequest(
      FriendApplicationCodec::kReportCommand,
      FriendApplicationCodec::EncodeSetApplicationListReadRequest(GetSelfTinyID(), read_time),
      base::BindOnce(
          [](ModuleCallback<> callback, int32_t code, const std::string& message,
             im::basic::NQCopyOnWriteBuffer body) {
            std::string error = message;
            if (code == 0) ReadResult(FriendApplicationCodec::DecodeSetApplicationListReadResponse(body), &code, &error);
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, error.c_str());
              if (callback) std::move(callback).Run(code, error);
              return;
            }
            if (callback) std::move(callback).Run(0, "OK");
          },
          std::move(callback)));
}

// ---- Deleting ----

void FriendApplicationLogic::DeleteFriendApplication(const std::set<std::string>& user_ids, int32_t type,
                                                     DeleteCallback callback) {
  // An empty set or type 0 is answered at once, before any conversion or request.
  if (user_ids.empty() || type == 0) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(6017, "invalid param", {});
    return;
  }
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      user_ids,
      base::BindOnce(&FriendApplicationLogic::HandleIDConvertForDeleteApplication, weak_factory_.GetWeakPtr(), type,
                     std::move(callback)),
      false);
}

void FriendApplicationLogic::HandleIDConvertForDeleteApplication(int32_t type, DeleteCallback callback,
                                                                 const std::map<std::string, uint64_t>& tiny_ids) {
  // Fails only if no user ID could be converted. If some were, the request goes out for those, and
  // the others get no entry in users.
  if (tiny_ids.empty()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(6011, "invalid friend userid", {});
    return;
  }
  std::map<uint64_t, std::string> users;
  // The reverse map lets the answer, which names users by tiny ID, be given back with user IDs. If
  // two user IDs shared a tiny ID, the later one in map order would win.
  for (const auto& [user_id, tiny_id] : tiny_ids) users[tiny_id] = user_id;
  SendLongConnectionRequest(
      FriendApplicationCodec::kDeleteCommand,
      FriendApplicationCodec::EncodeDeleteApplicationRequest(GetSelfTinyID(), tiny_ids, type),
      base::BindOnce(
          [](std::map<uint64_t, std::string> users, DeleteCallback callback, int32_t code, const std::string& message,
             im::basic::NQCopyOnWriteBuffer body) {
            // Filled by the decoder only when the connection reported success. On either kind of
            // error the caller gets an empty list, even if some entries were already decoded.
            std::vector<im::FriendOperationResult> results;
            std::string error = message;
            if (code == 0) {
              ReadResult(FriendApplicationCodec::DecodeDeleteApplicationResponse(body, &results), &code, &error);
            }
            if (code != 0) {
              NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, error.c_str());
              if (callback) std::move(callback).Run(code, error, {});
              return;
            }
            for (im::FriendOperationResult& result : results) {
              // Code 0 covers the request as a whole; each user's own outcome is in its result. A
              // tiny ID that was not asked for keeps its result, without a user ID from this map.
              auto user = users.find(result.tiny_id);
              if (user != users.end()) result.user_id = user->second;
            }
            if (callback) std::move(callback).Run(0, "OK", results);
          },
          std::move(users), std::move(callback)));
}
