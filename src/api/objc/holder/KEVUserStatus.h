// KEVUserStatus: the holder of one user's online status: the user, the raw
// engine status type, since when, and the user's own status text. Plain
// storage (the texts are copied on set); one thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_USER_STATUS_H_
#define NEROVA_API_OBJC_HOLDER_KEV_USER_STATUS_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVUserStatus : NSObject {
  NSString* _userID;
  int32_t _statusType;
  NSDate* _statusTime;
  NSString* _customStatus;
}

@property(nonatomic, copy) NSString* userID;
@property(nonatomic, assign) int32_t statusType;
@property(nonatomic, retain) NSDate* statusTime;
@property(nonatomic, copy) NSString* customStatus;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_USER_STATUS_H_
