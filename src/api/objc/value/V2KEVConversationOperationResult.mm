#include "api/objc/value/V2KEVConversationOperationResult.h"

#include "api/objc/convert/KEVConvert+Properties.h"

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
  return [KEVConvert convertToPropertiesString:self];
}

@end
