#include "api/objc/convert/KEVConvert+Friendship.h"

#include "api/objc/holder/KEVFriendApplication.h"
#include "api/objc/holder/KEVUserStatus.h"

@implementation KEVConvert (Friendship)

+ (KEVFriendApplication*)convertToOCFriendApplication:(im::FriendApplication)application {
  KEVFriendApplication* holder = [[[KEVFriendApplication alloc] init] autorelease];
  [holder setUserID:[self convertToOCString:application.user_id]];
  [holder setNickName:[self convertToOCString:application.nick_name]];
  [holder setFaceUrl:[self convertToOCString:application.face_url]];
  [holder setAddTime:application.add_time];
  [holder setAddSource:[self convertToOCString:application.add_source]];
  [holder setAddWording:[self convertToOCString:application.add_wording]];
  [holder setType:application.type];
  return holder;
}

+ (KEVUserStatus*)convertToOCUserStatus:(im::UserStatus)status {
  KEVUserStatus* holder = [[[KEVUserStatus alloc] init] autorelease];
  [holder setUserID:[self convertToOCString:status.user_id]];
  [holder setStatusType:status.status_type];
  [holder setCustomStatus:[self convertToOCString:status.custom_status]];
  [holder setStatusTime:[NSDate dateWithTimeIntervalSince1970:status.status_time]];
  return holder;
}

+ (int32_t)convertToNativeFriendType:(NSInteger)type {
  return type == 1 ? 1 : 2;
}

+ (NSInteger)convertToOCRelationType:(int32_t)relation {
  return relation >= 1 && relation <= 3 ? relation : 0;
}

+ (int32_t)convertToNativeFriendApplicationType:(NSInteger)type {
  return type >= 1 && type <= 3 ? static_cast<int32_t>(type) : 0;
}

+ (NSInteger)convertToOCFriendApplicationType:(int32_t)type {
  return type >= 1 && type <= 3 ? type : 3;
}

@end
