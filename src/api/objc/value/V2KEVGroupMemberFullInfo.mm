#include "api/objc/value/V2KEVGroupMemberFullInfo.h"

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVGroupMemberFullInfo.h"

@implementation V2KEVGroupMemberFullInfo

- (KEVGroupMemberFullInfo*)holder { return [self getGroupMemberFullInfo]; }

- (uint32_t)role { return [[self holder] role]; }
- (void)setRole:(uint32_t)value {
  [[self holder] setRole:value];
  [[self holder] setModifyFlag:[[self holder] modifyFlag] | 2];
}

- (uint32_t)muteUntil { return [[self holder] muteUntil]; }
- (void)setMuteUntil:(uint32_t)value {
  [[self holder] setMuteUntil:value];
  [[self holder] setModifyFlag:[[self holder] modifyFlag] | 4];
}

- (int64_t)joinTime { return [[self holder] joinTime]; }
- (void)setJoinTime:(int64_t)value { [[self holder] setJoinTime:value]; }

- (NSDictionary*)customInfo { return [[self holder] customInfo]; }
- (void)setCustomInfo:(NSDictionary*)value {
  // Any other class would raise here or when the member is sent; it is
  // kept out, and the send is refused instead.
  const BOOL refused = value != nil && !KEVIsKind(value, [NSDictionary class]);
  [[self holder] setCustomInfoRefused:refused];
  if (!refused) {
    NSMutableDictionary* copy = [value mutableCopy];
    [[self holder] setCustomInfo:copy];
    [copy release];
  }
  [[self holder] setModifyFlag:[[self holder] modifyFlag] | 16];
}

- (BOOL)isOnline { return [[self holder] isOnline]; }

- (NSString*)description {
  return KEVDescribe(self, {"role", "muteUntil", "joinTime", "customInfo", "isOnline"});
}

@end
