#include "api/objc/value/V2KEVSignalingInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/convert/KEVConvert+Signaling.h"
#include "api/objc/holder/KEVSignalingInfo.h"

@implementation V2KEVSignalingInfo

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _signalingInfo = [[KEVSignalingInfo alloc] init];
  return self;
}

- (instancetype)initWithSignalInfo:(KEVSignalingInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _signalingInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_signalingInfo release];
  [super dealloc];
}

- (KEVSignalingInfo*)getSignalingInfo {
  return _signalingInfo;
}

- (NSString*)inviteID {
  return [_signalingInfo inviteID];
}

- (void)setInviteID:(NSString*)inviteID {
  [_signalingInfo setInviteID:inviteID];
}

- (NSString*)groupID {
  return [_signalingInfo groupID];
}

- (void)setGroupID:(NSString*)groupID {
  [_signalingInfo setGroupID:groupID];
}

- (NSString*)inviter {
  return [_signalingInfo inviter];
}

- (void)setInviter:(NSString*)inviter {
  [_signalingInfo setInviter:inviter];
}

- (NSMutableArray*)inviteeList {
  NSArray* list = [_signalingInfo inviteeList];
  return list != nil ? [[list mutableCopy] autorelease] : nil;
}

- (void)setInviteeList:(NSMutableArray*)inviteeList {
  [_signalingInfo setInviteeList:inviteeList];
}

- (NSString*)data {
  return [_signalingInfo data];
}

- (void)setData:(NSString*)data {
  [_signalingInfo setData:data];
}

- (uint32_t)timeout {
  return [_signalingInfo timeout];
}

- (void)setTimeout:(uint32_t)timeout {
  [_signalingInfo setTimeout:timeout];
}

- (NSInteger)actionType {
  return [KEVConvert convertToOCSignalingActionType:[_signalingInfo actionType]];
}

- (void)setActionType:(NSInteger)actionType {
  [_signalingInfo setActionType:[KEVConvert convertToNativeSignalingActionType:actionType]];
}

- (NSString*)description {
  NSArray* names = [NSArray arrayWithObjects:
      @"inviteID", @"groupID", @"inviter", @"inviteeList", @"data", @"timeout", @"actionType", nil];
  return [KEVConvert convertToPropertiesString:self names:names];
}

@end
