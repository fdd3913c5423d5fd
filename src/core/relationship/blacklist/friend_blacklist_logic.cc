/*
 * Fetches the blacklist in asynchronous steps and sends additions and removals as independent
 * changes. A fetch collects tiny IDs page by page, converts them to user IDs, asks the delegate
 * for the friend records and ends in NotifyBlackListResult. Its state is held in members, and
 * running_ together with generation_ decides whether an answer still belongs to it. A change goes
 * from Change through the ID conversion to HandleChangeResponse and touches none of that state, so
 * changes may overlap with each other and with a fetch.
 */
#include "core/relationship/blacklist/friend_blacklist_logic.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/relationship/blacklist/friend_blacklist_codec.h"
#include "core/relationship/manager/friend_info_delegate.h"
#include "core/relationship/wire/converted_ids.h"
#include "platform/base/bind.h"

FriendBlacklistLogic::FriendBlacklistLogic() = default;
FriendBlacklistLogic::~FriendBlacklistLogic() = default;

void FriendBlacklistLogic::GetBlackList(BlackListCallback callback) {
  // The refused caller is answered at once and must ask again; the running fetch and its callback
  // stay as they are.
  if (running_) {
    NEROVA_LOG(kLogError, "last request is running");
    if (callback) std::move(callback).Run(6015, "last request is running", {});
    return;
  }
  NEROVA_LOG(kLogInfo, "get black list");
  running_ = true;
  tiny_ids_.clear();
  entries_.clear();
  pages_ = 0;
  callback_ = std::move(callback);
  SendGetBlackListRequest(0, 0);
}

// Only the fetch is ended here. A change in progress has its callback bound into its own pending
// step and is not answered by this method.
void FriendBlacklistLogic::OnLogout() {
  // The running fetch is answered now: its later steps are ignored.
  BlackListCallback callback = std::move(callback_);
  running_ = false;
  tiny_ids_.clear();
  entries_.clear();
  // A moved-from callback is not relied on to be empty, so callback_ is set to an empty one.
  callback_ = BlackListCallback();
  // Raised before the callback runs: a fetch started from that callback then has a generation that
  // differs from the answers still on their way.
  ++generation_;
  if (callback) std::move(callback).Run(kInterruptedCode, "interrupted by logout", {});
}

void FriendBlacklistLogic::SendGetBlackListRequest(uint64_t first, uint64_t second) {
  ++pages_;
  SendLongConnectionRequest(
      FriendBlacklistCodec::kGetCommand, FriendBlacklistCodec::EncodeGetBlackListRequest(GetSelfTinyID(), first, second),
      base::BindOnce(&FriendBlacklistLogic::HandleBlackListResponse, weak_factory_.GetWeakPtr(), generation_));
}

void FriendBlacklistLogic::HandleBlackListResponse(uint64_t generation, int32_t code, const std::string& message,
                                                   im::basic::NQCopyOnWriteBuffer body) {
  if (generation != generation_ || !running_) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    NotifyBlackListResult(code, message);
    return;
  }
  uint64_t first = 0;
  uint64_t second = 0;
  const relationship_wire::Status status =
      FriendBlacklistCodec::DecodeGetBlackListResponse(body, &tiny_ids_, &first, &second);
  if (status.code != 0) {
    NotifyBlackListResult(status.code, status.message);
    return;
  }
  // Only the first value decides whether another page follows; the second is just passed back. At
  // the limit of 1000 pages the fetch does not fail: the IDs gathered so far go on to the
  // conversion.
  if (first != 0) {
    if (pages_ < kMaxPages) {
      SendGetBlackListRequest(first, second);
      return;
    }
    NEROVA_LOG(kLogError, "black list not complete after %u pages", pages_);
  }
  if (tiny_ids_.empty()) {
    NotifyBlackListResult(0, "OK");
    return;
  }
  // The set removes an ID that appeared on more than one page.
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::set<uint64_t>(tiny_ids_.begin(), tiny_ids_.end()),
      base::BindOnce(&FriendBlacklistLogic::HandleBlackListUserIDs, weak_factory_.GetWeakPtr(), generation_));
}

void FriendBlacklistLogic::HandleBlackListUserIDs(uint64_t generation,
                                                  const std::map<uint64_t, std::string>& user_ids) {
  if (generation != generation_ || !running_) return;
  std::vector<std::string> ids;
  // The map runs in rising tiny-ID order, so the delegate is asked in that order and not in the
  // server's. A tiny ID that was not converted has no entry and is left out.
  for (const auto& [tiny_id, user_id] : user_ids) ids.push_back(user_id);
  if (friend_info_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid friend_info_delegate_");
    NotifyBlackListResult(7012, "invalid friend_info_delegate_");
    return;
  }
  friend_info_delegate_->GetFriendsInfoForFriendLogic(
      ids, base::BindOnce(&FriendBlacklistLogic::HandleFriendsInfoResponse, weak_factory_.GetWeakPtr(), generation_));
}

void FriendBlacklistLogic::HandleFriendsInfoResponse(uint64_t generation, int32_t code, const std::string& message,
                                                     const std::vector<im::FriendInfo>& infos) {
  if (generation != generation_ || !running_) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    NotifyBlackListResult(code, message);
    return;
  }
  entries_ = infos;
  // Passes on the delegate's own text with code 0, where an empty blacklist is answered with "OK".
  NotifyBlackListResult(0, message);
}

// Ends a fetch on success or failure. The results are moved to locals and the state is reset
// before the callback runs, so the caller may call GetBlackList again from inside it without being
// refused with 6015.
void FriendBlacklistLogic::NotifyBlackListResult(int32_t code, const std::string& message) {
  if (code != 0) entries_.clear();
  NEROVA_LOG(kLogInfo, "count:%zu", entries_.size());
  BlackListCallback callback = std::move(callback_);
  std::vector<im::FriendInfo> entries = std::move(entries_);
  running_ = false;
  tiny_ids_.clear();
  entries_.clear();
  // Each finished fetch uses up its generation, so an answer still bound to it is ignored even if
  // a new fetch has set running_ again.
  ++generation_;
  if (callback) std::move(callback).Run(code, message, entries);
}

void FriendBlacklistLogic::AddToBlackList(const std::vector<std::string>& user_ids, OperationsCallback callback) {
  Change(FriendBlacklistCodec::kAddCommand, user_ids, std::move(callback));
}

void FriendBlacklistLogic::DeleteFromBlackList(const std::vector<std::string>& user_ids,
                                               OperationsCallback callback) {
  Change(FriendBlacklistCodec::kDeleteCommand, user_ids, std::move(callback));
}

// Shared path of adding and removing. The command is kept as a bare pointer across the conversion,
// so it must point to storage that lasts, as the codec's static command names do.
void FriendBlacklistLogic::Change(const char* command, const std::vector<std::string>& user_ids,
                                  OperationsCallback callback) {
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(6017, "invalid param", {});
    return;
  }
  // Going through a set merges repeated user IDs, so the answer may hold fewer results than
  // user_ids has elements.
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&FriendBlacklistLogic::HandleIDConvertResponse, weak_factory_.GetWeakPtr(), command,
                     std::move(callback)));
}

void FriendBlacklistLogic::HandleIDConvertResponse(const char* command, OperationsCallback callback,
                                                   const std::map<std::string, uint64_t>& tiny_ids) {
  // Only a conversion that yields nothing is an error. If two of three IDs are converted, the
  // request is sent for those two.
  if (tiny_ids.empty()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(6011, "invalid userid", {});
    return;
  }
  auto [ids, users] = relationship_wire::SplitConvertedIDs(tiny_ids);
  // The handler is static and gets the users and the callback by binding, so the server's answer
  // is delivered without needing this object or its state.
  SendLongConnectionRequest(command, FriendBlacklistCodec::EncodeBlackListRequest(GetSelfTinyID(), ids),
                            base::BindOnce(&FriendBlacklistLogic::HandleChangeResponse, std::move(users),
                                           std::move(callback)));
}

void FriendBlacklistLogic::HandleChangeResponse(std::map<uint64_t, std::string> users, OperationsCallback callback,
                                                int32_t code, const std::string& message,
                                                im::basic::NQCopyOnWriteBuffer body) {
  std::vector<im::FriendOperationResult> results;
  // Starts with the connection's own code and text, so a failed request and a failed decoding
  // share the error path below.
  relationship_wire::Status status{code, message};
  if (code == 0) status = FriendBlacklistCodec::DecodeAddBlackListResponse(body, &results);
  if (status.code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", status.code, status.message.c_str());
    if (callback) std::move(callback).Run(status.code, status.message, {});
    return;
  }
  for (im::FriendOperationResult& result : results) {
    // Puts the user ID back by tiny ID. A result for an unknown tiny ID is still delivered, with
    // its user ID left unset.
    auto user = users.find(result.tiny_id);
    if (user != users.end()) result.user_id = user->second;
  }
  if (callback) std::move(callback).Run(0, "OK", results);
}
