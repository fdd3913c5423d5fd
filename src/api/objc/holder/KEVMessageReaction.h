// KEVMessageReaction: the holder of one reaction to a message: its ID, the
// profiles of (some of) the users who reacted, and how many did. Kept by
// V2KEVMessageReaction. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_H_
#define NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVMessageReaction : NSObject {
  NSString* _reactionID;
  NSArray* _userInfoList;
  uint32_t _totalUserCount;
}

@property(nonatomic, retain) NSString* reactionID;
@property(nonatomic, retain) NSArray* userInfoList;  // of KEVUserFullInfo
@property(nonatomic, assign) uint32_t totalUserCount;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_REACTION_H_
