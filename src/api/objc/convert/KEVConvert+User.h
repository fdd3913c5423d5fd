// KEVConvert (User): user profiles and group members between engine records
// and their holders (KEVUserFullInfo, KEVGroupMemberFullInfo), as far as
// messages and their events carry them (the sender, the revoker, the members
// of a group tips element). Results are new and autoreleased. Stateless; any
// thread.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_USER_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_USER_H_

#import <Foundation/Foundation.h>

#include "api/objc/KEVConvert.h"
#include "core/model/group/group_member_info.h"
#include "core/model/user/user_info.h"

@class KEVGroupMemberFullInfo;
@class KEVUserFullInfo;

@interface KEVConvert (User)

+ (KEVUserFullInfo*)convertToOCUserInfo:(im::UserInfo)info;
+ (KEVGroupMemberFullInfo*)convertToOCGroupMemberInfo:(const im::GroupMemberInfo&)info;
// A nil holder gives a default record.
+ (im::GroupMemberInfo)convertToNativeGroupMemberInfo:(KEVGroupMemberFullInfo*)holder;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_USER_H_
