#include "api/objc/convert/KEVConvert+Signaling.h"

#include "api/objc/holder/KEVSignalingInfo.h"

@implementation KEVConvert (Signaling)

+ (KEVSignalingInfo*)convertToOCSignalingInfo:(const im::SignalingInfo*)info {
  KEVSignalingInfo* holder = [[[KEVSignalingInfo alloc] init] autorelease];
  if (info == nullptr) return holder;
  [holder setInviteID:[self convertToOCString:info->invite_id]];
  [holder setGroupID:[self convertToOCString:info->group_id]];
  [holder setInviter:[self convertToOCString:info->inviter]];
  [holder setInviteeList:[self ConvertToOCStringArrayFromVector:info->invitee_list]];
  [holder setData:[self convertToOCString:info->data]];
  [holder setTimeout:info->timeout];
  [holder setActionType:info->action_type];
  return holder;
}

+ (im::SignalingInfo)convertToNativeSignalInfo:(KEVSignalingInfo*)holder {
  im::SignalingInfo info;
  if (holder == nil) return info;
  info.invite_id = [self convertToNativeString:[holder inviteID]];
  info.group_id = [self convertToNativeString:[holder groupID]];
  info.inviter = [self convertToNativeString:[holder inviter]];
  info.invitee_list = [self ConvertToNativeStringVector:[[[holder inviteeList] mutableCopy] autorelease]];
  info.data = [self convertToNativeString:[holder data]];
  info.timeout = [holder timeout];
  info.action_type = [holder actionType];
  return info;
}

+ (NSInteger)convertToOCSignalingActionType:(int32_t)action {
  return action >= 2 && action <= 5 ? action : 1;
}

+ (int32_t)convertToNativeSignalingActionType:(NSInteger)action {
  return action >= 1 && action <= 5 ? static_cast<int32_t>(action) : 0;
}

@end
