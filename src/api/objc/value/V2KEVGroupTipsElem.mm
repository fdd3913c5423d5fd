#include "api/objc/value/V2KEVGroupTipsElem.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVGroupTipsElem.h"
#include "api/objc/KEVClassCache.h"
#include "api/objc/value/V2KEVGroupChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberChangeInfo.h"
#include "api/objc/value/V2KEVGroupMemberInfo.h"

@implementation V2KEVGroupTipsElem

- (instancetype)init {
  KEVElem* holder = [[KEVGroupTipsElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVGroupTipsElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVGroupTipsElem)] ? (KEVGroupTipsElem*)element : nil;
}

- (NSString*)groupID {
  return [[self holder] groupID];
}

- (uint32_t)memberCount {
  return [[self holder] memberCount];
}

// The app's kind: joined 1 (invited 2 in a work group), quit 3, kicked 4,
// administrator set 5 or cancelled 6, group 7 or member 8 information.
- (NSInteger)type {
  KEVGroupTipsElem* holder = [self holder];
  switch ([holder nativeType]) {
    case 1:
      return [[holder groupType] isEqualToString:@"Private"] ? 2 : 1;
    case 2: case 3: case 4: case 5: case 6: case 7:
      return [holder nativeType] + 1;
    default:
      return 1;
  }
}

- (V2KEVGroupMemberInfo*)opMember {
  return [[[V2KEVGroupMemberInfo alloc] initWithGroupMemberInfo:[[self holder] opMember]] autorelease];
}

- (NSArray*)groupChangeInfoList {
  NSMutableArray* changes = [NSMutableArray array];
  for (id change in [[self holder] groupChangeInfoList]) {
    [changes addObject:[[[V2KEVGroupChangeInfo alloc] initWithGroupChangeInfo:change] autorelease]];
  }
  return changes;
}

- (NSArray*)memberChangeInfoList {
  NSMutableArray* changes = [NSMutableArray array];
  for (id change in [[self holder] memberChangeInfoList]) {
    [changes addObject:[[[V2KEVGroupMemberChangeInfo alloc] initWithGroupMemberChangeInfo:change] autorelease]];
  }
  return changes;
}

- (NSArray*)memberList {
  NSMutableArray* members = [NSMutableArray array];
  for (id member in [[self holder] memberList]) {
    [members addObject:[[[V2KEVGroupMemberInfo alloc] initWithGroupMemberInfo:member] autorelease]];
  }
  return members;
}

- (NSString*)description {
  return KEVDescribe(self, {"groupID", "type", "opMember", "memberList", "groupChangeInfoList",
                            "memberChangeInfoList", "memberCount"});
}

@end
