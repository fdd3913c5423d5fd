// KEVGroupTipsElem: the holder of a group tips element (type 9): what
// changed in a group, who did it and to whom. |nativeType| is the engine's
// raw kind.
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_GROUP_TIPS_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_GROUP_TIPS_ELEM_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/holder/KEVElem.h"

@class KEVGroupMemberFullInfo;

@interface KEVGroupTipsElem : KEVElem {
  NSString* _groupID;
  NSString* _groupType;
  int _nativeType;
  KEVGroupMemberFullInfo* _opMember;
  NSArray* _memberList;
  NSArray* _groupChangeInfoList;
  NSArray* _memberChangeInfoList;
  uint32_t _memberCount;
}

@property(nonatomic, retain) NSString* groupID;
@property(nonatomic, retain) NSString* groupType;
@property(nonatomic, assign) int nativeType;
@property(nonatomic, retain) KEVGroupMemberFullInfo* opMember;
@property(nonatomic, retain) NSArray* memberList;  // of KEVGroupMemberFullInfo
@property(nonatomic, retain) NSArray* groupChangeInfoList;  // of KEVGroupChangeInfo
@property(nonatomic, retain) NSArray* memberChangeInfoList;  // of KEVGroupMemberChangeInfo
@property(nonatomic, assign) uint32_t memberCount;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_GROUP_TIPS_ELEM_H_
