// V2KEVManagerImpl's user operations: profiles and online status of users,
// read, set for the login user, and subscribed to. Checks answer 6017 at once
// on the calling thread (logged); engine answers reach the callback on the
// main queue.
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/user_convert.h"
#include "api/cpp/manager/v2kev_manager_impl.h"
#include "core/engine/im_engine.h"

namespace {

// Label handed to the log and post helpers. It is a fixed string instead of __FILE__, so the
// logged name does not change when an operation moves to another source file.
constexpr char kManagerUsersFile[] = "V2KEVManagerImpl.cpp";

// The callback type is deduced, so one helper serves plain and value callbacks alike. The caller
// passes its own __LINE__, because the macro written in here would give the helper's line for each
// check. It returns void, which lets a void method write "return Reject(...)" and stop before it
// touches the engine.
template <typename Callback>
void Reject(const char* function, int line, const char* text, Callback* callback) {
  v2kev::LogError(kManagerUsersFile, function, line, text);
  v2kev::RejectNow(callback, text);
}

}  // namespace

void V2KEVManagerImpl::GetUsersInfo(const NQV2KEVStringVector& userIDList,
                                    V2KEVValueCallback<NQV2KEVUserFullInfoVector>* callback) {
  if (userIDList.Empty()) return Reject("GetUsersInfo", __LINE__, "userIDList is empty", callback);
  // Captured before the engine call, while still on the app's thread. The lambda keeps ref by
  // value because the answer may come after this method has returned.
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetUsersInfo(
      ConvertToStdStringVector(userIDList), {},
      [ref](int32_t code, const std::string& text, const std::vector<im::UserInfo>& infos) {
        // Any non-zero code ends here, so infos is converted only for a successful answer.
        if (code != 0) return v2kev::PostError(kManagerUsersFile, ref, code, text);
        v2kev::PostValue(kManagerUsersFile, ref, ConvertToNQV2KEVUserFullInfoVector(infos));
      });
}

void V2KEVManagerImpl::SetSelfInfo(const V2KEVUserFullInfo& info, V2KEVCallback* callback) {
  // The engine takes a list of items rather than the whole profile, so an empty list means that
  // there is nothing to send.
  std::vector<im::UserInfoItem> items = ConvertToIMUserInfoItemList(info);
  if (items.empty()) {
    // Reject is not used here because the log and the callback get different wording.
    v2kev::LogError(kManagerUsersFile, "SetSelfInfo", __LINE__, "no info field changed");
    return v2kev::RejectNow(callback, "no userinfo changed");
  }
  im::IMEngine::GetInstance()->SetSelfInfo(items, v2kev::PlainAnswer(kManagerUsersFile, callback));
}

void V2KEVManagerImpl::SubscribeUserInfo(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) {
  if (userIDList.Empty()) return Reject("SubscribeUserInfo", __LINE__, "userIDList is empty", callback);
  im::IMEngine::GetInstance()->SubscribeUserInfo(ConvertToStdStringVector(userIDList),
                                                 v2kev::PlainAnswer(kManagerUsersFile, callback));
}

void V2KEVManagerImpl::UnsubscribeUserInfo(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) {
  // An empty list is not refused here, unlike in SubscribeUserInfo. It goes on to the engine,
  // whose answer reaches the callback.
  im::IMEngine::GetInstance()->UnsubscribeUserInfo(ConvertToStdStringVector(userIDList),
                                                   v2kev::PlainAnswer(kManagerUsersFile, callback));
}

void V2KEVManagerImpl::GetUserStatus(const NQV2KEVStringVector& userIDList,
                                     V2KEVValueCallback<NQV2KEVUserStatusVector>* callback) {
  // Tested before the capture and the conversion, so a refused call leaves the engine untouched.
  if (userIDList.Empty()) return Reject("GetUserStatus", __LINE__, "userIDList is empty", callback);
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetUserStatus(
      ConvertToStdStringVector(userIDList),
      [ref](int32_t code, const std::string& text, const std::vector<im::UserStatus>& statuses) {
        if (code != 0) return v2kev::PostError(kManagerUsersFile, ref, code, text);
        // The converted vector is built inside the engine's callback and handed over as a
        // temporary. The posted value therefore does not depend on statuses, which is only a
        // reference parameter.
        v2kev::PostValue(kManagerUsersFile, ref, ConvertToNQV2KEVUserStatusVector(statuses));
      });
}

void V2KEVManagerImpl::SetSelfStatus(const V2KEVUserStatus& status, V2KEVCallback* callback) {
  // Only customStatus is tested; the other fields go through the conversion as they are. An empty
  // text is refused, so this call cannot be used to blank the status.
  if (status.customStatus.Empty()) {
    return Reject("SetSelfStatus", __LINE__, "status.customStatus is empty", callback);
  }
  im::IMEngine::GetInstance()->SetSelfStatus(ConvertToIMUserStatus(status), v2kev::PlainAnswer(kManagerUsersFile, callback));
}

void V2KEVManagerImpl::SubscribeUserStatus(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) {
  if (userIDList.Empty()) return Reject("SubscribeUserStatus", __LINE__, "userIDList is empty", callback);
  im::IMEngine::GetInstance()->SubscribeUserStatus(ConvertToStdStringVector(userIDList),
                                                   v2kev::PlainAnswer(kManagerUsersFile, callback));
}

void V2KEVManagerImpl::UnsubscribeUserStatus(const NQV2KEVStringVector& userIDList, V2KEVCallback* callback) {
  // As in UnsubscribeUserInfo, an empty list is left to the engine.
  im::IMEngine::GetInstance()->UnsubscribeUserStatus(ConvertToStdStringVector(userIDList),
                                                     v2kev::PlainAnswer(kManagerUsersFile, callback));
}
