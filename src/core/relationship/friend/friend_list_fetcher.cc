/*
 * Downloads the whole friend list page by page, converts the friends' tiny IDs to user IDs, adds
 * their profiles and answers all waiting calls with the one result. Calls made during a download
 * join it instead of starting another. Each asynchronous step carries the generation it was
 * started in; finishing or resetting bumps that number, so late answers are ignored.
 */
#include "core/relationship/friend/friend_list_fetcher.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/relationship/manager/user_info_delegate.h"
#include "core/relationship/wire/friend_list_codec.h"
#include "platform/base/bind.h"

FriendListFetcher::FriendListFetcher() = default;
FriendListFetcher::~FriendListFetcher() = default;

void FriendListFetcher::GetFriendList(FriendListCallback callback) {
  callbacks_.push_back(std::move(callback));
  if (running_) return;
  running_ = true;
  first_marker_ = 0;
  second_marker_ = 0;
  pages_ = 0;
  friends_.clear();
  SendGetFriendListRequest(0);
}

void FriendListFetcher::Reset() {
  // Every waiting call is answered once, even when the download is between
  // two steps whose answers the bump below makes this fetcher ignore.
  std::vector<FriendListCallback> callbacks = std::move(callbacks_);
  running_ = false;
  callbacks_.clear();
  friends_.clear();
  ++generation_;
  // The state is already reset here, so a callback that calls GetFriendList starts a new download
  // instead of joining the ended one.
  for (FriendListCallback& callback : callbacks) {
    if (callback) std::move(callback).Run(kInterruptedCode, "interrupted by logout", {});
  }
}

void FriendListFetcher::SendGetFriendListRequest(uint64_t start_index) {
  // Checked before every page, so a login lost between two pages ends the download with 6014.
  if (GetSelfLoginStatus() != kLoginStatusLogined) {
    NEROVA_LOG(kLogError, "not login");
    AnswerAll(6014, "not login");
    return;
  }
  ++pages_;
  SendLongConnectionRequest(
      FriendListCodec::kGetFriendListCommand,
      FriendListCodec::EncodeGetFriendListRequest(GetSelfTinyID(), start_index, first_marker_, second_marker_),
      base::BindOnce(&FriendListFetcher::HandleFriendListResponse, weak_factory_.GetWeakPtr(), generation_));
}

void FriendListFetcher::HandleFriendListResponse(uint64_t generation, int32_t code, const std::string& message,
                                                 im::basic::NQCopyOnWriteBuffer body) {
  if (generation != generation_ || !running_) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    AnswerAll(code, message);
    return;
  }
  FriendListCodec::Page page;
  const relationship_wire::Status status = FriendListCodec::DecodeGetFriendListResponse(body, &page);
  if (status.code != 0) {
    AnswerAll(status.code, status.message);
    return;
  }
  // The markers of the latest page go out with the next request; a new download starts both at 0.
  first_marker_ = page.first_marker;
  second_marker_ = page.second_marker;
  for (im::FriendInfo& info : page.friends) friends_.push_back(std::move(info));
  // An index of 0 also ends the list, as following it would ask for the first page again. When the
  // page limit is reached, the friends gathered so far still go on to the next step.
  if (!page.complete && page.next_start_index != 0) {
    if (pages_ < kMaxPages) {
      SendGetFriendListRequest(page.next_start_index);
      return;
    }
    NEROVA_LOG(kLogError, "friend list not complete after %u pages", pages_);
  }
  if (friends_.empty()) {
    AnswerAll(0, "OK");
    return;
  }
  RequestFriendBasicInfo();
}

void FriendListFetcher::RequestFriendBasicInfo() {
  std::set<uint64_t> tiny_ids;
  for (const im::FriendInfo& info : friends_) tiny_ids.insert(info.tiny_id);
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&FriendListFetcher::OnUserIDs, weak_factory_.GetWeakPtr(), generation_));
}

void FriendListFetcher::OnUserIDs(uint64_t generation, const std::map<uint64_t, std::string>& user_ids) {
  if (generation != generation_ || !running_) return;
  std::vector<std::string> ids;
  for (im::FriendInfo& info : friends_) {
    auto converted = user_ids.find(info.tiny_id);
    if (converted != user_ids.end()) info.user_id = converted->second;
    // A friend whose tiny ID did not convert is not asked for a profile but stays in the list.
    if (!info.user_id.empty()) ids.push_back(info.user_id);
  }
  if (user_info_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid user_info_delegate_");
    AnswerAll(7012, "invalid user_info_delegate_");
    return;
  }
  if (ids.empty()) {
    AnswerAll(0, "OK");
    return;
  }
  user_info_delegate_->GetUsersInfoForFriendLogic(
      ids, false, 0, base::BindOnce(&FriendListFetcher::OnProfiles, weak_factory_.GetWeakPtr(), generation_));
}

// The code is ignored because profiles are an addition: friends without one are still answered,
// with code 0.
void FriendListFetcher::OnProfiles(uint64_t generation, int32_t /*code*/, const std::string& /*message*/,
                                   const std::vector<im::UserInfo>& infos) {
  if (generation != generation_ || !running_) return;
  // Holds pointers into infos, so the map must not outlive this call.
  std::map<std::string, const im::UserInfo*> by_id;
  for (const im::UserInfo& info : infos) by_id[info.user_id] = &info;
  for (im::FriendInfo& info : friends_) {
    auto profile = by_id.find(info.user_id);
    if (profile != by_id.end()) info.SetUserInfo(*profile->second);
  }
  AnswerAll(0, "OK");
}

// On an error the callers also get the friends gathered so far. Everything is moved to locals and
// the download marked as ended before the first callback runs, so a callback may call
// GetFriendList again without disturbing this loop.
void FriendListFetcher::AnswerAll(int32_t code, const std::string& message) {
  std::vector<FriendListCallback> callbacks = std::move(callbacks_);
  std::vector<im::FriendInfo> friends = std::move(friends_);
  callbacks_.clear();
  friends_.clear();
  running_ = false;
  ++generation_;
  for (FriendListCallback& callback : callbacks) {
    if (callback) std::move(callback).Run(code, message, friends);
  }
}
