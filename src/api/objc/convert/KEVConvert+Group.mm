#include "api/objc/convert/KEVConvert+Group.h"

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/convert/KEVConvert+Conversation.h"
#include "api/objc/holder/KEVConversation.h"
#include "api/objc/holder/KEVGroupApplication.h"
#include "api/objc/holder/KEVGroupChangeInfo.h"
#include "api/objc/holder/KEVGroupInfo.h"
#include "api/objc/holder/KEVGroupMemberChangeInfo.h"
#include "api/objc/holder/KEVTopicInfo.h"

@implementation KEVConvert (Group)

+ (KEVGroupInfo*)convertToOCGroupInfo:(const im::GroupInfo&)info {
  KEVGroupInfo* holder = [[[KEVGroupInfo alloc] init] autorelease];
  [holder setGroupID:[self convertToOCString:info.group_id]];
  [holder setGroupType:[self convertToOCString:info.group_type]];
  [holder setGroupName:[self convertToOCString:info.group_name]];
  [holder setNotification:[self convertToOCString:info.notification]];
  [holder setIntroduction:[self convertToOCString:info.introduction]];
  [holder setFaceURL:[self convertToOCString:info.face_url]];
  [holder setIsSupportTopic:info.is_support_topic ? YES : NO];
  [holder setCommunityID:[self convertToOCString:info.community_id]];
  [holder setTopicCustomString:[self convertToOCString:info.topic_custom_string]];
  [holder setAllMuted:info.is_all_shutup ? YES : NO];
  [holder setOwner:[self convertToOCString:info.owner_user_id]];
  [holder setCreateTime:info.create_time];
  [holder setGroupAddOpt:info.apply_approve_option];
  [holder setGroupApproveOpt:info.invite_approve_option];
  [holder setLastInfoTime:info.group_info_timestamp];
  [holder setLastMessageTime:info.last_message_timestamp];
  [holder setMemberCount:info.member_count];
  [holder setOnlineCount:info.member_online_count];
  [holder setMemberMaxCount:info.member_max_count];
  [holder setSelfMuteTime:info.self_member_info.shutup_time];
  [holder setRole:info.self_member_info.role];
  [holder setRecvOpt:info.self_member_info.message_receive_option];
  [holder setJoinTime:info.self_member_info.join_time];
  [holder setReadSequence:info.self_member_info.message_read_sequence];
  [self fillOCCustomInfo:[holder customInfo] from:info.custom_info];
  return holder;
}

+ (im::GroupInfo)convertToNativeGroupInfo:(KEVGroupInfo*)holder {
  im::GroupInfo info;
  if (!KEVIsKind(holder, [KEVGroupInfo class])) return info;
  info.group_id = [self convertToNativeString:[holder groupID]];
  info.group_type = [self convertToNativeString:[holder groupType]];
  info.group_name = [self convertToNativeString:[holder groupName]];
  info.notification = [self convertToNativeString:[holder notification]];
  info.introduction = [self convertToNativeString:[holder introduction]];
  info.face_url = [self convertToNativeString:[holder faceURL]];
  info.is_support_topic = [holder isSupportTopic];
  info.community_id = [self convertToNativeString:[holder communityID]];
  info.topic_custom_string = [self convertToNativeString:[holder topicCustomString]];
  info.is_all_shutup = [holder allMuted];
  info.owner_user_id = [self convertToNativeString:[holder owner]];
  info.create_time = [holder createTime];
  info.apply_approve_option = [holder groupAddOpt];
  info.invite_approve_option = [holder groupApproveOpt];
  info.group_info_timestamp = [holder lastInfoTime];
  info.last_message_timestamp = [holder lastMessageTime];
  info.member_count = [holder memberCount];
  info.member_online_count = [holder onlineCount];
  info.member_max_count = [holder memberMaxCount];
  info.self_member_info.shutup_time = [holder selfMuteTime];
  info.self_member_info.role = [holder role];
  info.self_member_info.message_receive_option = [holder recvOpt];
  info.self_member_info.join_time = [holder joinTime];
  info.self_member_info.message_read_sequence = [holder readSequence];
  info.custom_info = [self convertToNativeCustomInfo:[holder customInfo]];
  return info;
}

+ (void)fillOCCustomInfo:(NSMutableDictionary*)dictionary from:(const std::map<std::string, std::string>&)custom {
  for (const auto& [key, value] : custom) {
    NSString* name = [self convertToOCString:key];
    if (name != nil) [dictionary setObject:[self convertToOCData:value] forKey:name];
  }
}

+ (std::map<std::string, std::string>)convertToNativeCustomInfo:(NSDictionary*)dictionary {
  std::map<std::string, std::string> custom;
  if (!KEVIsKind(dictionary, [NSDictionary class])) return custom;
  for (id key in [dictionary allKeys]) {
    custom[[self convertToNativeString:key]] = [self convertToNativeData:[dictionary objectForKey:key]];
  }
  return custom;
}

+ (KEVGroupApplication*)convertToOCGroupApplication:(const im::GroupApplication&)application {
  KEVGroupApplication* holder = [[[KEVGroupApplication alloc] init] autorelease];
  [holder setGroupID:[self convertToOCString:application.group_id]];
  [holder setFromUser:[self convertToOCString:application.from_user_id]];
  [holder setFromUserNickName:[self convertToOCString:application.from_user_nick_name]];
  [holder setFromUserFaceUrl:[self convertToOCString:application.from_user_face_url]];
  [holder setToUser:[self convertToOCString:application.to_user_id]];
  [holder setAddTime:application.request_time];
  [holder setRequestMsg:[self convertToOCString:application.request_message]];
  [holder setHandledMsg:[self convertToOCString:application.response_message]];
  [holder setApplicationType:application.application_type];
  [holder setHandleStatus:application.response_status];
  [holder setHandleResult:application.response_type];
  [holder setAuthentication:[self convertToOCString:application.authentication]];
  return holder;
}

+ (im::GroupApplication)convertToNativeGroupApplication:(KEVGroupApplication*)holder {
  im::GroupApplication application;
  if (!KEVIsKind(holder, [KEVGroupApplication class])) return application;
  application.group_id = [self convertToNativeString:[holder groupID]];
  application.from_user_id = [self convertToNativeString:[holder fromUser]];
  application.from_user_nick_name = [self convertToNativeString:[holder fromUserNickName]];
  application.from_user_face_url = [self convertToNativeString:[holder fromUserFaceUrl]];
  application.to_user_id = [self convertToNativeString:[holder toUser]];
  application.request_time = [holder addTime];
  application.request_message = [self convertToNativeString:[holder requestMsg]];
  application.response_message = [self convertToNativeString:[holder handledMsg]];
  application.application_type = [holder applicationType];
  application.response_status = [holder handleStatus];
  application.response_type = [holder handleResult];
  application.authentication = [self convertToNativeString:[holder authentication]];
  return application;
}

+ (im::GroupInfoChangeItem)convertToNativeGroupChangeInfo:(KEVGroupChangeInfo*)holder {
  im::GroupInfoChangeItem item;
  if (!KEVIsKind(holder, [KEVGroupChangeInfo class])) return item;
  item.change_type = [holder nativeType];
  item.value = [self convertToNativeString:[holder value]];
  item.key = [self convertToNativeString:[holder key]];
  return item;
}

+ (KEVGroupMemberChangeInfo*)convertToOCGroupMemberChangeInfo:(const im::GroupMemberInfoChangeItem&)item {
  KEVGroupMemberChangeInfo* holder = [[[KEVGroupMemberChangeInfo alloc] init] autorelease];
  [holder setUserID:[self convertToOCString:item.user_id]];
  [holder setMuteTime:item.shutup_time];
  return holder;
}

+ (im::GroupMemberInfoChangeItem)convertToNativeGroupMemberChangeInfo:(KEVGroupMemberChangeInfo*)holder {
  im::GroupMemberInfoChangeItem item;
  if (!KEVIsKind(holder, [KEVGroupMemberChangeInfo class])) return item;
  item.user_id = [self convertToNativeString:[holder userID]];
  item.shutup_time = [holder muteTime];
  return item;
}

+ (KEVTopicInfo*)convertToOCTopicInfo:(const im::GroupTopicInfo&)topic {
  KEVTopicInfo* holder = [[[KEVTopicInfo alloc] init] autorelease];
  [holder setGroupInfo:[self convertToOCGroupInfo:topic.topic_info]];
  if (topic.conversation) {
    [holder setConversation:[self convertToOCConversation:topic.conversation.get()]];
    if (topic.conversation->draft) {
      [holder setDraftText:[self convertToOCString:topic.conversation->draft->custom_info]];
    }
  }
  return holder;
}

+ (NSInteger)convertToOCGroupAddOption:(int32_t)option {
  return option == 1 ? 0 : option == 2 ? 1 : 2;
}

+ (int32_t)convertToNativeGroupAddOption:(NSInteger)option {
  return option >= 0 && option <= 2 ? static_cast<int32_t>(option) + 1 : 0;
}

+ (NSInteger)convertToOCGroupApplicationType:(int32_t)type {
  return type == 2 ? 1 : type == 3 ? 2 : 0;
}

+ (int32_t)convertToNativeGroupApplicationType:(NSInteger)type {
  return type >= 0 && type <= 2 ? static_cast<int32_t>(type) + 1 : 0;
}

+ (NSInteger)convertToOCGroupResponseStatus:(int32_t)status {
  return status == 2 ? 1 : status == 3 ? 2 : 0;
}

+ (int32_t)convertToNativeGroupResponseStatus:(NSInteger)status {
  return status >= 0 && status <= 2 ? static_cast<int32_t>(status) + 1 : 0;
}

+ (NSInteger)convertToOCGroupResponseType:(int32_t)type {
  return type == 2 ? 0 : 1;
}

+ (int32_t)convertToNativeGroupResponseType:(NSInteger)type {
  return type == 0 ? 2 : type == 1 ? 1 : 0;
}

+ (NSInteger)convertToOCGroupMemberResult:(uint32_t)result {
  return result >= 2 && result <= 5 ? static_cast<NSInteger>(result) - 1 : 0;
}

@end
