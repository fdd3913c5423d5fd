// V2KEVGroupMemberFullInfo: a group member with role, mute time, join time,
// custom information and online state. Forwards to the KEVGroupMemberFullInfo
// holder of V2KEVGroupMemberInfo; setting the role, the mute time or the
// custom information marks the field changed (flags 2, 4, 16) for
// setGroupMemberInfo:. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_FULL_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_FULL_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/value/V2KEVGroupMemberInfo.h"

@interface V2KEVGroupMemberFullInfo : V2KEVGroupMemberInfo

// 200 member, 300 administrator, 400 owner.
@property(nonatomic, assign) uint32_t role;
@property(nonatomic, assign) uint32_t muteUntil;
@property(nonatomic, assign) int64_t joinTime;
// The setter stores a mutable copy (NSString to NSData).
@property(nonatomic, retain) NSDictionary* customInfo;
@property(nonatomic, readonly) BOOL isOnline;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_MEMBER_FULL_INFO_H_
