// V2KEVMessageReactionResult: the reactions of one message as a reaction
// query answers them, as the app sees them (read-only). Forwards to its
// KEVMessageReactionResult holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_RESULT_H_

#import <Foundation/Foundation.h>

@class KEVMessageReactionResult;

@interface V2KEVMessageReactionResult : NSObject {
  KEVMessageReactionResult* _result;
}

@property(nonatomic, readonly) int resultCode;
@property(nonatomic, readonly) NSString* resultInfo;
@property(nonatomic, readonly) NSString* msgID;
// A new array of V2KEVMessageReaction on every call, over the same holders.
@property(nonatomic, readonly) NSArray* reactionList;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithMessageReactionResult:(KEVMessageReactionResult*)holder;
- (KEVMessageReactionResult*)getMessageReactionResult;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_RESULT_H_
