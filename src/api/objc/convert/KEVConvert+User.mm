#include "api/objc/convert/KEVConvert+User.h"

#include "api/objc/holder/KEVGroupMemberFullInfo.h"
#include "api/objc/holder/KEVUserFullInfo.h"

@implementation KEVConvert (User)

// Filled through the setters, unlike initWithNativeInfo:: the holder has
// recorded every text field, every non-zero number, the allow type and each
// custom entry, and its custom keys carry the profile prefix.
+ (KEVUserFullInfo*)convertToOCUserInfo:(im::UserInfo)info {
  KEVUserFullInfo* holder = [[[KEVUserFullInfo alloc] init] autorelease];
  [holder setUserID:[self convertToOCString:info.user_id]];
  [holder setNickName:[self convertToOCString:info.nick_name]];
  [holder setFaceURL:[self convertToOCString:info.face_url]];
  [holder setSelfSignature:[self convertToOCString:info.signature]];
  [holder setCoreGender:info.gender];
  [holder setRole:info.role];
  [holder setLevel:info.level];
  [holder setBirthday:info.birthday];
  [holder setCoreAllowType:info.allow_type];
  NSMutableDictionary* custom = [NSMutableDictionary dictionaryWithCapacity:info.custom_info_string.size()];
  for (const auto& [key, value] : info.custom_info_string) {
    NSString* name = [self convertToOCString:key];
    if (name != nil) [custom setObject:[self convertToOCData:value] forKey:name];
  }
  [holder setCustomStringInfo:custom];  // read into the holder's own dictionary
  return holder;
}

+ (KEVGroupMemberFullInfo*)convertToOCGroupMemberInfo:(const im::GroupMemberInfo&)info {
  KEVGroupMemberFullInfo* holder = [[[KEVGroupMemberFullInfo alloc] init] autorelease];
  [holder setGroupID:[self convertToOCString:info.group_id]];
  [holder setUserID:[self convertToOCString:info.user_id]];
  [holder setNickName:[self convertToOCString:info.nick_name]];
  [holder setFriendRemark:[self convertToOCString:info.friend_remark]];
  [holder setNameCard:[self convertToOCString:info.name_card]];
  [holder setFaceURL:[self convertToOCString:info.face_url]];
  [holder setRole:info.role];
  [holder setMuteUntil:info.shutup_time];
  [holder setJoinTime:info.join_time];
  [holder setIsOnline:info.is_online ? YES : NO];
  for (const auto& [key, value] : info.custom_info) {
    NSString* name = [self convertToOCString:key];
    if (name != nil) [[holder customInfo] setObject:[self convertToOCData:value] forKey:name];
  }
  return holder;
}

+ (im::GroupMemberInfo)convertToNativeGroupMemberInfo:(KEVGroupMemberFullInfo*)holder {
  im::GroupMemberInfo info;
  if (holder == nil) return info;
  info.group_id = [self convertToNativeString:[holder groupID]];
  info.user_id = [self convertToNativeString:[holder userID]];
  info.nick_name = [self convertToNativeString:[holder nickName]];
  info.friend_remark = [self convertToNativeString:[holder friendRemark]];
  info.name_card = [self convertToNativeString:[holder nameCard]];
  info.face_url = [self convertToNativeString:[holder faceURL]];
  info.role = [holder role];
  info.shutup_time = [holder muteUntil];
  info.join_time = static_cast<uint32_t>([holder joinTime]);
  info.is_online = [holder isOnline];
  for (id key in [holder customInfo]) {
    id value = [[holder customInfo] objectForKey:key];
    if ([key isKindOfClass:[NSString class]] && [value isKindOfClass:[NSData class]]) {
      info.custom_info[[self convertToNativeString:key]] = [self convertToNativeData:value];
    }
  }
  return info;
}

@end
