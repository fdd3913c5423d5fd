// V2KEVFriendshipManagerImpl: the listener registrations and the operations
// on friends.
#include "api/cpp/manager/v2kev_friendship_manager_impl.h"

#include <string>
#include <vector>

#include "api/cpp/convert/friendship_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/friendship_answers.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "core/engine/im_engine.h"

using v2kev_friendship::Reject;
using v2kev_friendship::ValueAnswer;

namespace {

// More keywords than a friend search takes.
constexpr size_t kMaxSearchKeywords = 5;

}  // namespace

V2KEVFriendshipManagerImpl::V2KEVFriendshipManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer)
    : observer_(observer) {}

V2KEVFriendshipManagerImpl::~V2KEVFriendshipManagerImpl() = default;

void V2KEVFriendshipManagerImpl::AddFriendListener(V2KEVFriendshipListener* listener) {
  if (auto observer = observer_.lock()) observer->AddFriendListener(listener);
}

void V2KEVFriendshipManagerImpl::RemoveFriendListener(V2KEVFriendshipListener* listener) {
  if (auto observer = observer_.lock()) observer->RemoveFriendListener(listener);
}

void V2KEVFriendshipManagerImpl::GetFriendList(V2KEVValueCallback<NQV2KEVFriendInfoVector>* callback) {
  im::IMEngine::GetInstance()->GetFriendList(
      ValueAnswer<NQV2KEVFriendInfoVector, const std::vector<im::FriendInfo>&>(callback,
                                                                              ConvertToNQV2KEVFriendInfoVector));
}

void V2KEVFriendshipManagerImpl::GetFriendsInfo(const NQV2KEVStringVector& userIDList,
                                                V2KEVValueCallback<NQV2KEVFriendInfoResultVector>* callback) {
  if (userIDList.Empty()) return Reject("GetFriendsInfo", __LINE__, callback, "userIDList is empty");
  im::IMEngine::GetInstance()->GetFriendsInfo(
      ConvertToStdStringVector(userIDList),
      ValueAnswer<NQV2KEVFriendInfoResultVector, const std::vector<im::FriendInfoGetResult>&>(
          callback, ConvertToNQV2KEVFriendInfoResultVector));
}

void V2KEVFriendshipManagerImpl::SetFriendInfo(const V2KEVFriendInfo& info, V2KEVCallback* callback) {
  if (info.userID.Empty()) return Reject("SetFriendInfo", __LINE__, callback, "info.userID is empty");
  std::vector<im::UserInfoItem> items = ConvertToIMFriendInfoItemList(info);
  if (items.empty()) return Reject("SetFriendInfo", __LINE__, callback, "no info field changed");
  im::IMEngine::GetInstance()->SetFriendInfo(ConvertToStdString(info.userID), items,
                                             v2kev::PlainAnswer(v2kev_friendship::kFile, callback));
}

void V2KEVFriendshipManagerImpl::SearchFriends(const V2KEVFriendSearchParam& searchParam,
                                               V2KEVValueCallback<NQV2KEVFriendInfoResultVector>* callback) {
  // Too many keywords share the text of none: the caller learns the list
  // is not one a search takes.
  if (searchParam.keywordList.Empty() || searchParam.keywordList.Size() > kMaxSearchKeywords) {
    return Reject("SearchFriends", __LINE__, callback, "searchParam.keywordList is empty");
  }
  im::IMEngine::GetInstance()->SearchFriends(
      ConvertToIMFriendSearchParam(searchParam),
      ValueAnswer<NQV2KEVFriendInfoResultVector, const std::vector<im::FriendInfoGetResult>&>(
          callback, ConvertToNQV2KEVFriendInfoResultVector));
}

void V2KEVFriendshipManagerImpl::AddFriend(const V2KEVFriendAddApplication& application,
                                           V2KEVValueCallback<V2KEVFriendOperationResult>* callback) {
  if (application.userID.Empty()) return Reject("AddFriend", __LINE__, callback, "application.userID is empty");
  im::IMEngine::GetInstance()->AddFriend(
      ConvertToIMAddFriendParam(application),
      ValueAnswer<V2KEVFriendOperationResult, const im::FriendOperationResult&>(
          callback, ConvertToV2KEVFriendOperationResult));
}

void V2KEVFriendshipManagerImpl::DeleteFromFriendList(
    const NQV2KEVStringVector& userIDList, V2KEVFriendType deleteType,
    V2KEVValueCallback<NQV2KEVFriendOperationResultVector>* callback) {
  if (userIDList.Empty()) return Reject("DeleteFromFriendList", __LINE__, callback, "userIDList is empty");
  im::IMEngine::GetInstance()->DeleteFriends(
      ConvertToStdStringVector(userIDList), ConvertToIMFriendType(deleteType),
      ValueAnswer<NQV2KEVFriendOperationResultVector, const std::vector<im::FriendOperationResult>&>(
          callback, ConvertToNQV2KEVFriendOperationResultVector));
}

void V2KEVFriendshipManagerImpl::CheckFriend(const NQV2KEVStringVector& userIDList, V2KEVFriendType checkType,
                                             V2KEVValueCallback<NQV2KEVFriendCheckResultVector>* callback) {
  if (userIDList.Empty()) return Reject("CheckFriend", __LINE__, callback, "userIDList is empty");
  im::IMEngine::GetInstance()->CheckFriends(
      ConvertToStdStringVector(userIDList), ConvertToIMFriendType(checkType),
      ValueAnswer<NQV2KEVFriendCheckResultVector, const std::vector<im::FriendCheckResult>&>(
          callback, ConvertToNQV2KEVFriendCheckResultVector));
}
