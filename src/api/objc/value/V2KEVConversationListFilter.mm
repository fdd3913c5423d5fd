#include "api/objc/value/V2KEVConversationListFilter.h"

#include "api/objc/convert/KEVConvert+Properties.h"

@implementation V2KEVConversationListFilter

@synthesize type = _type;
@synthesize conversationGroup = _conversationGroup;
@synthesize markType = _markType;
@synthesize hasUnreadCount = _hasUnreadCount;
@synthesize hasGroupAtInfo = _hasGroupAtInfo;

- (void)dealloc {
  [_conversationGroup release];
  [super dealloc];
}

- (NSString*)description {
  return [KEVConvert convertToPropertiesString:self];
}

@end
