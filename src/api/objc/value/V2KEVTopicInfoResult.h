// V2KEVTopicInfoResult: one topic of a topic query: its code, text and the
// topic. Plain value: every property is stored in the object. One thread at
// a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_INFO_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_INFO_RESULT_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class V2KEVTopicInfo;

@interface V2KEVTopicInfoResult : NSObject {
  int _errorCode;
  NSString* _errorMsg;
  V2KEVTopicInfo* _topicInfo;
}

@property(nonatomic, assign) int errorCode;
@property(nonatomic, retain) NSString* errorMsg;
@property(nonatomic, retain) V2KEVTopicInfo* topicInfo;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_INFO_RESULT_H_
