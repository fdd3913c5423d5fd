// V2KEVMessageSearchResult: one page of a message search: the number of
// matches in all, one item per conversation, and for a cloud search the
// cursor of the next page. A plain value filled by the search; one thread
// at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_RESULT_H_

#import <Foundation/Foundation.h>

@interface V2KEVMessageSearchResult : NSObject {
  NSUInteger _totalCount;
  NSArray* _messageSearchResultItems;
  NSString* _searchCursor;
}

@property(nonatomic, assign) NSUInteger totalCount;
@property(nonatomic, retain) NSArray* messageSearchResultItems;  // of V2KEVMessageSearchResultItem
@property(nonatomic, retain) NSString* searchCursor;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_RESULT_H_
