#include "api/objc/value/V2KEVConversationOperationResult.h"

@implementation V2KEVConversationOperationResult

@synthesize conversationID = _conversationID;
@synthesize resultCode = _resultCode;
@synthesize resultInfo = _resultInfo;

- (void)dealloc {
  [_conversationID release];
  [_resultInfo release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVConversationOperationResult:<conversationID:%@, resultCode:%ld, resultInfo:%@>",
                                    _conversationID, (long)_resultCode, _resultInfo];
}

@end
