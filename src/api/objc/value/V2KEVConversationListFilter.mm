#include "api/objc/value/V2KEVConversationListFilter.h"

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
  return [NSString stringWithFormat:@"V2KEVConversationListFilter:<type:%ld, conversationGroup:%@, markType:%llu, "
                                    @"hasUnreadCount:%d, hasGroupAtInfo:%d>",
                                    (long)_type, _conversationGroup, (unsigned long long)_markType, _hasUnreadCount,
                                    _hasGroupAtInfo];
}

@end
