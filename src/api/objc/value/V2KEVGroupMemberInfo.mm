#include "api/objc/value/V2KEVGroupMemberInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVGroupMemberFullInfo.h"

@implementation V2KEVGroupMemberInfo

- (instancetype)init {
  KEVGroupMemberFullInfo* holder = [[KEVGroupMemberFullInfo alloc] init];
  self = [self initWithGroupMemberInfo:holder];
  [holder release];
  return self;
}

- (instancetype)initWithGroupMemberInfo:(KEVGroupMemberFullInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _groupMemberFullInfo = [holder retain];
  // A wrapper starts with no field marked changed.
  [_groupMemberFullInfo setModifyFlag:0];
  return self;
}

- (void)dealloc {
  [_groupMemberFullInfo release];
  [super dealloc];
}

- (KEVGroupMemberFullInfo*)getGroupMemberFullInfo {
  return _groupMemberFullInfo;
}

- (KEVGroupMemberFullInfo*)getGroupMemberInfo {
  return _groupMemberFullInfo;
}

- (NSString*)userID {
  return [_groupMemberFullInfo userID];
}

- (void)setUserID:(NSString*)value {
  [_groupMemberFullInfo setUserID:value];
}

- (NSString*)nickName {
  return [_groupMemberFullInfo nickName];
}

- (void)setNickName:(NSString*)value {
  [_groupMemberFullInfo setNickName:value];
}

- (NSString*)friendRemark {
  return [_groupMemberFullInfo friendRemark];
}

- (void)setFriendRemark:(NSString*)value {
  [_groupMemberFullInfo setFriendRemark:value];
}

- (NSString*)faceURL {
  return [_groupMemberFullInfo faceURL];
}

- (void)setFaceURL:(NSString*)value {
  [_groupMemberFullInfo setFaceURL:value];
}

- (NSString*)nameCard {
  return [_groupMemberFullInfo nameCard];
}

- (void)setNameCard:(NSString*)value {
  [_groupMemberFullInfo setNameCard:value];
  [_groupMemberFullInfo setModifyFlag:[_groupMemberFullInfo modifyFlag] | 8];
}

- (NSString*)description {
  return KEVDescribe(self, {"userID", "nickName", "friendRemark", "nameCard", "faceURL"});
}

@end
