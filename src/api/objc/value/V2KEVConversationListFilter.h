// V2KEVConversationListFilter: what the app fills to ask for some
// conversations or their unread count: a conversation type (0 any), a
// conversation-group name (nil any), mark bits (0 any) and two flags. A
// plain value; one thread at a time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_LIST_FILTER_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_LIST_FILTER_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface V2KEVConversationListFilter : NSObject {
  NSInteger _type;
  NSString* _conversationGroup;
  uint64_t _markType;
  BOOL _hasUnreadCount;
  BOOL _hasGroupAtInfo;
}

@property(nonatomic, assign) NSInteger type;
@property(nonatomic, retain) NSString* conversationGroup;
@property(nonatomic, assign) uint64_t markType;
@property(nonatomic, assign) BOOL hasUnreadCount;
@property(nonatomic, assign) BOOL hasGroupAtInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_LIST_FILTER_H_
