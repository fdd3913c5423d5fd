// V2KEVMessageSearchResultItem: the matches of a message search in one
// conversation. A plain value filled by the search; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_RESULT_ITEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_RESULT_ITEM_H_

#import <Foundation/Foundation.h>

@interface V2KEVMessageSearchResultItem : NSObject {
  NSString* _conversationID;
  NSUInteger _messageCount;
  NSArray* _messageList;
}

@property(nonatomic, copy) NSString* conversationID;
@property(nonatomic, assign) NSUInteger messageCount;
@property(nonatomic, retain) NSArray* messageList;  // of V2KEVMessage

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_SEARCH_RESULT_ITEM_H_
