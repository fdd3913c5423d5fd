// V2KEVTopicOperationResult: one topic of a topic deletion: its code, text
// and topic ID. Plain value: every property is stored in the object. One
// thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_OPERATION_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_OPERATION_RESULT_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface V2KEVTopicOperationResult : NSObject {
  int _errorCode;
  NSString* _errorMsg;
  NSString* _topicID;
}

@property(nonatomic, assign) int errorCode;
@property(nonatomic, retain) NSString* errorMsg;
@property(nonatomic, retain) NSString* topicID;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_OPERATION_RESULT_H_
