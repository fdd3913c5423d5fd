// V2KEVGroupManagerImpl: join applications, communities and their topics.
#include <memory>
#include <string>
#include <vector>

#include "api/cpp/convert/group_application_convert.h"
#include "api/cpp/convert/group_info_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/v2kev_group_manager_impl.h"
#include "core/engine/im_engine.h"
#include "core/model/group_change/group_info_modify_param.h"

namespace {

// The engine's answers to an application.
constexpr int32_t kGroupManagerTopicsResponseAgree = 1;
// This and the agree value are all that separates RefuseGroupApplication from
// AcceptGroupApplication; both build their record through Answered.
constexpr int32_t kResponseRefuse = 2;
// Read time 0: the engine takes the current server time.
constexpr uint64_t kReadNow = 0;

// The application as the system delivered it (or as the app built it),
// answered with |response| and |reason|.
im::GroupApplication Answered(const V2KEVGroupApplication& application, const V2KEVString& reason,
                              int32_t response) {
  // The conversion fills the whole record, so it has to come first; the message and the type set
  // below then replace whatever answer the application already carried. The app's own object is
  // const and stays unchanged.
  im::GroupApplication record = ConvertToIMGroupApplication(application);
  record.response_message = ConvertToStdString(reason);
  record.response_type = response;
  return record;
}

}  // namespace

// Takes no arguments to check. The engine answers with a read time, an unread count and the
// applications; the read time has no place in the interface's result and is dropped.
void V2KEVGroupManagerImpl::GetGroupApplicationList(V2KEVValueCallback<V2KEVGroupApplicationResult>* callback) {
  using Applications = const std::vector<im::GroupApplication>&;
  im::IMEngine::GetInstance()->GetGroupApplicationList(
      ValueAnswer<V2KEVGroupApplicationResult, uint64_t, uint64_t, Applications>(
          callback, [](uint64_t /*read_time*/, uint64_t unread_count, Applications applications) {
            V2KEVGroupApplicationResult result;
            // The engine's own count, not one worked out from the list below, so the two need not
            // agree: a list of five applications may come with an unread count of two.
            result.unreadCount = unread_count;
            for (const auto& application : applications) {
              // Applications are converted one by one in the engine's order; an empty answer
              // leaves the list empty and is still a success.
              result.applicationList.PushBack(ConvertToV2KEVGroupApplication(application));
            }
            return result;
          }));
}

// Neither the application nor the reason is checked here; an empty reason becomes an empty
// response message. The app's callback gets a plain success or error from the engine.
void V2KEVGroupManagerImpl::AcceptGroupApplication(const V2KEVGroupApplication& application,
                                                   const V2KEVString& reason, V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->ResponseGroupApplication(Answered(application, reason, kGroupManagerTopicsResponseAgree),
                                                        v2kev::PlainAnswer(kFile, callback));
}

void V2KEVGroupManagerImpl::RefuseGroupApplication(const V2KEVGroupApplication& application,
                                                   const V2KEVString& reason, V2KEVCallback* callback) {
  im::IMEngine::GetInstance()->ResponseGroupApplication(Answered(application, reason, kResponseRefuse),
                                                        v2kev::PlainAnswer(kFile, callback));
}

void V2KEVGroupManagerImpl::SetGroupApplicationRead(V2KEVCallback* callback) {
  // There is no way to mark a single application: the engine call takes a time, not an ID, and the
  // interface offers no time to choose.
  im::IMEngine::GetInstance()->SetGroupApplicationListRead(kReadNow, v2kev::PlainAnswer(kFile, callback));
}

void V2KEVGroupManagerImpl::GetJoinedCommunityList(V2KEVValueCallback<NQV2KEVGroupInfoVector>* callback) {
  im::IMEngine::GetInstance()->GetJoinedCommunityList(
      ValueAnswer<NQV2KEVGroupInfoVector, const std::vector<im::GroupInfo>&>(callback,
                                                                            ConvertToNQV2KEVGroupInfoVector));
}

// Creates a topic under the community groupID and answers with the topic's ID as the engine
// reports it, converted to the interface's string.
void V2KEVGroupManagerImpl::CreateTopicInCommunity(const V2KEVString& groupID, const V2KEVTopicInfo& topicInfo,
                                                   V2KEVValueCallback<V2KEVString>* callback) {
  if (groupID.Empty()) return Reject("CreateTopicInCommunity", __LINE__, callback, "groupID is empty");
  // The topic's group record alone: its conversation's state stays here.
  im::GroupInfo topic = ConvertToIMGroupTopicInfo(topicInfo).topic_info;
  // Written after the conversion, so the groupID argument decides the community whatever topicInfo
  // says.
  topic.community_id = ConvertToStdString(groupID);
  im::IMEngine::GetInstance()->CreateGroupTopic(
      topic, ValueAnswer<V2KEVString, const std::string&>(
                 callback, [](const std::string& topic_id) { return ConvertToV2KEVString(topic_id); }));
}

// Both the community and at least one topic must be named. The answer has a result for each topic,
// so a success of the call as a whole does not mean that every topic was deleted; the app has to
// look at the single results.
void V2KEVGroupManagerImpl::DeleteTopicFromCommunity(const V2KEVString& groupID,
                                                     const NQV2KEVStringVector& topicIDList,
                                                     V2KEVValueCallback<NQV2KEVTopicOperationResultVector>* callback) {
  if (groupID.Empty()) return Reject("DeleteTopicFromCommunity", __LINE__, callback, "groupID is empty");
  if (topicIDList.Empty()) return Reject("DeleteTopicFromCommunity", __LINE__, callback, "topicIDList is empty");
  im::IMEngine::GetInstance()->DeleteGroupTopic(
      ConvertToStdString(groupID), ConvertToStdStringVector(topicIDList),
      ValueAnswer<NQV2KEVTopicOperationResultVector, const std::vector<im::GroupTopicOperationResult>&>(
          callback, ConvertToNQV2KEVTopicOperationResultVector));
}

// Makes two separate engine calls, one for the topic's group record and one for its draft. They
// are not a unit: one may fail while the other takes effect, and only the first answers the app.
void V2KEVGroupManagerImpl::SetTopicInfo(const V2KEVTopicInfo& topicInfo, V2KEVCallback* callback) {
  if (topicInfo.topicID.Empty()) return Reject("SetTopicInfo", __LINE__, callback, "topicInfo.topicID is empty");
  // Converted once for both calls: topic_info supplies the change, and conversation supplies the
  // key and the text of the draft.
  im::GroupTopicInfo topic = ConvertToIMGroupTopicInfo(topicInfo);
  im::GroupInfoModifyParam param;
  param.group_info = topic.topic_info;
  // Passed on as it is. Unlike SetGroupMemberInfo, a zero flag is not refused here, and the draft
  // below is still written.
  param.modify_flag = topicInfo.modifyFlag;
  im::IMEngine::GetInstance()->SetGroupTopicInfo(param, v2kev::PlainAnswer(kFile, callback));
  // The draft has no flag: it is always written, whatever the topic change
  // answers; only a failure is logged, the app's callback reports the change.
  im::IMEngine::GetInstance()->SetDraftMessage(
      topic.conversation->GetConversationKey(), std::move(topic.conversation->draft),
      [](int32_t code, const std::string& message) {
        // Success ends here in silence. The lambda does not hold the app's callback, so a draft
        // result can't be mistaken for the answer to the topic change.
        if (code == 0) return;
        v2kev::LogError(kFile, "operator()", __LINE__,
                        v2kev::FormatBoundedString("setTopicDraft failed|error_code:%d|error_message:%s", code,
                                                   message.c_str()));
      });
}

// Only the community ID is required. Unlike in DeleteTopicFromCommunity, an empty topicIDList is
// accepted and reaches the engine as an empty list.
void V2KEVGroupManagerImpl::GetTopicInfoList(const V2KEVString& groupID, const NQV2KEVStringVector& topicIDList,
                                             V2KEVValueCallback<NQV2KEVTopicInfoResultVector>* callback) {
  if (groupID.Empty()) return Reject("GetTopicInfoList", __LINE__, callback, "groupID is empty");
  im::IMEngine::GetInstance()->GetGroupTopics(
      ConvertToStdString(groupID), ConvertToStdStringVector(topicIDList),
      ValueAnswer<NQV2KEVTopicInfoResultVector, const std::vector<im::GroupTopicInfo>&>(
          callback, ConvertToNQV2KEVTopicInfoResultVector));
}
