#include "api/objc/value/V2KEVUserStatus.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVUserStatus.h"

@implementation V2KEVUserStatus

- (instancetype)init {
  KEVUserStatus* holder = [[KEVUserStatus alloc] init];
  self = [self initWithUserStatus:holder];
  [holder release];
  return self;
}

- (instancetype)initWithUserStatus:(KEVUserStatus*)holder {
  self = [super init];
  if (self == nil) return nil;
  _userStatus = [holder retain];
  return self;
}

- (void)dealloc {
  [_userStatus release];
  [super dealloc];
}

- (KEVUserStatus*)getUserStatus {
  return _userStatus;
}

- (NSString*)userID {
  return [_userStatus userID];
}

- (NSInteger)statusType {
  return [_userStatus statusType];
}

- (NSString*)customStatus {
  return [_userStatus customStatus];
}

- (void)setCustomStatus:(NSString*)value {
  [_userStatus setCustomStatus:value];
}

- (NSString*)description {
  return KEVDescribe(self, {"userID", "statusType", "customStatus"});
}

@end
