// V2KEVGroupInfoResult: one group of a group-information query: the per-
// group code and text and the group (also when the code is not 0). Plain
// value: every property is stored in the object. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_INFO_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_INFO_RESULT_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class V2KEVGroupInfo;

@interface V2KEVGroupInfoResult : NSObject {
  int _resultCode;
  NSString* _resultMsg;
  V2KEVGroupInfo* _info;
}

@property(nonatomic, assign) int resultCode;
@property(nonatomic, retain) NSString* resultMsg;
@property(nonatomic, retain) V2KEVGroupInfo* info;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_INFO_RESULT_H_
