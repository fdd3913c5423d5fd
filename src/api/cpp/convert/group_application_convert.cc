/*
 * Converts join applications in both directions, and community topics between the engine's nested
 * records and the interface's flat values. An application going to the interface takes a full
 * engine copy along, and the way back prefers that copy to the visible fields. A topic going to
 * the engine is split into a group record and a conversation that share one ID. The topic results
 * rely on ConvertToV2KEVTopicInfo for the opposite direction.
 */
#include "api/cpp/convert/group_application_convert.h"

#include <memory>

#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/group_convert.h"
#include "api/cpp/convert/message_convert.h"

namespace {

// A topic record built here gets this type as a constant; it is not read from the topic value.
constexpr char kCommunityType[] = "Community";
// The engine's conversation type of a group (and topic) conversation.
constexpr int32_t kGroupConversation = 2;
// The engine's answers to an application.
constexpr int32_t kResponseAgree = 1;
// Agree is 1 on both sides, but refuse is 2 here and 0 in the interface, so the answer can't be
// cast across.
constexpr int32_t kResponseRefuse = 2;

// The engine numbers types and states 1 to 3; the interface 0 to 2.
int32_t FromEngineState(int32_t engine) { return engine == 2 ? 1 : engine == 3 ? 2 : 0; }
// Undoes FromEngineState only for engine values 1 to 3. An engine 0 becomes interface 0 and would
// return as 1, a loss that the kept record in ConvertToV2KEVGroupApplication avoids.
int32_t ToEngineState(int32_t state) { return state >= 0 && state <= 2 ? state + 1 : 0; }

}  // namespace

V2KEVGroupApplication ConvertToV2KEVGroupApplication(const im::GroupApplication& application) {
  V2KEVGroupApplication out;
  out.groupID = ConvertToV2KEVString(application.group_id);
  out.fromUser = ConvertToV2KEVString(application.from_user_id);
  out.fromUserNickName = ConvertToV2KEVString(application.from_user_nick_name);
  out.fromUserFaceUrl = ConvertToV2KEVString(application.from_user_face_url);
  out.toUser = ConvertToV2KEVString(application.to_user_id);
  out.addTime = application.request_time;
  out.requestMsg = ConvertToV2KEVString(application.request_message);
  out.handledMsg = ConvertToV2KEVString(application.response_message);
  out.applicationType = static_cast<V2KEVGroupApplicationType>(FromEngineState(application.application_type));
  out.handleStatus = static_cast<V2KEVGroupApplicationHandleStatus>(FromEngineState(application.response_status));
  // Only 2 counts as a refusal. An engine answer of 0 therefore shows as agree too, so agree alone
  // does not prove that an answer of 1 was recorded.
  out.handleResult = application.response_type == kResponseRefuse ? V2KEV_GROUP_APPLICATION_HANDLE_RESULT_REFUSE
                                                                  : V2KEV_GROUP_APPLICATION_HANDLE_RESULT_AGREE;
  // obj_ptr is untyped, and ConvertToIMGroupApplication casts it back without a check, so the
  // object stored here must stay an im::GroupApplication.
  out.obj_ptr = new im::GroupApplication(application);
  return out;
}

im::GroupApplication ConvertToIMGroupApplication(const V2KEVGroupApplication& application) {
  // Returns a copy, so the value keeps its own record and can be converted again. The
  // field-by-field path below serves values that carry no record.
  if (application.obj_ptr != nullptr) return *static_cast<const im::GroupApplication*>(application.obj_ptr);
  im::GroupApplication out;
  out.group_id = ConvertToStdString(application.groupID);
  out.from_user_id = ConvertToStdString(application.fromUser);
  out.from_user_nick_name = ConvertToStdString(application.fromUserNickName);
  out.from_user_face_url = ConvertToStdString(application.fromUserFaceUrl);
  out.to_user_id = ConvertToStdString(application.toUser);
  out.request_time = application.addTime;
  out.request_message = ConvertToStdString(application.requestMsg);
  out.response_message = ConvertToStdString(application.handledMsg);
  out.application_type = ToEngineState(application.applicationType);
  out.response_status = ToEngineState(application.handleStatus);
  out.response_type = application.handleResult == V2KEV_GROUP_APPLICATION_HANDLE_RESULT_AGREE    ? kResponseAgree
                      : application.handleResult == V2KEV_GROUP_APPLICATION_HANDLE_RESULT_REFUSE ? kResponseRefuse
                                                                                                 : 0;
  return out;
}

im::GroupTopicInfo ConvertToIMGroupTopicInfo(const V2KEVTopicInfo& topic) {
  im::GroupTopicInfo out;
  // A reference into the result: the assignments below fill out.topic_info directly.
  im::GroupInfo& group = out.topic_info;
  group.group_id = ConvertToStdString(topic.topicID);
  group.group_name = ConvertToStdString(topic.topicName);
  group.face_url = ConvertToStdString(topic.topicFaceURL);
  group.introduction = ConvertToStdString(topic.introduction);
  group.notification = ConvertToStdString(topic.notification);
  group.is_all_shutup = topic.isAllMuted;
  group.topic_custom_string = ConvertToStdString(topic.customString);
  group.group_type = kCommunityType;
  group.is_support_topic = true;
  group.self_member_info.shutup_time = topic.selfMuteTime;
  group.self_member_info.message_receive_option = ConvertToIMReceiveMessageOpt(topic.recvOpt);

  auto conversation = std::make_shared<im::Conversation>();
  // Reads the ID from the group record, which must be filled by now. A topic "t1" gives the key of
  // type 2 with ID "t1".
  conversation->SetConversationKey(im::ConversationKey(kGroupConversation, group.group_id));
  conversation->unread_message_count = topic.unreadCount;
  // The draft has to exist before the next line writes into it.
  conversation->draft = std::make_unique<im::DraftMessage>();
  conversation->draft->custom_info = ConvertToStdString(topic.draftText);
  // A topic without a last message is normal; the pointer is followed only when set.
  if (topic.lastMessage != nullptr) conversation->SetLastMessage(ConvertToIMMessage(*topic.lastMessage));
  out.conversation = std::move(conversation);
  return out;
}

// Topics with an error code are not dropped: each gets an entry with code, message and whatever
// topic data its record holds.
NQV2KEVTopicInfoResultVector ConvertToNQV2KEVTopicInfoResultVector(const std::vector<im::GroupTopicInfo>& topics) {
  NQV2KEVTopicInfoResultVector out;
  for (const auto& topic : topics) {
    V2KEVTopicInfoResult entry;
    entry.errorCode = topic.error_code;
    entry.errorMsg = ConvertToV2KEVString(topic.error_message);
    entry.topicInfo = ConvertToV2KEVTopicInfo(topic);
    out.PushBack(entry);
  }
  return out;
}

// Matches results to topics by ID only; no other topic data comes along.
NQV2KEVTopicOperationResultVector ConvertToNQV2KEVTopicOperationResultVector(
    const std::vector<im::GroupTopicOperationResult>& results) {
  NQV2KEVTopicOperationResultVector out;
  for (const auto& result : results) {
    V2KEVTopicOperationResult entry;
    entry.errorCode = result.error_code;
    entry.errorMsg = ConvertToV2KEVString(result.error_message);
    entry.topicID = ConvertToV2KEVString(result.topic_id);
    out.PushBack(entry);
  }
  return out;
}
