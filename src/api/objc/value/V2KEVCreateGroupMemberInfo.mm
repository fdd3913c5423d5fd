#include "api/objc/value/V2KEVCreateGroupMemberInfo.h"

@implementation V2KEVCreateGroupMemberInfo

@synthesize userID = _userID;
@synthesize role = _role;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _role = 200;
  return self;
}

- (void)dealloc {
  [_userID release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVCreateGroupMemberInfo:<userID:%@, role:%u>", _userID, _role];
}

@end
