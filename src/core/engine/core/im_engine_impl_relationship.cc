// IMEngineImpl: Friends, users, status and receive options (the relationship module). Each operation posts itself to
// the logic thread, runs the engine's checks and hands the request to its module.
#include <string>
#include <utility>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/core/result_answer.h"
#include "core/engine/module/relationship_module.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/services/report/data_report.h"

namespace {

// Each item's text between "<" and ">", nothing between items.
std::string ItemsText(const std::vector<im::UserInfoItem>& items) {
  // Items "a" and "b" give "<a><b>", and an empty list gives an empty string, which leaves the log
  // field blank.
  std::string text;
  for (const im::UserInfoItem& item : items) text += "<" + item.ToString() + ">";
  return text;
}

}  // namespace

// Runs in two passes when called from another thread: the first pass posts this same method and
// returns, and the second, on the logic thread, makes the checks and calls the module. A caller
// already on the logic thread goes straight to the second pass. The other operations below keep
// this shape.
void IMEngineImpl::GetFriendList(im::IMResultCallback<const std::vector<im::FriendInfo>&> callback) {
  if (!OnLogicThread()) {
    // The cast names the exact signature, which picks one function if the name is overloaded. It
    // has to change together with the parameter list, and so do the arguments that follow it.
    PostToLogicThread("GetFriendList",
                      static_cast<void (IMEngineImpl::*)(im::IMResultCallback<const std::vector<im::FriendInfo>&>)>(
                          &IMEngineImpl::GetFriendList),
                      std::move(callback));
    // Without this return the caller's thread would go on into the checks and the module with a
    // callback that has already been moved away.
    return;
  }
  // The state is judged when the posted pass runs, not when the app made the call. Initialization
  // is tested before login, so an engine that has neither answers kNotInitializedCode.
  if (!CheckInited("GetFriendList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetFriendList")) return AnswerWith(callback, kNotLoginCode, "not login");
  // ToModule turns the app's callback into the one handed to the module. The callback is moved
  // here, so nothing after this line may use it, which is why the refusals above come first.
  relationship_->GetFriendList(ToModule(std::move(callback)));
}

// The id list reaches the module as given: an empty list or repeated ids are not filtered here,
// unlike in the provider lookups, which drop an empty list.
void IMEngineImpl::GetFriendsInfo(const std::vector<std::string>& user_ids,
                                  im::IMResultCallback<const std::vector<im::FriendInfoGetResult>&> callback) {
  if (!OnLogicThread()) {
    // The arguments after the member pointer must follow the order of its parameters, with the
    // callback last, because they become the arguments of the second pass.
    PostToLogicThread(
        "GetFriendsInfo",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::FriendInfoGetResult>&>)>(
            &IMEngineImpl::GetFriendsInfo),
        user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("GetFriendsInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetFriendsInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->GetFriendsInfo(user_ids, ToModule(std::move(callback)));
}

// Changes the fields named in items for one friend. The callback type has no result values, so the
// app learns the outcome from the code and text alone.
void IMEngineImpl::SetFriendInfo(const std::string& user_id, const std::vector<im::UserInfoItem>& items,
                                 im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetFriendInfo",
                      static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<im::UserInfoItem>&,
                                                         im::IMResultCallback<>)>(&IMEngineImpl::SetFriendInfo),
                      user_id, items, std::move(callback));
    return;
  }
  // A refused call returns before the log line, so the "friend_user_id" entry appears only for
  // requests that go on to the module.
  if (!CheckInited("SetFriendInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetFriendInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The string built by ItemsText is a temporary that lives until the end of the expression using
  // it, so its c_str() must not be kept for later.
  NEROVA_LOG(kLogInfo, "friend_user_id:%s|modified_friend_info_list:%s", user_id.c_str(), ItemsText(items).c_str());
  relationship_->SetFriendInfo(user_id, items, ToModule(std::move(callback)));
}

// Passes the search parameter through unchanged and answers with the same result type as
// GetFriendsInfo, so an app can handle both lists with the same code.
void IMEngineImpl::SearchFriends(const im::FriendSearchParam& param,
                                 im::IMResultCallback<const std::vector<im::FriendInfoGetResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SearchFriends",
        static_cast<void (IMEngineImpl::*)(const im::FriendSearchParam&,
                                           im::IMResultCallback<const std::vector<im::FriendInfoGetResult>&>)>(
            &IMEngineImpl::SearchFriends),
        param, std::move(callback));
    return;
  }
  if (!CheckInited("SearchFriends")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SearchFriends")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->SearchFriends(param, ToModule(std::move(callback)));
  // Reached once for each accepted call, since the posting pass and both refusals return earlier.
  // It tells that the search was requested, not whether it succeeded, as no result is passed to
  // it.
  DataReport::GetInstance()->ReportAPICall(1104, 11);
}

// Two string lists stand side by side, ids first and field names second. Swapping them would still
// compile, so their order must be kept in the post and in the module call alike.
void IMEngineImpl::GetUsersInfo(const std::vector<std::string>& user_ids, const std::vector<std::string>& fields,
                                im::IMResultCallback<const std::vector<im::UserInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetUsersInfo",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::UserInfo>&>)>(
            &IMEngineImpl::GetUsersInfo),
        user_ids, fields, std::move(callback));
    return;
  }
  if (!CheckInited("GetUsersInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetUsersInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->GetUsersInfo(user_ids, fields, ToModule(std::move(callback)));
}

// Takes no user id, since the change concerns the logged-in user. That makes the login check below
// a real precondition, not just a formality.
void IMEngineImpl::SetSelfInfo(const std::vector<im::UserInfoItem>& items, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SetSelfInfo",
        static_cast<void (IMEngineImpl::*)(const std::vector<im::UserInfoItem>&, im::IMResultCallback<>)>(
            &IMEngineImpl::SetSelfInfo),
        items, std::move(callback));
    return;
  }
  if (!CheckInited("SetSelfInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetSelfInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Written on the second pass only, so a call from another thread leaves one line in the log, not
  // two.
  NEROVA_LOG(kLogInfo, "info_list:%s", ItemsText(items).c_str());
  relationship_->SetSelfInfo(items, ToModule(std::move(callback)));
}

// Starts a subscription for the listed users, with UnsubscribeUserInfo as its counterpart. The
// callback reports one outcome for the whole list, with no result per user.
void IMEngineImpl::SubscribeUserInfo(const std::vector<std::string>& user_ids, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SubscribeUserInfo",
                      static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, im::IMResultCallback<>)>(
                          &IMEngineImpl::SubscribeUserInfo),
                      user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("SubscribeUserInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SubscribeUserInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The angle brackets mark where the list starts and ends: ids "u1" and "u2" are logged as
  // "<u1,u2>", and an empty list as "<>".
  NEROVA_LOG(kLogInfo, "user_id_list:<%s>", CommonUtil::JoinString(user_ids, ",").c_str());
  relationship_->SubscribeUserInfo(user_ids, ToModule(std::move(callback)));
  // The report follows the hand-over to the module and does not wait for the callback, so a
  // subscription that fails later is still counted.
  DataReport::GetInstance()->ReportAPICall(2604, 26);
}

// Mirrors SubscribeUserInfo step by step. A change to the checks, the log format or the reporting
// of one most likely belongs in the other too.
void IMEngineImpl::UnsubscribeUserInfo(const std::vector<std::string>& user_ids, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("UnsubscribeUserInfo",
                      static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, im::IMResultCallback<>)>(
                          &IMEngineImpl::UnsubscribeUserInfo),
                      user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("UnsubscribeUserInfo")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("UnsubscribeUserInfo")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "user_id_list:<%s>", CommonUtil::JoinString(user_ids, ",").c_str());
  relationship_->UnsubscribeUserInfo(user_ids, ToModule(std::move(callback)));
  // The first number differs from the one in SubscribeUserInfo (2605 against 2604) while the
  // second, 26, is shared. Keep the two first numbers distinct, or the calls can no longer be told
  // apart in the reports.
  DataReport::GetInstance()->ReportAPICall(2605, 26);
}

// Handles a single request, so the callback gets one FriendOperationResult, where DeleteFriends
// and the black list calls get a vector of them.
void IMEngineImpl::AddFriend(const im::AddFriendParam& param,
                             im::IMResultCallback<const im::FriendOperationResult&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("AddFriend",
                      static_cast<void (IMEngineImpl::*)(const im::AddFriendParam&,
                                                         im::IMResultCallback<const im::FriendOperationResult&>)>(
                          &IMEngineImpl::AddFriend),
                      param, std::move(callback));
    return;
  }
  if (!CheckInited("AddFriend")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("AddFriend")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The text goes in as an argument of "%s" and not as the format itself, so a percent sign typed
  // into the request is printed as it stands.
  NEROVA_LOG(kLogInfo, "%s", param.ToString().c_str());
  relationship_->AddFriend(param, ToModule(std::move(callback)));
}

// One type applies to the whole list. To delete some users with one type and others with another,
// the app has to make separate calls.
void IMEngineImpl::DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                                 im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteFriends",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, im::FriendType,
                                           im::IMResultCallback<const std::vector<im::FriendOperationResult>&>)>(
            &IMEngineImpl::DeleteFriends),
        user_ids, type, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteFriends")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteFriends")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The enum is cast to int for FriendTypeToString, so the log shows the type as text. Both
  // strings are built just for this line.
  NEROVA_LOG(kLogInfo, "user_id_list:%s|delete_type:%s", CommonUtil::JoinString(user_ids, ",").c_str(),
             FriendTypeToString(static_cast<int>(type)).c_str());
  relationship_->DeleteFriends(user_ids, type, ToModule(std::move(callback)));
}

// Takes the same list and type as DeleteFriends but answers with FriendCheckResult entries. It
// writes no log line of its own before calling the module.
void IMEngineImpl::CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                                im::IMResultCallback<const std::vector<im::FriendCheckResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "CheckFriends",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, im::FriendType,
                                           im::IMResultCallback<const std::vector<im::FriendCheckResult>&>)>(
            &IMEngineImpl::CheckFriends),
        user_ids, type, std::move(callback));
    return;
  }
  if (!CheckInited("CheckFriends")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("CheckFriends")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->CheckFriends(user_ids, type, ToModule(std::move(callback)));
}

// The callback takes two values, a 64-bit number and then the applications, so the cast below has
// to repeat both template arguments in that order.
void IMEngineImpl::GetFriendApplicationList(
    im::IMResultCallback<uint64_t, const std::vector<im::FriendApplication>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetFriendApplicationList",
                      static_cast<void (IMEngineImpl::*)(
                          im::IMResultCallback<uint64_t, const std::vector<im::FriendApplication>&>)>(
                          &IMEngineImpl::GetFriendApplicationList),
                      std::move(callback));
    return;
  }
  // A refusal gets its code and text from AnswerWith, and the module is never asked, so no
  // application data is read before login.
  if (!CheckInited("GetFriendApplicationList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetFriendApplicationList")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->GetFriendApplicationList(ToModule(std::move(callback)));
}

// The time goes to the module unchanged. Zero or a value in the future gets no special treatment
// at this level.
void IMEngineImpl::SetFriendApplicationListRead(uint64_t read_time, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetFriendApplicationListRead",
                      static_cast<void (IMEngineImpl::*)(uint64_t, im::IMResultCallback<>)>(
                          &IMEngineImpl::SetFriendApplicationListRead),
                      read_time, std::move(callback));
    return;
  }
  if (!CheckInited("SetFriendApplicationListRead")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetFriendApplicationListRead")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->SetFriendApplicationListRead(read_time, ToModule(std::move(callback)));
}

// The user's answer to an application travels whole in the response object, so this method neither
// looks at it nor picks a module call by its content.
void IMEngineImpl::RespondFriendApplication(const im::FriendResponse& response,
                                            im::IMResultCallback<const im::FriendOperationResult&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("RespondFriendApplication",
                      static_cast<void (IMEngineImpl::*)(const im::FriendResponse&,
                                                         im::IMResultCallback<const im::FriendOperationResult&>)>(
                          &IMEngineImpl::RespondFriendApplication),
                      response, std::move(callback));
    return;
  }
  if (!CheckInited("RespondFriendApplication")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("RespondFriendApplication")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Logged ahead of the module call, so the line stands before whatever the module logs about the
  // same response.
  NEROVA_LOG(kLogInfo, "%s", response.ToString().c_str());
  relationship_->RespondFriendApplication(response, ToModule(std::move(callback)));
}

// The ids come as a std::set, so duplicates are gone before the call: "u2", "u1", "u2" reach the
// module as "u1" and "u2", in sorted order.
void IMEngineImpl::DeleteFriendApplication(
    const std::set<std::string>& user_ids, im::FriendApplicationType type,
    im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteFriendApplication",
        static_cast<void (IMEngineImpl::*)(const std::set<std::string>&, im::FriendApplicationType,
                                           im::IMResultCallback<const std::vector<im::FriendOperationResult>&>)>(
            &IMEngineImpl::DeleteFriendApplication),
        user_ids, type, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteFriendApplication")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteFriendApplication")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Only the ids are written. The application type goes to the module but does not appear in this
  // line.
  NEROVA_LOG(kLogInfo, "user_id_set:%s", StringSetToString(user_ids).c_str());
  relationship_->DeleteFriendApplication(user_ids, type, ToModule(std::move(callback)));
}

// Entries have the same FriendInfo type as in GetFriendList, so the callback types are identical
// and the compiler would not notice the two module calls being exchanged.
void IMEngineImpl::GetBlackList(im::IMResultCallback<const std::vector<im::FriendInfo>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetBlackList",
                      static_cast<void (IMEngineImpl::*)(im::IMResultCallback<const std::vector<im::FriendInfo>&>)>(
                          &IMEngineImpl::GetBlackList),
                      std::move(callback));
    return;
  }
  if (!CheckInited("GetBlackList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetBlackList")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->GetBlackList(ToModule(std::move(callback)));
}

// The callback takes a vector of FriendOperationResult, so besides the overall code the app can be
// told about separate users.
void IMEngineImpl::AddToBlackList(const std::vector<std::string>& user_ids,
                                  im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "AddToBlackList",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::FriendOperationResult>&>)>(
            &IMEngineImpl::AddToBlackList),
        user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("AddToBlackList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("AddToBlackList")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The ids are joined with a bare comma and without brackets, so an empty list logs
  // "user_id_list:" with nothing after it.
  NEROVA_LOG(kLogInfo, "user_id_list:%s", CommonUtil::JoinString(user_ids, ",").c_str());
  relationship_->AddToBlackList(user_ids, ToModule(std::move(callback)));
}

// Same parameter and callback types as AddToBlackList, so the two can be confused without a
// compile error. The name string, the member pointer and the module call must all say the same
// operation.
void IMEngineImpl::DeleteFromBlackList(const std::vector<std::string>& user_ids,
                                       im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteFromBlackList",
        static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::FriendOperationResult>&>)>(
            &IMEngineImpl::DeleteFromBlackList),
        user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("DeleteFromBlackList")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteFromBlackList")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "user_id_list:%s", CommonUtil::JoinString(user_ids, ",").c_str());
  relationship_->DeleteFromBlackList(user_ids, ToModule(std::move(callback)));
}

// The name list is handed over even when it is empty. What an empty list means is left to the
// module, so do not add an early return here without checking that.
void IMEngineImpl::GetFriendGroups(const std::vector<std::string>& names,
                                   im::IMResultCallback<const std::vector<im::FriendGroup>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetFriendGroups",
                      static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&,
                                                         im::IMResultCallback<const std::vector<im::FriendGroup>&>)>(
                          &IMEngineImpl::GetFriendGroups),
                      names, std::move(callback));
    return;
  }
  if (!CheckInited("GetFriendGroups")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetFriendGroups")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->GetFriendGroups(names, ToModule(std::move(callback)));
}

// Creates a group and fills it in one request. The results concern the users, and an empty user
// list is not refused at this level.
void IMEngineImpl::CreateFriendGroup(const std::string& name, const std::vector<std::string>& user_ids,
                                     im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "CreateFriendGroup",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::FriendOperationResult>&>)>(
            &IMEngineImpl::CreateFriendGroup),
        name, user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("CreateFriendGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("CreateFriendGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Group calls join the ids with a comma and a space, so "u1" and "u2" read "u1, u2" here but
  // "u1,u2" in the black list calls. Log searches have to allow for both forms.
  NEROVA_LOG(kLogInfo, "group_name:%s|user_id_list:%s", name.c_str(), CommonUtil::JoinString(user_ids, ", ").c_str());
  relationship_->CreateFriendGroup(name, user_ids, ToModule(std::move(callback)));
}

// Takes several names but returns no result per name: the callback has just the code and text for
// the whole request.
void IMEngineImpl::DeleteFriendGroup(const std::vector<std::string>& names, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("DeleteFriendGroup",
                      static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, im::IMResultCallback<>)>(
                          &IMEngineImpl::DeleteFriendGroup),
                      names, std::move(callback));
    return;
  }
  // As the post happens before this test, even a call made before initialization is posted first
  // and gets its refusal from the logic thread.
  if (!CheckInited("DeleteFriendGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteFriendGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "group_name_list:%s", CommonUtil::JoinString(names, ", ").c_str());
  relationship_->DeleteFriendGroup(names, ToModule(std::move(callback)));
}

// The two names have the same type, so exchanging them would compile and rename in the wrong
// direction. The order is old, then new, in the post, the log and the module call.
void IMEngineImpl::RenameFriendGroup(const std::string& old_name, const std::string& new_name,
                                     im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "RenameFriendGroup",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::string&, im::IMResultCallback<>)>(
            &IMEngineImpl::RenameFriendGroup),
        old_name, new_name, std::move(callback));
    return;
  }
  if (!CheckInited("RenameFriendGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("RenameFriendGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Equal or empty names are not caught here; they are logged and passed on like others.
  NEROVA_LOG(kLogInfo, "old_name:%s|new_name:%s", old_name.c_str(), new_name.c_str());
  relationship_->RenameFriendGroup(old_name, new_name, ToModule(std::move(callback)));
}

// Has the same parameters as CreateFriendGroup and DeleteFriendsFromFriendGroup. What sets the
// three apart is just the module method called at the end, together with the name used for posting
// and checking.
void IMEngineImpl::AddFriendsToFriendGroup(
    const std::string& name, const std::vector<std::string>& user_ids,
    im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "AddFriendsToFriendGroup",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::FriendOperationResult>&>)>(
            &IMEngineImpl::AddFriendsToFriendGroup),
        name, user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("AddFriendsToFriendGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("AddFriendsToFriendGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The group name comes first, so the list, whose length varies, closes the line.
  NEROVA_LOG(kLogInfo, "group_name:%s|user_id_list:%s", name.c_str(), CommonUtil::JoinString(user_ids, ", ").c_str());
  relationship_->AddFriendsToFriendGroup(name, user_ids, ToModule(std::move(callback)));
}

// Takes users out of the named group, whereas DeleteFriendGroup takes the groups themselves. This
// one reports results for the users.
void IMEngineImpl::DeleteFriendsFromFriendGroup(
    const std::string& name, const std::vector<std::string>& user_ids,
    im::IMResultCallback<const std::vector<im::FriendOperationResult>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "DeleteFriendsFromFriendGroup",
        static_cast<void (IMEngineImpl::*)(const std::string&, const std::vector<std::string>&,
                                           im::IMResultCallback<const std::vector<im::FriendOperationResult>&>)>(
            &IMEngineImpl::DeleteFriendsFromFriendGroup),
        name, user_ids, std::move(callback));
    return;
  }
  // The name string is typed by hand in the post and in both checks. When copying a method, all of
  // them need changing, since the compiler cannot compare them with the function.
  if (!CheckInited("DeleteFriendsFromFriendGroup")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("DeleteFriendsFromFriendGroup")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "group_name:%s|user_id_list:%s", name.c_str(), CommonUtil::JoinString(user_ids, ", ").c_str());
  relationship_->DeleteFriendsFromFriendGroup(name, user_ids, ToModule(std::move(callback)));
}

// One option applies to the entire set, and the set has no duplicates, so no user can appear twice
// in the same request.
void IMEngineImpl::SetUserReceiveMessageOption(const std::set<std::string>& user_ids, im::MessageReceiveOption option,
                                               im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "SetUserReceiveMessageOption",
        static_cast<void (IMEngineImpl::*)(const std::set<std::string>&, im::MessageReceiveOption,
                                           im::IMResultCallback<>)>(&IMEngineImpl::SetUserReceiveMessageOption),
        user_ids, option, std::move(callback));
    return;
  }
  if (!CheckInited("SetUserReceiveMessageOption")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetUserReceiveMessageOption")) return AnswerWith(callback, kNotLoginCode, "not login");
  // JoinString is given a vector, so the set is copied into a temporary one just for the log. The
  // order is that of the set: "u2" and "u1" are logged as "u1,u2". The module gets the original
  // set.
  NEROVA_LOG(kLogInfo, "user_id_set:%s|message_receive_option:%s",
             CommonUtil::JoinString(std::vector<std::string>(user_ids.begin(), user_ids.end()), ",").c_str(),
             MessageReceiveOptionToString(static_cast<int>(option)).c_str());
  relationship_->SetUserReceiveMessageOption(user_ids, option, ToModule(std::move(callback)));
}

// Calls FetchUserReceiveMessageOption, which answers through the callback. The module's
// GetUserReceiveMessageOption returns a map directly and serves GetCachedReceiveMessageOptions, so
// despite the matching name it is not the one to call here.
void IMEngineImpl::GetUserReceiveMessageOption(
    const std::set<std::string>& user_ids,
    im::IMResultCallback<const std::map<std::string, im::MessageReceiveOption>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetUserReceiveMessageOption",
                      static_cast<void (IMEngineImpl::*)(
                          const std::set<std::string>&,
                          im::IMResultCallback<const std::map<std::string, im::MessageReceiveOption>&>)>(
                          &IMEngineImpl::GetUserReceiveMessageOption),
                      user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("GetUserReceiveMessageOption")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetUserReceiveMessageOption")) return AnswerWith(callback, kNotLoginCode, "not login");
  relationship_->FetchUserReceiveMessageOption(user_ids, ToModule(std::move(callback)));
}

// Serves both the user's own status and that of others with one module call. The difference
// matters for the report alone.
void IMEngineImpl::GetUserStatus(const std::vector<std::string>& user_ids,
                                 im::IMResultCallback<const std::vector<im::UserStatus>&> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("GetUserStatus",
                      static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&,
                                                         im::IMResultCallback<const std::vector<im::UserStatus>&>)>(
                          &IMEngineImpl::GetUserStatus),
                      user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("GetUserStatus")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetUserStatus")) return AnswerWith(callback, kNotLoginCode, "not login");
  // True for exactly one id that equals the logged-in user's. With own id "u1", {"u1"} gives true,
  // while {"u1","u2"} and {"u1","u1"} give false. The size test must stay first: it stops the
  // expression before front() is called on an empty list, which would be undefined.
  const bool own_only = user_ids.size() == 1 && user_ids.front() == GetSelfUserID();
  relationship_->GetUserStatus(user_ids, ToModule(std::move(callback)));
  // Reports 1501 for the user's own status and 1502 for everything else, including an empty list,
  // with 15 in both cases.
  DataReport::GetInstance()->ReportAPICall(own_only ? 1501 : 1502, 15);
}

// The whole status object goes to the module, with no user id beside it because the logged-in user
// is meant.
void IMEngineImpl::SetSelfStatus(const im::UserStatus& status, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SetSelfStatus",
                      static_cast<void (IMEngineImpl::*)(const im::UserStatus&, im::IMResultCallback<>)>(
                          &IMEngineImpl::SetSelfStatus),
                      status, std::move(callback));
    return;
  }
  if (!CheckInited("SetSelfStatus")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetSelfStatus")) return AnswerWith(callback, kNotLoginCode, "not login");
  // Logs custom_status by itself, so other fields of the object cannot be read from this line. An
  // empty text leaves the value blank.
  NEROVA_LOG(kLogInfo, "custom_status:%s", status.custom_status.c_str());
  relationship_->SetSelfStatus(status, ToModule(std::move(callback)));
  DataReport::GetInstance()->ReportAPICall(1503, 15);
}

// Concerns status, while SubscribeUserInfo concerns profile data. The signatures are the same, so
// the member pointer and the module method are what keep the two subscriptions apart.
void IMEngineImpl::SubscribeUserStatus(const std::vector<std::string>& user_ids, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("SubscribeUserStatus",
                      static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, im::IMResultCallback<>)>(
                          &IMEngineImpl::SubscribeUserStatus),
                      user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("SubscribeUserStatus")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SubscribeUserStatus")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "user_id_list:<%s>", CommonUtil::JoinString(user_ids, ", ").c_str());
  relationship_->SubscribeUserStatus(user_ids, ToModule(std::move(callback)));
  // Counts the request whatever number of ids it holds: one call with fifty users is reported
  // once.
  DataReport::GetInstance()->ReportAPICall(1504, 15);
}

// Undoes SubscribeUserStatus for the listed ids. Whether those users were subscribed at all is not
// looked up here, so the module has to deal with ids it does not know.
void IMEngineImpl::UnsubscribeUserStatus(const std::vector<std::string>& user_ids, im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread("UnsubscribeUserStatus",
                      static_cast<void (IMEngineImpl::*)(const std::vector<std::string>&, im::IMResultCallback<>)>(
                          &IMEngineImpl::UnsubscribeUserStatus),
                      user_ids, std::move(callback));
    return;
  }
  if (!CheckInited("UnsubscribeUserStatus")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("UnsubscribeUserStatus")) return AnswerWith(callback, kNotLoginCode, "not login");
  NEROVA_LOG(kLogInfo, "user_id_list:<%s>", CommonUtil::JoinString(user_ids, ", ").c_str());
  relationship_->UnsubscribeUserStatus(user_ids, ToModule(std::move(callback)));
  // Continues the status numbers: 1501 and 1502 for reading, 1503 for setting, 1504 for
  // subscribing and 1505 here, each with 15.
  DataReport::GetInstance()->ReportAPICall(1505, 15);
}

// The start can be given as hour, minute and second or as a time stamp. Both forms are passed on
// together, without choosing between them and without range checks, so an hour of 25 would reach
// the module as it is.
void IMEngineImpl::SetAllMessageReceiveOption(im::MessageReceiveOption option, int32_t start_hour, int32_t start_minute,
                                              int32_t start_second, uint32_t start_time_stamp, uint32_t duration,
                                              im::IMResultCallback<> callback) {
  if (!OnLogicThread()) {
    // Five numbers in a row convert into one another silently, so a wrong order here would
    // compile. Keep them as in the signature: hour, minute, second, time stamp, duration.
    PostToLogicThread(
        "SetAllMessageReceiveOption",
        static_cast<void (IMEngineImpl::*)(im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                                           im::IMResultCallback<>)>(&IMEngineImpl::SetAllMessageReceiveOption),
        option, start_hour, start_minute, start_second, start_time_stamp, duration, std::move(callback));
    return;
  }
  if (!CheckInited("SetAllMessageReceiveOption")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("SetAllMessageReceiveOption")) return AnswerWith(callback, kNotLoginCode, "not login");
  // The format follows the types: %d for the three signed clock values, %u for the unsigned time
  // stamp and duration. A changed parameter type needs a changed specifier.
  NEROVA_LOG(kLogInfo,
             "receive_option:%s|start_hour:%d|start_minute:%d|start_second:%d|start_time_stamp:%u|duration:%u",
             MessageReceiveOptionToString(static_cast<int>(option)).c_str(), start_hour, start_minute, start_second,
             start_time_stamp, duration);
  // The module's name for this has the words in another order, ReceiveMessage instead of
  // MessageReceive, so a search for one spelling misses the other.
  relationship_->SetAllReceiveMessageOption(option, start_hour, start_minute, start_second, start_time_stamp, duration,
                                            ToModule(std::move(callback)));
}

// The callback's six values have the same types in the same order as the setter's parameters: the
// option, three signed numbers, then two unsigned ones. Keep both lists in step, so what was set
// can be read back value by value.
void IMEngineImpl::GetAllMessageReceiveOption(
    im::IMResultCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t> callback) {
  if (!OnLogicThread()) {
    PostToLogicThread(
        "GetAllMessageReceiveOption",
        static_cast<void (IMEngineImpl::*)(
            im::IMResultCallback<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t>)>(
            &IMEngineImpl::GetAllMessageReceiveOption),
        std::move(callback));
    return;
  }
  if (!CheckInited("GetAllMessageReceiveOption")) return AnswerWith(callback, kNotInitializedCode, "not initialized");
  if (!CheckLogin("GetAllMessageReceiveOption")) return AnswerWith(callback, kNotLoginCode, "not login");
  // No user ids are passed, since this is the setting for all messages. The options of single
  // users come from GetUserReceiveMessageOption.
  relationship_->GetAllReceiveMessageOption(ToModule(std::move(callback)));
}
