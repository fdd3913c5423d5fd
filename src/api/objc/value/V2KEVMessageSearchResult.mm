#include "api/objc/value/V2KEVMessageSearchResult.h"

@implementation V2KEVMessageSearchResult

@synthesize totalCount = _totalCount;
@synthesize messageSearchResultItems = _messageSearchResultItems;
@synthesize searchCursor = _searchCursor;

- (void)dealloc {
  [_messageSearchResultItems release];
  [_searchCursor release];
  [super dealloc];
}

@end
