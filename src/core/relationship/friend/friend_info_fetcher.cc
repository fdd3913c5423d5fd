/*
 * Looks up friend records for a list of user IDs, with several lookups able to run side by side.
 * Each lookup is a Request stored in requests_ under its own number: its IDs are converted, sent
 * in batches one after another, and the results completed with profiles where the relation type
 * calls for it. The asynchronous steps carry only the number and look the request up again, so an
 * answer for a finished or reset lookup finds nothing and is ignored. Answer ends a lookup and
 * removes it, while Reset ends them all.
 */
#include "core/relationship/friend/friend_info_fetcher.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/relationship/manager/user_info_delegate.h"
#include "platform/base/bind.h"

namespace {

// Decides who needs a separate profile: results of type 1 or 3 are delivered as decoded, while
// type 0 or 2, for example, goes through the delegate.
bool InMyList(uint32_t relation_type) { return relation_type == 1 || relation_type == 3; }

}  // namespace

FriendInfoFetcher::FriendInfoFetcher() = default;
FriendInfoFetcher::~FriendInfoFetcher() = default;

void FriendInfoFetcher::Reset() {
  // The requests are taken out before a callback runs, since a callback may start a new lookup and
  // so change requests_ during the loop. request_counter_ is not reset, so late answers do not
  // match the new lookups.
  std::map<uint32_t, std::unique_ptr<Request>> requests = std::move(requests_);
  requests_.clear();
  for (auto& [number, request] : requests) {
    if (request->callback) std::move(request->callback).Run(kInterruptedCode, "interrupted by logout", {});
  }
}

void FriendInfoFetcher::GetFriendsInfo(const std::vector<std::string>& user_ids, FriendsInfoCallback callback) {
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "empty user_id_list");
    if (callback) std::move(callback).Run(6017, "empty user_id_list", {});
    return;
  }
  const uint32_t number = ++request_counter_;
  auto request = std::make_unique<Request>();
  request->user_ids = user_ids;
  request->callback = std::move(callback);
  // Stored before the conversion starts, because OnTinyIDs drops the answer if it does not find
  // the number.
  requests_[number] = std::move(request);
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&FriendInfoFetcher::OnTinyIDs, weak_factory_.GetWeakPtr(), number));
}

void FriendInfoFetcher::OnTinyIDs(uint32_t number, const std::map<std::string, uint64_t>& tiny_ids) {
  auto it = requests_.find(number);
  if (it == requests_.end()) return;
  // Only converted IDs become records to ask for. The others are left out of the results without
  // an error, unless none remains.
  for (const auto& [user_id, tiny_id] : tiny_ids) {
    im::FriendInfo record;
    record.user_id = user_id;
    record.tiny_id = tiny_id;
    it->second->to_ask.push_back(std::move(record));
  }
  if (it->second->to_ask.empty()) {
    Answer(number, 6017, "invalid user_id_list");
    return;
  }
  SendBatch(number);
}

// The request must still exist, since at() throws for an unknown number; callers have looked it up
// just before.
void FriendInfoFetcher::SendBatch(uint32_t number) {
  Request* request = requests_.at(number).get();
  // Takes a full batch or whatever is left: with 5 records and a limit of 2, the batches would
  // hold 2, 2 and 1.
  const size_t take = std::min(kUsersPerRequest, request->to_ask.size());
  std::vector<im::FriendInfo> batch(request->to_ask.begin(), request->to_ask.begin() + take);
  request->to_ask.erase(request->to_ask.begin(), request->to_ask.begin() + take);
  SendLongConnectionRequest(
      FriendInfoCodec::kGetFriendsInfoCommand,
      FriendInfoCodec::EncodeGetFriendsInfoRequest(GetSelfTinyID(), batch, &request->batch),
      base::BindOnce(&FriendInfoFetcher::HandleFriendsInfoResponse, weak_factory_.GetWeakPtr(), number));
}

void FriendInfoFetcher::HandleFriendsInfoResponse(uint32_t number, int32_t code, const std::string& message,
                                                  im::basic::NQCopyOnWriteBuffer body) {
  auto it = requests_.find(number);
  if (it == requests_.end()) return;
  Request* request = it->second.get();
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    Answer(number, code, message);
    return;
  }
  const relationship_wire::Status status =
      FriendInfoCodec::DecodeGetFriendsInfoResponse(body, request->batch, GetServerTimeMs(), &request->results);
  if (status.code != 0) {
    Answer(number, status.code, status.message);
    return;
  }
  // The results of each batch go into the same vector, and profiles are asked for once, after the
  // last batch. An error in one batch ends the whole lookup.
  if (!request->to_ask.empty()) {
    SendBatch(number);
    return;
  }
  if (request->results.empty()) {
    Answer(number, 0, "OK");
    return;
  }
  RequestFriendBasicInfo(number);
}

void FriendInfoFetcher::RequestFriendBasicInfo(uint32_t number) {
  Request* request = requests_.at(number).get();
  if (user_info_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid user_info_delegate_");
    Answer(number, 7012, "invalid user_info_delegate_");
    return;
  }
  std::vector<std::string> need_profile;
  for (const im::FriendInfoGetResult& result : request->results) {
    if (!InMyList(result.relation_type)) need_profile.push_back(result.user_id);
  }
  if (need_profile.empty()) {
    Answer(number, 0, "OK");
    return;
  }
  user_info_delegate_->GetUsersInfoForFriendLogic(
      need_profile, false, 0, base::BindOnce(&FriendInfoFetcher::OnProfiles, weak_factory_.GetWeakPtr(), number));
}

void FriendInfoFetcher::OnProfiles(uint32_t number, int32_t code, const std::string& message,
                                   const std::vector<im::UserInfo>& infos) {
  auto it = requests_.find(number);
  if (it == requests_.end()) return;
  // Holds pointers into infos, valid only during this call. If a user comes twice, the last record
  // wins.
  std::map<std::string, const im::UserInfo*> by_id;
  for (const im::UserInfo& info : infos) by_id[info.user_id] = &info;
  std::vector<im::FriendInfoGetResult> kept;
  for (im::FriendInfoGetResult& result : it->second->results) {
    if (!InMyList(result.relation_type)) {
      auto profile = by_id.find(result.user_id);
      // A result outside types 1 and 3 is dropped if no profile came for it, while the rest keep
      // their order. If the profile request failed, Answer passes on the code with an empty list,
      // whatever was kept.
      if (profile == by_id.end()) continue;
      result.friend_info.SetUserInfo(*profile->second);
    }
    kept.push_back(std::move(result));
  }
  it->second->results = std::move(kept);
  Answer(number, code, message);
}

// The request is moved out and erased before its callback runs, so the callback may start or reset
// lookups. The local keeps the results alive while the callback reads them, and a second call for
// the same number does nothing.
void FriendInfoFetcher::Answer(uint32_t number, int32_t code, const std::string& message) {
  auto it = requests_.find(number);
  if (it == requests_.end()) return;
  std::unique_ptr<Request> request = std::move(it->second);
  requests_.erase(it);
  if (!request->callback) return;
  if (code != 0) {
    std::move(request->callback).Run(code, message, {});
  } else {
    std::move(request->callback).Run(code, message, request->results);
  }
}
