#include "api/objc/value/V2KEVReceiveMessageOptInfo.h"

@implementation V2KEVReceiveMessageOptInfo

@synthesize userID = _userID;
@synthesize startHour = _startHour;
@synthesize startMinute = _startMinute;
@synthesize startSecond = _startSecond;
@synthesize startTimeStamp = _startTimeStamp;
@synthesize duration = _duration;
@synthesize receiveOpt = _receiveOpt;

- (void)dealloc {
  [_userID release];
  [super dealloc];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVReceiveMessageOptInfo:<userID:%@, startHour:%ld, startMinute:%ld, "
                                    @"startSecond:%ld, startTimeStamp:%ld, duration:%ld, receiveOpt:%ld>",
                                    _userID, (long)_startHour, (long)_startMinute, (long)_startSecond,
                                    (long)_startTimeStamp, (long)_duration, (long)_receiveOpt];
}

@end
