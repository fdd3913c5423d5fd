#include "api/objc/holder/KEVMessageReadReceipt.h"

@implementation KEVMessageReadReceipt

@synthesize userID = _userID;
@synthesize timestamp = _timestamp;
@synthesize isPeerRead = _isPeerRead;
@synthesize groupID = _groupID;
@synthesize msgID = _msgID;
@synthesize readCount = _readCount;
@synthesize unreadCount = _unreadCount;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_userID release];
  [_groupID release];
  [_msgID release];
  [super dealloc];
}

@end
