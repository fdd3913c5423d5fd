#include "api/objc/holder/KEVMessageReactionChangeInfo.h"

@implementation KEVMessageReactionChangeInfo

@synthesize msgID = _msgID;
@synthesize reactionList = _reactionList;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_msgID release];
  [_reactionList release];
  [super dealloc];
}

@end
