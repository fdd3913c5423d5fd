// V2KEVGroupApplicationResult: the group applications the user may handle
// and their unread count. Plain value: every property is stored in the
// object. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_APPLICATION_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_APPLICATION_RESULT_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface V2KEVGroupApplicationResult : NSObject {
  uint64_t _unreadCount;
  NSMutableArray* _applicationList;
}

@property(nonatomic, assign) uint64_t unreadCount;
@property(nonatomic, retain) NSMutableArray* applicationList;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_APPLICATION_RESULT_H_
