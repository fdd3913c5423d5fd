// V2KEVGroupTipsElem: the app's view of a group tips element (read-only):
// what changed in a group, who did it and to whom. Forwards to its
// KEVGroupTipsElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_GROUP_TIPS_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_GROUP_TIPS_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVElem.h"

@class V2KEVGroupMemberInfo;

@interface V2KEVGroupTipsElem : V2KEVElem

@property(nonatomic, readonly) NSString* groupID;
@property(nonatomic, readonly) NSInteger type;
@property(nonatomic, readonly) V2KEVGroupMemberInfo* opMember;
@property(nonatomic, readonly) NSArray* memberList;
@property(nonatomic, readonly) NSArray* groupChangeInfoList;
@property(nonatomic, readonly) NSArray* memberChangeInfoList;
@property(nonatomic, readonly) uint32_t memberCount;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_GROUP_TIPS_ELEM_H_
