// KEVMessageReactionChangeInfo: the reactions of one message after a
// change, as the engine observer reports them. Kept by
// V2KEVMessageReactionChangeInfo. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_CHANGE_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_CHANGE_INFO_H_

#import <Foundation/Foundation.h>

@interface KEVMessageReactionChangeInfo : NSObject {
  NSString* _msgID;
  NSArray* _reactionList;
}

@property(nonatomic, retain) NSString* msgID;
@property(nonatomic, retain) NSArray* reactionList;  // of KEVMessageReaction

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_CHANGE_INFO_H_
