// V2KEVMessageReactionChangeInfo: the reactions of one message after a
// change, as the app sees them. Forwards to its holder; one thread at a
// time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_CHANGE_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_CHANGE_INFO_H_

#import <Foundation/Foundation.h>

@class KEVMessageReactionChangeInfo;

@interface V2KEVMessageReactionChangeInfo : NSObject {
  KEVMessageReactionChangeInfo* _changeInfo;
}

@property(nonatomic, readonly) NSString* msgID;
@property(nonatomic, readonly) NSArray* reactionList;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithMessageReactionChangeInfo:(KEVMessageReactionChangeInfo*)holder;
- (KEVMessageReactionChangeInfo*)getMessageReactionChangeInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_REACTION_CHANGE_INFO_H_
