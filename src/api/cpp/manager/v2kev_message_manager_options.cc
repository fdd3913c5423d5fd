// V2KEVMessageManagerImpl: receive options and the history query.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/message_query_convert.h"
#include "api/cpp/convert/user_convert.h"
#include "api/cpp/manager/v2kev_message_manager_impl.h"
#include "core/engine/im_engine.h"

namespace {

// Every ID up to its first NUL, sorted, each once (an empty ID stays).
std::set<std::string> UserIDSet(const NQV2KEVStringVector& ids) {
  std::set<std::string> out;
  for (size_t i = 0; i < ids.Size(); ++i) out.insert(ConvertToStdStringUntilNul(ids[i]));
  return out;
}

// Two steps: the convert helper maps the public value, then the cast gives its result the engine's
// enum type. All four setters in this file pass their option through here, so a new option value
// has to be known to that helper.
im::MessageReceiveOption EngineOption(V2KEVReceiveMessageOpt opt) {
  return static_cast<im::MessageReceiveOption>(ConvertToIMReceiveMessageOpt(opt));
}

}  // namespace

// One option is applied to the whole list. The list goes through UserIDSet first, so an ID given
// twice reaches the engine once: "b", "a", "b" is sent as "a", "b".
void V2KEVMessageManagerImpl::SetC2CReceiveMessageOpt(const NQV2KEVStringVector& userIDList, V2KEVReceiveMessageOpt opt,
                                                      V2KEVCallback* callback) {
  if (userIDList.Empty()) return v2kev::RejectNow(callback, "userIDList is invalid");
  im::IMEngine::GetInstance()->SetUserReceiveMessageOption(UserIDSet(userIDList), EngineOption(opt),
                                                           v2kev::PlainAnswer(kFile, callback));
}

// Asks the engine about the distinct IDs, then walks that same set over the answer. The result
// follows sorted ID order, not the order of userIDList: asking for "b", "a", "b" and getting
// options for "a" and "c" yields a single entry, for "a".
void V2KEVMessageManagerImpl::GetC2CReceiveMessageOpt(
    const NQV2KEVStringVector& userIDList, V2KEVValueCallback<NQV2KEVReceiveMessageOptInfoVector>* callback) {
  if (userIDList.Empty()) return v2kev::RejectNow(callback, "userIDList is invalid");
  // Kept in a local because it is used twice, as the query and, copied into the lambda, as the
  // filter on the answer. The copy lets the lambda run after this method has returned.
  std::set<std::string> ids = UserIDSet(userIDList);
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetUserReceiveMessageOption(
      ids, [ref, ids](int32_t code, const std::string& message,
                      const std::map<std::string, im::MessageReceiveOption>& options) {
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        // The IDs asked for, in ascending order; others the answer names are
        // not the caller's.
        NQV2KEVReceiveMessageOptInfoVector out;
        for (const std::string& id : ids) {
          auto it = options.find(id);
          // An ID the engine has no option for is left out without an error. The result can
          // therefore be shorter than the request, even empty, and callers must match entries by
          // userID, not by index.
          if (it == options.end()) continue;
          V2KEVReceiveMessageOptInfo info;
          info.userID = ConvertToV2KEVString(id);
          info.receiveOpt = ConvertToV2KEVReceiveMessageOpt(it->second);
          out.PushBack(info);
        }
        v2kev::PostValue(kFile, ref, std::move(out));
      });
}

// Works by modifying the logged-in user's own member record in the group, through the general
// member-info call.
void V2KEVMessageManagerImpl::SetGroupReceiveMessageOpt(const V2KEVString& groupID, V2KEVReceiveMessageOpt opt,
                                                        V2KEVCallback* callback) {
  if (groupID.Empty()) return v2kev::RejectNow(callback, "invalid groupID");
  im::GroupMemberInfoModifyParam param;
  param.member_info.group_id = ConvertToStdString(groupID);
  // The user ID is read at the time of the call, so the change applies to whoever is logged in at
  // that moment.
  param.member_info.user_id = im::IMEngine::GetInstance()->GetLoginUserID();
  param.member_info.message_receive_option = EngineOption(opt);
  // The flag names the receive option as the field being changed; apart from the two IDs, the rest
  // of member_info keeps its defaults.
  param.modify_flag = im::GroupMemberInfoModifyParam::kModifyReceiveOption;
  im::IMEngine::GetInstance()->SetGroupMemberInfo(param, v2kev::PlainAnswer(kFile, callback));
}

// The form that starts at a time of day. The timestamp slot is filled with 0, so a start of
// 22:00:00 with duration 3600 reaches the engine as 22, 0, 0, 0, 3600.
void V2KEVMessageManagerImpl::SetAllReceiveMessageOpt(V2KEVReceiveMessageOpt opt, int32_t startHour,
                                                      int32_t startMinute, int32_t startSecond, uint32_t duration,
                                                      V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->SetAllMessageReceiveOption(EngineOption(opt), startHour, startMinute, startSecond, 0,
                                                          duration, v2kev::PlainAnswer(kFile, callback));
}

// The form that starts at a timestamp, with zeros in the three clock slots. Both overloads share
// one engine call whose last numbers are plain integers, so the order matters: hour, minute,
// second, timestamp, duration.
void V2KEVMessageManagerImpl::SetAllReceiveMessageOpt(V2KEVReceiveMessageOpt opt, uint32_t startTimeStamp,
                                                      uint32_t duration, V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->SetAllMessageReceiveOption(EngineOption(opt), 0, 0, 0, startTimeStamp, duration,
                                                          v2kev::PlainAnswer(kFile, callback));
}

// The answer carries the clock start and the timestamp start together, so one value covers what
// either setter stored.
void V2KEVMessageManagerImpl::GetAllReceiveMessageOpt(V2KEVValueCallback<V2KEVReceiveMessageOptInfo>* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetAllMessageReceiveOption(
      [ref](int32_t code, const std::string& message, im::MessageReceiveOption option, int32_t hour, int32_t minute,
            int32_t second, uint32_t start_time_stamp, uint32_t duration) {
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        v2kev::PostValue(
            kFile, ref,
            ConvertToV2KEVReceiveMessageOptInfo(option, static_cast<uint32_t>(hour), static_cast<uint32_t>(minute),
                                                static_cast<uint32_t>(second), start_time_stamp, duration));
      });
}

// Exactly one of userID and groupID must be set. Both the ID checks and the converter's own checks
// finish before the engine is asked.
void V2KEVMessageManagerImpl::GetHistoryMessageList(const V2KEVMessageListGetOption& option,
                                                    V2KEVValueCallback<NQV2KEVMessageVector>* callback) {
  if (option.groupID.Empty() && option.userID.Empty()) {
    return v2kev::RejectNow(callback, "groupID and userID cannot be nil at the same time");
  }
  if (!option.userID.Empty() && !option.groupID.Empty()) {
    return v2kev::RejectNow(callback, "userID and groupID cannot set at the same time");
  }
  const std::string user_id = ConvertToStdString(option.userID);
  const std::string group_id = ConvertToStdString(option.groupID);
  im::MessageListGetOption query;
  // A null return means the option was accepted and query is filled; otherwise the returned text
  // goes to the caller as the reason.
  if (const char* refusal = ConvertToIMMessageListGetOption(option, &query)) {
    return v2kev::RejectNow(callback, refusal);
  }

  auto ref = v2kev::Capture(callback);
  // Shared by both routes below. The list is taken by value because it owns its messages, which
  // are freed once the lambda ends; only the converted copies in out go on to the caller.
  auto answer = [ref](int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Message>> list) {
    if (code != 0) return v2kev::PostError(kFile, ref, code, message);
    NQV2KEVMessageVector out;
    for (const auto& item : list) out.PushBack(ConvertToV2KEVMessage(item.get()));
    v2kev::PostValue(kFile, ref, std::move(out));
  };
  // The checks above leave one ID set, so testing user_id is enough to choose the route. Only one
  // branch runs, so answer is moved from once.
  if (!user_id.empty()) {
    im::IMEngine::GetInstance()->GetC2CHistoryMessageList(user_id, query, std::move(answer));
  } else {
    im::IMEngine::GetInstance()->GetGroupHistoryMessageList(group_id, query, std::move(answer));
  }
}
