// V2KEVFriendshipManagerImpl: friend applications, the blacklist and friend
// groups.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "api/cpp/convert/friendship_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/friendship_answers.h"
#include "api/cpp/manager/v2kev_friendship_manager_impl.h"
#include "core/engine/im_engine.h"
#include "core/model/friend_request/friend_response.h"

using v2kev_friendship::kFile;
using v2kev_friendship::Reject;
using v2kev_friendship::ValueAnswer;

namespace {

using OperationResults = NQV2KEVFriendOperationResultVector;
using FriendEngineOperationResults = const std::vector<im::FriendOperationResult>&;

// The engine's response types.
constexpr int32_t kResponseAgree = 1;
// Chosen by AcceptFriendApplication for V2KEV_FRIEND_ACCEPT_AGREE_AND_ADD; plain agreement is sent
// as 1 instead.
constexpr int32_t kResponseAgreeAndAdd = 2;
// Sent by RefuseFriendApplication alone. AcceptFriendApplication cannot produce it, since its
// mapping yields 1, 2 or 0.
constexpr int32_t kResponseReject = 3;

// Builds the answer shared by the blacklist and friend group operations that report one result per
// user. The whole result vector is converted and handed to the app, so a failure of a single user
// has to be read from its entry there. DeleteFriendApplication differs, as it turns the entry into
// the outcome of the call.
auto FriendOperationResultsAnswer(V2KEVValueCallback<OperationResults>* callback) {
  return ValueAnswer<OperationResults, FriendEngineOperationResults>(callback, ConvertToNQV2KEVFriendOperationResultVector);
}

// Builds the record for both accepting and refusing. Only the user ID is taken from the
// application; its other fields do not reach the engine, and the remaining response fields keep
// their defaults.
im::FriendResponse Response(const V2KEVFriendApplication& application, int32_t type) {
  im::FriendResponse response;
  response.user_id = ConvertToStdString(application.userID);
  response.response_type = type;
  return response;
}

}  // namespace

// Joins the two values the engine delivers, the unread count and the applications, into one
// V2KEVFriendApplicationResult. The lambda is written out here because two engine values feed a
// single result, whereas the ValueAnswer calls in these methods each convert one.
void V2KEVFriendshipManagerImpl::GetFriendApplicationList(
    V2KEVValueCallback<V2KEVFriendApplicationResult>* callback) {
  // Captured before the request starts, so the lambda carries this reference by value and not the
  // raw callback pointer while the answer is pending.
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetFriendApplicationList(
      [ref](int32_t code, const std::string& message, uint64_t unread,
            const std::vector<im::FriendApplication>& applications) {
        // On failure the count and list are ignored, and returning here keeps a second answer from
        // being posted.
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        V2KEVFriendApplicationResult result;
        result.unreadCount = unread;
        result.applicationList = ConvertToNQV2KEVFriendApplicationVector(applications);
        v2kev::PostValue(kFile, ref, std::move(result));
      });
}

// Answers an application by mapping the interface's response type to the engine's number:
// V2KEV_FRIEND_ACCEPT_AGREE becomes 1 and V2KEV_FRIEND_ACCEPT_AGREE_AND_ADD becomes 2. It shares
// the engine operation with RefuseFriendApplication, so the number alone tells the two apart.
void V2KEVFriendshipManagerImpl::AcceptFriendApplication(const V2KEVFriendApplication& application,
                                                         V2KEVFriendResponseType responseType,
                                                         V2KEVValueCallback<V2KEVFriendOperationResult>* callback) {
  // The user ID is how the response names its application, so an empty one is turned down before
  // the engine is called.
  if (application.userID.Empty()) {
    return Reject("AcceptFriendApplication", __LINE__, callback, "application.userID is empty");
  }
  // An unknown response type goes to the engine unset (0), which decides.
  const int32_t type = responseType == V2KEV_FRIEND_ACCEPT_AGREE           ? kResponseAgree
                       : responseType == V2KEV_FRIEND_ACCEPT_AGREE_AND_ADD ? kResponseAgreeAndAdd
                                                                           : 0;
  im::IMEngine::GetInstance()->RespondFriendApplication(
      Response(application, type), ValueAnswer<V2KEVFriendOperationResult, const im::FriendOperationResult&>(
                                       callback, ConvertToV2KEVFriendOperationResult));
}

// Goes through the same engine call as AcceptFriendApplication, with the type fixed to 3. The
// caller therefore has no response type to pass, and the answer has the same form as for
// accepting.
void V2KEVFriendshipManagerImpl::RefuseFriendApplication(const V2KEVFriendApplication& application,
                                                         V2KEVValueCallback<V2KEVFriendOperationResult>* callback) {
  if (application.userID.Empty()) {
    return Reject("RefuseFriendApplication", __LINE__, callback, "application.userID is empty");
  }
  im::IMEngine::GetInstance()->RespondFriendApplication(
      Response(application, kResponseReject),
      ValueAnswer<V2KEVFriendOperationResult, const im::FriendOperationResult&>(
          callback, ConvertToV2KEVFriendOperationResult));
}

// Passes a list of one user to an engine operation that takes several, together with the converted
// application type. The callback carries no value, so the one-entry result list has to be reduced
// to plain success or failure.
void V2KEVFriendshipManagerImpl::DeleteFriendApplication(const V2KEVFriendApplication& application,
                                                         V2KEVCallback* callback) {
  if (application.userID.Empty()) {
    return Reject("DeleteFriendApplication", __LINE__, callback, "application.userID is empty");
  }
  auto ref = v2kev::Capture(callback);
  // One user is asked about, so that user's own failure is the call's.
  im::IMEngine::GetInstance()->DeleteFriendApplication(
      {ConvertToStdString(application.userID)}, ConvertToIMFriendApplicationType(application.type),
      [ref](int32_t code, const std::string& message, const std::vector<im::FriendOperationResult>& results) {
        // The code of the whole call comes first: when it is not 0, the per-user results are not
        // looked at.
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        // The emptiness test must stay in front, because it guards the access to results[0]. For
        // example, code 0 with a first result_code of 7 is reported as error 7, while code 0 with
        // no results at all counts as success.
        if (!results.empty() && results[0].result_code != 0) {
          // The text comes from the user's own result, because message belongs to the call as a
          // whole, which succeeded here.
          return v2kev::PostError(kFile, ref, static_cast<int32_t>(results[0].result_code), results[0].result_info);
        }
        v2kev::PostSuccess(kFile, ref);
      });
}

// There is no argument to check, so the outcome rests entirely on the engine's answer.
void V2KEVFriendshipManagerImpl::SetFriendApplicationRead(V2KEVCallback* callback) {
  // Read time 0: the engine takes its current time.
  im::IMEngine::GetInstance()->SetFriendApplicationListRead(0, v2kev::PlainAnswer(kFile, callback));
}

// Adds several users with one engine call and reports the outcome for each of them through the
// result vector.
void V2KEVFriendshipManagerImpl::AddToBlackList(const NQV2KEVStringVector& userIDList,
                                                V2KEVValueCallback<OperationResults>* callback) {
  // Only the list as a whole is checked. An empty ID inside a list that has entries is not caught
  // here.
  if (userIDList.Empty()) return Reject("AddToBlackList", __LINE__, callback, "userIDList is empty");
  im::IMEngine::GetInstance()->AddToBlackList(ConvertToStdStringVector(userIDList), FriendOperationResultsAnswer(callback));
}

// Mirrors AddToBlackList, with the same check and the same per-user answer.
void V2KEVFriendshipManagerImpl::DeleteFromBlackList(const NQV2KEVStringVector& userIDList,
                                                     V2KEVValueCallback<OperationResults>* callback) {
  if (userIDList.Empty()) return Reject("DeleteFromBlackList", __LINE__, callback, "userIDList is empty");
  im::IMEngine::GetInstance()->DeleteFromBlackList(ConvertToStdStringVector(userIDList),
                                                   FriendOperationResultsAnswer(callback));
}

// Takes no argument that could be rejected, so even an empty blacklist comes back through the
// normal answer path, as an empty vector.
void V2KEVFriendshipManagerImpl::GetBlackList(V2KEVValueCallback<NQV2KEVFriendInfoVector>* callback) {
  im::IMEngine::GetInstance()->GetBlackList(
      ValueAnswer<NQV2KEVFriendInfoVector, const std::vector<im::FriendInfo>&>(callback,
                                                                              ConvertToNQV2KEVFriendInfoVector));
}

// Requires a name but no users: an empty userIDList is passed on, unlike in
// AddFriendsToFriendGroup, which rejects it.
void V2KEVFriendshipManagerImpl::CreateFriendGroup(const V2KEVString& groupName, const NQV2KEVStringVector& userIDList,
                                                   V2KEVValueCallback<OperationResults>* callback) {
  if (groupName.Empty()) return Reject("CreateFriendGroup", __LINE__, callback, "groupName is empty");
  im::IMEngine::GetInstance()->CreateFriendGroup(ConvertToStdString(groupName), ConvertToStdStringVector(userIDList),
                                                 FriendOperationResultsAnswer(callback));
}

// An empty groupNameList is not rejected but passed to the engine as it is, so do not copy the
// check from DeleteFriendGroup without changing what callers may ask for.
void V2KEVFriendshipManagerImpl::GetFriendGroupList(const NQV2KEVStringVector& groupNameList,
                                                    V2KEVValueCallback<NQV2KEVFriendGroupVector>* callback) {
  im::IMEngine::GetInstance()->GetFriendGroups(
      ConvertToStdStringVector(groupNameList),
      ValueAnswer<NQV2KEVFriendGroupVector, const std::vector<im::FriendGroup>&>(callback,
                                                                                ConvertToNQV2KEVFriendGroupVector));
}

// Reports one outcome for the whole list, without telling which group it concerns.
void V2KEVFriendshipManagerImpl::DeleteFriendGroup(const NQV2KEVStringVector& groupNameList,
                                                   V2KEVCallback* callback) {
  if (groupNameList.Empty()) return Reject("DeleteFriendGroup", __LINE__, callback, "groupNameList is empty");
  im::IMEngine::GetInstance()->DeleteFriendGroup(ConvertToStdStringVector(groupNameList),
                                                 v2kev::PlainAnswer(kFile, callback));
}

// The checks run in order and stop at the first failure: with both names empty, only oldName is
// reported. Two equal names are not caught here and go to the engine.
void V2KEVFriendshipManagerImpl::RenameFriendGroup(const V2KEVString& oldName, const V2KEVString& newName,
                                                   V2KEVCallback* callback) {
  if (oldName.Empty()) return Reject("RenameFriendGroup", __LINE__, callback, "oldName is empty");
  if (newName.Empty()) return Reject("RenameFriendGroup", __LINE__, callback, "newName is empty");
  im::IMEngine::GetInstance()->RenameFriendGroup(ConvertToStdString(oldName), ConvertToStdString(newName),
                                                 v2kev::PlainAnswer(kFile, callback));
}

// Both the group and the users are required, and the group name is checked first. The answer holds
// a result for the users and not just one code for the group.
void V2KEVFriendshipManagerImpl::AddFriendsToFriendGroup(const V2KEVString& groupName,
                                                         const NQV2KEVStringVector& userIDList,
                                                         V2KEVValueCallback<OperationResults>* callback) {
  if (groupName.Empty()) return Reject("AddFriendsToFriendGroup", __LINE__, callback, "groupName is empty");
  if (userIDList.Empty()) return Reject("AddFriendsToFriendGroup", __LINE__, callback, "userIDList is empty");
  im::IMEngine::GetInstance()->AddFriendsToFriendGroup(
      ConvertToStdString(groupName), ConvertToStdStringVector(userIDList), FriendOperationResultsAnswer(callback));
}

// Applies the same checks in the same order as AddFriendsToFriendGroup, so callers can treat the
// two alike.
void V2KEVFriendshipManagerImpl::DeleteFriendsFromFriendGroup(const V2KEVString& groupName,
                                                              const NQV2KEVStringVector& userIDList,
                                                              V2KEVValueCallback<OperationResults>* callback) {
  if (groupName.Empty()) return Reject("DeleteFriendsFromFriendGroup", __LINE__, callback, "groupName is empty");
  if (userIDList.Empty()) return Reject("DeleteFriendsFromFriendGroup", __LINE__, callback, "userIDList is empty");
  im::IMEngine::GetInstance()->DeleteFriendsFromFriendGroup(
      ConvertToStdString(groupName), ConvertToStdStringVector(userIDList), FriendOperationResultsAnswer(callback));
}
