// V2KEVMessageSearchParam: what searchLocalMessages:... and
// searchCloudMessages:... look for: keywords (all or any), senders, element
// types, one conversation or all, a time window, and the paging of each
// search (page index and size locally, count and cursor in the cloud). A
// plain value; one thread at a time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_PARAM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_PARAM_H_

#import <Foundation/Foundation.h>

#include <cstdint>

// keywordListMatchType values (any other value matches any keyword).
enum V2KEVKeywordListMatchType : NSInteger {
  V2KEV_KEYWORD_LIST_MATCH_TYPE_OR = 0,
  V2KEV_KEYWORD_LIST_MATCH_TYPE_AND = 1,
};

@interface V2KEVMessageSearchParam : NSObject {
  NSArray* _keywordList;
  NSInteger _keywordListMatchType;
  NSArray* _senderUserIDList;
  NSArray* _messageTypeList;
  NSString* _conversationID;
  uint64_t _searchTimePosition;
  uint64_t _searchTimePeriod;
  NSUInteger _pageIndex;
  NSUInteger _pageSize;
  NSUInteger _searchCount;
  NSString* _searchCursor;
}

@property(nonatomic, retain) NSArray* keywordList;  // of NSString
@property(nonatomic, assign) NSInteger keywordListMatchType;
@property(nonatomic, retain) NSArray* senderUserIDList;  // of NSString
@property(nonatomic, retain) NSArray* messageTypeList;  // of NSNumber
// "c2c_<user>" or "group_<group>"; nil or empty: every conversation.
@property(nonatomic, retain) NSString* conversationID;
@property(nonatomic, assign) uint64_t searchTimePosition;  // seconds
@property(nonatomic, assign) uint64_t searchTimePeriod;  // seconds
// Local search only.
@property(nonatomic, assign) NSUInteger pageIndex;
@property(nonatomic, assign) NSUInteger pageSize;
// Cloud search only: how many messages, and the cursor of the previous page
// (nil for the first).
@property(nonatomic, assign) NSUInteger searchCount;
@property(nonatomic, retain) NSString* searchCursor;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_PARAM_H_
