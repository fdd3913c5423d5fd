// V2KEVConversation: the app's view of one conversation, a read-only
// snapshot computed on each call from its KEVConversation holder (raw engine
// numbers become app values here). One thread at a time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVConversation;
@class V2KEVMessage;

@interface V2KEVConversation : NSObject {
  KEVConversation* _conversation;
}

@property(nonatomic, readonly) NSInteger type;  // 1 C2C, 2 group, 0 other
@property(nonatomic, readonly) NSString* conversationID;
@property(nonatomic, readonly) NSString* userID;
@property(nonatomic, readonly) NSString* groupID;
// "Private" shows as "Work" and "ChatRoom" as "Meeting".
@property(nonatomic, readonly) NSString* groupType;
@property(nonatomic, readonly) NSString* showName;
@property(nonatomic, readonly) NSString* faceUrl;
@property(nonatomic, readonly) int unreadCount;
@property(nonatomic, readonly) NSInteger recvOpt;
// A new view of the last message on each call; nil when there is none.
@property(nonatomic, readonly) V2KEVMessage* lastMessage;
// nil when there is no mention.
@property(nonatomic, readonly) NSArray* groupAtInfolist;
@property(nonatomic, readonly) NSString* draftText;
@property(nonatomic, readonly) NSDate* draftTimestamp;
@property(nonatomic, readonly) BOOL isPinned;
@property(nonatomic, readonly) uint64_t orderKey;
@property(nonatomic, readonly) NSArray* markList;
@property(nonatomic, readonly) NSData* customData;
@property(nonatomic, readonly) NSArray* conversationGroupList;
@property(nonatomic, readonly) uint64_t c2cReadTimestamp;
@property(nonatomic, readonly) uint64_t groupReadSequence;

// Keeps |conversation| (nil too) without copying it.
- (instancetype)initWithConversation:(KEVConversation*)conversation;
- (KEVConversation*)getConversation;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_CONVERSATION_H_
