// V2KEVCreateGroupMemberInfo: one first member of a group being created: the
// user and the role (200 member, the default; 300 administrator). Plain
// value: every property is stored in the object. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_CREATE_GROUP_MEMBER_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_CREATE_GROUP_MEMBER_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface V2KEVCreateGroupMemberInfo : NSObject {
  NSString* _userID;
  uint32_t _role;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, assign) uint32_t role;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_CREATE_GROUP_MEMBER_INFO_H_
