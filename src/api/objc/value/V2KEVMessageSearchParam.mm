#include "api/objc/value/V2KEVMessageSearchParam.h"

@implementation V2KEVMessageSearchParam

@synthesize keywordList = _keywordList;
@synthesize keywordListMatchType = _keywordListMatchType;
@synthesize senderUserIDList = _senderUserIDList;
@synthesize messageTypeList = _messageTypeList;
@synthesize conversationID = _conversationID;
@synthesize searchTimePosition = _searchTimePosition;
@synthesize searchTimePeriod = _searchTimePeriod;
@synthesize pageIndex = _pageIndex;
@synthesize pageSize = _pageSize;
@synthesize searchCount = _searchCount;
@synthesize searchCursor = _searchCursor;

- (void)dealloc {
  [_keywordList release];
  [_senderUserIDList release];
  [_messageTypeList release];
  [_conversationID release];
  [_searchCursor release];
  [super dealloc];
}

// Keywords are the user's search text: only their number is shown.
- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVMessageSearchParam:<keywordList count:%lu, keywordListMatchType:%ld, "
                                    @"senderUserIDList:%@, messageTypeList:%@, conversationID:%@, "
                                    @"searchTimePosition:%llu, searchTimePeriod:%llu, pageIndex:%lu, pageSize:%lu, "
                                    @"searchCount:%lu, searchCursor:%@>",
                                    (unsigned long)[_keywordList count], (long)_keywordListMatchType,
                                    _senderUserIDList, _messageTypeList, _conversationID,
                                    (unsigned long long)_searchTimePosition, (unsigned long long)_searchTimePeriod,
                                    (unsigned long)_pageIndex, (unsigned long)_pageSize,
                                    (unsigned long)_searchCount, _searchCursor];
}

@end
