// V2KEVManager (ReceiveMessageOpt): how the login user receives messages:
// per C2C peer, per group, and for all messages with a quiet time (daily,
// or one stretch of time). Options in the interface's numbering: 0 receive,
// 1 do not receive, 2 receive without offline push.
//
// A refused argument answers 6017 through fail at once on the calling
// thread; every engine answer reaches succ or fail on the main queue. Any
// thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_RECEIVE_MESSAGE_OPT_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_RECEIVE_MESSAGE_OPT_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVManager.h"

@class V2KEVReceiveMessageOptInfo;

// An NSArray of V2KEVReceiveMessageOptInfo, in ascending order of user ID.
typedef void (^V2KEVReceiveMessageOptListSucc)(NSArray* optList);
typedef void (^V2KEVReceiveMessageOptSucc)(V2KEVReceiveMessageOptInfo* optInfo);

@interface V2KEVManager (ReceiveMessageOpt)

// Duplicate IDs count once.
- (void)setC2CReceiveMessageOpt:(NSArray*)userIDList opt:(NSInteger)opt succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// IDs the engine knows no option for are left out of the answer.
- (void)getC2CReceiveMessageOpt:(NSArray*)userIDList succ:(V2KEVReceiveMessageOptListSucc)succ fail:(V2KEVFail)fail;
// The login user's option as a member of the group.
- (void)setGroupReceiveMessageOpt:(NSString*)groupID opt:(NSInteger)opt succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// Only 0 and 2 are accepted (by the engine, 114011 otherwise).
- (void)setAllReceiveMessageOpt:(NSInteger)opt
                      startHour:(int32_t)startHour
                    startMinute:(int32_t)startMinute
                    startSecond:(int32_t)startSecond
                       duration:(uint32_t)duration
                           succ:(V2KEVSucc)succ
                           fail:(V2KEVFail)fail;
- (void)setAllReceiveMessageOpt:(NSInteger)opt
                 startTimeStamp:(uint32_t)startTimeStamp
                       duration:(uint32_t)duration
                           succ:(V2KEVSucc)succ
                           fail:(V2KEVFail)fail;
- (void)getAllReceiveMessageOpt:(V2KEVReceiveMessageOptSucc)succ fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_RECEIVE_MESSAGE_OPT_H_
