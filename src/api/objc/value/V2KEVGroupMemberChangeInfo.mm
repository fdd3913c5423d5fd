#include "api/objc/value/V2KEVGroupMemberChangeInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVGroupMemberChangeInfo.h"

@implementation V2KEVGroupMemberChangeInfo

- (instancetype)init {
  KEVGroupMemberChangeInfo* holder = [[KEVGroupMemberChangeInfo alloc] init];
  self = [self initWithGroupMemberChangeInfo:holder];
  [holder release];
  return self;
}

- (instancetype)initWithGroupMemberChangeInfo:(KEVGroupMemberChangeInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _changeInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_changeInfo release];
  [super dealloc];
}

- (KEVGroupMemberChangeInfo*)getGroupMemberChangeInfo {
  return _changeInfo;
}

- (NSString*)userID {
  return [_changeInfo userID];
}

- (uint32_t)muteTime {
  return [_changeInfo muteTime];
}

- (void)setUserID:(NSString*)userID {
  [_changeInfo setUserID:userID];
}

- (void)setMuteTime:(uint32_t)muteTime {
  [_changeInfo setMuteTime:muteTime];
}

- (NSString*)description {
  return KEVDescribe(self, {"userID", "muteTime"});
}

@end
