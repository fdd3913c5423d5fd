#include "api/objc/holder/KEVUserStatus.h"

@implementation KEVUserStatus

@synthesize userID = _userID;
@synthesize statusType = _statusType;
@synthesize statusTime = _statusTime;
@synthesize customStatus = _customStatus;

- (void)dealloc {
  [_userID release];
  [_statusTime release];
  [_customStatus release];
  [super dealloc];
}

@end
