// V2KEVReceiveMessageOptInfo: how the login user receives messages: of one
// C2C peer (userID and receiveOpt), or of all messages with a quiet time
// (daily from startHour:startMinute:startSecond, or once from
// startTimeStamp, for duration seconds). A plain value; one thread at a
// time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_RECEIVE_MESSAGE_OPT_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_RECEIVE_MESSAGE_OPT_INFO_H_

#import <Foundation/Foundation.h>

// receiveOpt values.
enum V2KEVReceiveMessageOpt : NSInteger {
  V2KEV_RECEIVE_MESSAGE = 0,
  V2KEV_NOT_RECEIVE_MESSAGE = 1,
  V2KEV_RECEIVE_NOT_NOTIFY_MESSAGE = 2,
};

@interface V2KEVReceiveMessageOptInfo : NSObject {
  NSString* _userID;
  NSInteger _startHour;
  NSInteger _startMinute;
  NSInteger _startSecond;
  NSInteger _startTimeStamp;
  NSInteger _duration;
  NSInteger _receiveOpt;
}

// nil in the all-messages answer.
@property(nonatomic, retain) NSString* userID;
@property(nonatomic, assign) NSInteger startHour;
@property(nonatomic, assign) NSInteger startMinute;
@property(nonatomic, assign) NSInteger startSecond;
// Seconds since 1970; 0 when the daily form is used.
@property(nonatomic, assign) NSInteger startTimeStamp;
@property(nonatomic, assign) NSInteger duration;  // seconds
@property(nonatomic, assign) NSInteger receiveOpt;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_RECEIVE_MESSAGE_OPT_INFO_H_
