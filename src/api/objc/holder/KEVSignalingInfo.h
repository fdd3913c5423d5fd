// KEVSignalingInfo: the holder of one signaling invitation, kept by
// V2KEVSignalingInfo: its ID, group (empty for one-to-one), inviter,
// invitees (an empty array for a new holder), data, time-out in seconds and
// the raw engine action (1 invite, 2 cancel, 3 accept, 4 reject, 5
// time-out). Plain storage; one thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_SIGNALING_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_SIGNALING_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVSignalingInfo : NSObject {
  NSString* _inviteID;
  NSString* _groupID;
  NSString* _inviter;
  NSArray* _inviteeList;
  NSString* _data;
  uint32_t _timeout;
  int32_t _actionType;
}

@property(nonatomic, retain) NSString* inviteID;
@property(nonatomic, retain) NSString* groupID;
@property(nonatomic, retain) NSString* inviter;
@property(nonatomic, retain) NSArray* inviteeList;  // NSString
@property(nonatomic, retain) NSString* data;
@property(nonatomic, assign) uint32_t timeout;
@property(nonatomic, assign) int32_t actionType;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_SIGNALING_INFO_H_
