#include "api/objc/holder/KEVMessageReactionResult.h"

@implementation KEVMessageReactionResult

@synthesize resultCode = _resultCode;
@synthesize resultInfo = _resultInfo;
@synthesize msgID = _msgID;
@synthesize reactionList = _reactionList;

- (void)dealloc {
  [_resultInfo release];
  [_msgID release];
  [_reactionList release];
  [super dealloc];
}

@end
