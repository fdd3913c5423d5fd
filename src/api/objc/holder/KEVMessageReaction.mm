#include "api/objc/holder/KEVMessageReaction.h"

@implementation KEVMessageReaction

@synthesize reactionID = _reactionID;
@synthesize userInfoList = _userInfoList;
@synthesize totalUserCount = _totalUserCount;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_reactionID release];
  [_userInfoList release];
  [super dealloc];
}

@end
