#include "api/objc/holder/KEVGroupMemberChangeInfo.h"

@implementation KEVGroupMemberChangeInfo

@synthesize userID = _userID;
@synthesize muteTime = _muteTime;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_userID release];
  [super dealloc];
}

@end
