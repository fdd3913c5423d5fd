#include "api/objc/value/V2KEVMessageSearchResultItem.h"

@implementation V2KEVMessageSearchResultItem

@synthesize conversationID = _conversationID;
@synthesize messageCount = _messageCount;
@synthesize messageList = _messageList;

- (void)dealloc {
  [_conversationID release];
  [_messageList release];
  [super dealloc];
}

@end
