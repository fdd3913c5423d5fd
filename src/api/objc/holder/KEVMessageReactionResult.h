// KEVMessageReactionResult: the holder of the reactions of one message as a
// reaction query answers them: a code, a text, the message's ID and its
// reactions. Kept by V2KEVMessageReactionResult. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_RESULT_H_
#define NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_RESULT_H_

#import <Foundation/Foundation.h>

@interface KEVMessageReactionResult : NSObject {
  int _resultCode;
  NSString* _resultInfo;
  NSString* _msgID;
  NSArray* _reactionList;
}

@property(nonatomic, assign) int resultCode;
@property(nonatomic, retain) NSString* resultInfo;
@property(nonatomic, retain) NSString* msgID;
@property(nonatomic, retain) NSArray* reactionList;  // of KEVMessageReaction

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_RESULT_H_
