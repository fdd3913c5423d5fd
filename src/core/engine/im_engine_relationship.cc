// im::IMEngine: Friends, users, status and receive options (the relationship module): each call passes on unchanged to
// the engine.
#include <utility>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/im_engine.h"

namespace im {

// The callback is taken by value and moved on, so it must not be used again after the forwarding
// call; with a void return, the list can come back only through it. The calls below follow the
// same pattern and dereference impl_ without a test, so it has to be set before any of them runs.
void IMEngine::GetFriendList(IMResultCallback<const std::vector<im::FriendInfo>&> callback) {
  impl_->GetFriendList(std::move(callback));
}

// The callback delivers FriendInfoGetResult elements, not the plain FriendInfo that GetFriendList
// delivers. Empty or repeated ids are not filtered at this level.
void IMEngine::GetFriendsInfo(const std::vector<std::string>& user_ids,
                              IMResultCallback<const std::vector<im::FriendInfoGetResult>&> callback) {
  impl_->GetFriendsInfo(user_ids, std::move(callback));
}

// The empty template list of the callback means that no result value is declared, unlike the
// queries above.
void IMEngine::SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items,
                             IMResultCallback<> callback) {
  impl_->SetFriendInfo(user_id, items, std::move(callback));
}

// Shares its callback type with GetFriendsInfo, so one handler can serve both lookup by id and
// search.
void IMEngine::SearchFriends(const im::FriendSearchParam& param,
                             IMResultCallback<const std::vector<im::FriendInfoGetResult>&> callback) {
  impl_->SearchFriends(param, std::move(callback));
}

// Both lists have the same type, so a call that swaps user_ids and fields still compiles; keep the
// order identical here and in the engine.
void IMEngine::GetUsersInfo(const std::vector<std::string>& user_ids, const std::vector<std::string>& fields,
                            IMResultCallback<const std::vector<im::UserInfo>&> callback) {
  impl_->GetUsersInfo(user_ids, fields, std::move(callback));
}

// Takes no user id, unlike SetFriendInfo, though both take the same UserInfoItem list.
void IMEngine::SetSelfInfo(const std::vector<im::UserInfoItem>& items, IMResultCallback<> callback) {
  impl_->SetSelfInfo(items, std::move(callback));
}

void IMEngine::SubscribeUserInfo(const std::vector<std::string>& user_ids, IMResultCallback<> callback) {
  impl_->SubscribeUserInfo(user_ids, std::move(callback));
}

// Has the same signature as SubscribeUserInfo, so the compiler cannot catch a forward to the wrong
// one of the pair.
void IMEngine::UnsubscribeUserInfo(const std::vector<std::string>& user_ids, IMResultCallback<> callback) {
  impl_->UnsubscribeUserInfo(user_ids, std::move(callback));
}

// Handles one request and yields a single FriendOperationResult, where DeleteFriends yields a
// vector of them.
void IMEngine::AddFriend(const im::AddFriendParam& param, IMResultCallback<const im::FriendOperationResult&> callback) {
  impl_->AddFriend(param, std::move(callback));
}

void IMEngine::DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                             IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  impl_->DeleteFriends(user_ids, type, std::move(callback));
}

// Takes the same arguments as DeleteFriends but reports FriendCheckResult, so the two callbacks
// are not interchangeable.
void IMEngine::CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                            IMResultCallback<const std::vector<im::FriendCheckResult>&> callback) {
  impl_->CheckFriends(user_ids, type, std::move(callback));
}

// The callback has two arguments, a uint64_t followed by the applications; a handler has to accept
// both in this order.
void IMEngine::GetFriendApplicationList(
    IMResultCallback<uint64_t, const std::vector<im::FriendApplication>&> callback) {
  impl_->GetFriendApplicationList(std::move(callback));
}

// The time goes through as a plain number with no unit conversion or range check, so the caller
// must already use the unit the engine expects.
void IMEngine::SetFriendApplicationListRead(uint64_t read_time, IMResultCallback<> callback) {
  impl_->SetFriendApplicationListRead(read_time, std::move(callback));
}

void IMEngine::RespondFriendApplication(const im::FriendResponse& response,
                                        IMResultCallback<const im::FriendOperationResult&> callback) {
  impl_->RespondFriendApplication(response, std::move(callback));
}

// The ids are a std::set, so duplicates are gone and the order is sorted before the call:
// inserting "b", "a", "b" hands over "a", "b". The order in which the caller inserted them is
// lost.
void IMEngine::DeleteFriendApplication(const std::set<std::string>& user_ids, im::FriendApplicationType type,
                                       IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  impl_->DeleteFriendApplication(user_ids, type, std::move(callback));
}

void IMEngine::GetBlackList(IMResultCallback<const std::vector<im::FriendInfo>&> callback) {
  impl_->GetBlackList(std::move(callback));
}

// The result is a list of operation results, not one overall value, so a handler should look at
// the elements as well.
void IMEngine::AddToBlackList(const std::vector<std::string>& user_ids,
                              IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  impl_->AddToBlackList(user_ids, std::move(callback));
}

void IMEngine::DeleteFromBlackList(const std::vector<std::string>& user_ids,
                                   IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  impl_->DeleteFromBlackList(user_ids, std::move(callback));
}

// An empty list of names is forwarded like any other, and its meaning is left to the engine.
void IMEngine::GetFriendGroups(const std::vector<std::string>& names,
                               IMResultCallback<const std::vector<im::FriendGroup>&> callback) {
  impl_->GetFriendGroups(names, std::move(callback));
}

void IMEngine::CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                 IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  impl_->CreateFriendGroup(name, user_ids, std::move(callback));
}

void IMEngine::DeleteFriendGroup(const std::vector<std::string>& names, IMResultCallback<> callback) {
  impl_->DeleteFriendGroup(names, std::move(callback));
}

// Two strings of the same type sit side by side, so swapping them compiles and would ask for the
// opposite rename; the old name comes first.
void IMEngine::RenameFriendGroup(const std::string& old_name, const std::string& new_name,
                                 IMResultCallback<> callback) {
  impl_->RenameFriendGroup(old_name, new_name, std::move(callback));
}

void IMEngine::AddFriendsToFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                       IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  impl_->AddFriendsToFriendGroup(name, user_ids, std::move(callback));
}

// Mirrors AddFriendsToFriendGroup in both arguments and callback type, so only the forwarded
// method name tells removal from adding.
void IMEngine::DeleteFriendsFromFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                            IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  impl_->DeleteFriendsFromFriendGroup(name, user_ids, std::move(callback));
}

// One option applies to the whole set, so users who need different options need separate calls. As
// a set, the ids hold no duplicates.
void IMEngine::SetUserReceiveMessageOption(const std::set<std::string>& user_ids, im::MessageReceiveOption option,
                                           IMResultCallback<> callback) {
  impl_->SetUserReceiveMessageOption(user_ids, option, std::move(callback));
}

// The result is a map keyed by string, so each key has at most one option and iteration runs in
// key order; look entries up by key instead of pairing them by position with another list.
void IMEngine::GetUserReceiveMessageOption(
    const std::set<std::string>& user_ids,
    IMResultCallback<const std::map<std::string, im::MessageReceiveOption>&> callback) {
  impl_->GetUserReceiveMessageOption(user_ids, std::move(callback));
}

void IMEngine::GetUserStatus(const std::vector<std::string>& user_ids,
                             IMResultCallback<const std::vector<im::UserStatus>&> callback) {
  impl_->GetUserStatus(user_ids, std::move(callback));
}

// Takes the same UserStatus type that GetUserStatus returns in its list, but no user id as a
// separate argument.
void IMEngine::SetSelfStatus(const im::UserStatus& status, IMResultCallback<> callback) {
  impl_->SetSelfStatus(status, std::move(callback));
}

void IMEngine::SubscribeUserStatus(const std::vector<std::string>& user_ids, IMResultCallback<> callback) {
  impl_->SubscribeUserStatus(user_ids, std::move(callback));
}

void IMEngine::UnsubscribeUserStatus(const std::vector<std::string>& user_ids, IMResultCallback<> callback) {
  impl_->UnsubscribeUserStatus(user_ids, std::move(callback));
}

// Three int32_t values are followed by two uint32_t values, and integers convert implicitly, so a
// wrong order would compile unnoticed. Nothing is range-checked here: an hour of 25 would be
// forwarded as 25.
void IMEngine::SetAllMessageReceiveOption(im::MessageReceiveOption option, int32_t start_hour, int32_t start_minute,
                                          int32_t start_second, uint32_t start_time_stamp, uint32_t duration,
                                          IMResultCallback<> callback) {
  impl_->SetAllMessageReceiveOption(option, start_hour, start_minute, start_second, start_time_stamp, duration,
                                    std::move(callback));
}

// The six callback arguments have the types of the six values of SetAllMessageReceiveOption, in
// the same order; a change to one signature should be matched in the other.
void IMEngine::GetAllMessageReceiveOption(
    IMResultCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t> callback) {
  impl_->GetAllMessageReceiveOption(std::move(callback));
}

}  // namespace im
