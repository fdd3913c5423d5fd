// V2KEVGroupMemberOperationResult: one user's outcome of an invitation or
// removal (0 failed, 1 done, 2 already a member, 3 invitation sent, 4
// pending approval). Plain value: every property is stored in the object.
// One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_OPERATION_RESULT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_OPERATION_RESULT_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface V2KEVGroupMemberOperationResult : NSObject {
  NSString* _userID;
  NSInteger _result;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, assign) NSInteger result;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_OPERATION_RESULT_H_
