// V2KEVSignalingInfo: one signaling invitation as the app sees it, over a
// KEVSignalingInfo holder. actionType: 1 invite, 2 cancel, 3 accept, 4
// reject, 5 time-out. inviteeList returns a new mutable copy on each call.
// One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_SIGNALING_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_SIGNALING_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVSignalingInfo;

@interface V2KEVSignalingInfo : NSObject {
  KEVSignalingInfo* _signalingInfo;
}

@property(nonatomic, retain) NSString* inviteID;
@property(nonatomic, retain) NSString* groupID;
@property(nonatomic, retain) NSString* inviter;
@property(nonatomic, retain) NSMutableArray* inviteeList;
@property(nonatomic, retain) NSString* data;
@property(nonatomic, assign) uint32_t timeout;
@property(nonatomic, assign) NSInteger actionType;

- (instancetype)initWithSignalInfo:(KEVSignalingInfo*)holder;
- (KEVSignalingInfo*)getSignalingInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_SIGNALING_INFO_H_
