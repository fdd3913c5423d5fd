// V2KEVMessageReaction: one reaction to a message as the app sees it: its
// ID, how many users reacted and some of them. Forwards to its
// KEVMessageReaction holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_H_

#import <Foundation/Foundation.h>

@class KEVMessageReaction;

@interface V2KEVMessageReaction : NSObject {
  KEVMessageReaction* _reaction;
}

@property(nonatomic, readonly) NSString* reactionID;
@property(nonatomic, readonly) uint32_t totalUserCount;
@property(nonatomic, readonly) NSArray* partialUserList;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithMessageReaction:(KEVMessageReaction*)holder;
- (KEVMessageReaction*)getMessageReaction;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_H_
