#include "api/objc/value/V2KEVUserFullInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVUserFullInfo.h"

@implementation V2KEVUserFullInfo

- (NSString*)selfSignature {
  return [_userFullInfo selfSignature];
}

- (void)setSelfSignature:(NSString*)value {
  [_userFullInfo setSelfSignature:value];
}

- (uint32_t)role {
  return [_userFullInfo role];
}

- (void)setRole:(uint32_t)value {
  [_userFullInfo setRole:value];
}

- (uint32_t)level {
  return [_userFullInfo level];
}

- (void)setLevel:(uint32_t)value {
  [_userFullInfo setLevel:value];
}

- (uint32_t)birthday {
  return [_userFullInfo birthday];
}

- (void)setBirthday:(uint32_t)value {
  [_userFullInfo setBirthday:value];
}

- (NSInteger)gender {
  return [_userFullInfo coreGender];
}

- (void)setGender:(NSInteger)value {
  [_userFullInfo setCoreGender:static_cast<int32_t>(value)];
}

- (NSInteger)allowType {
  return [_userFullInfo coreAllowType];
}

- (void)setAllowType:(NSInteger)value {
  [_userFullInfo setCoreAllowType:static_cast<int32_t>(value)];
}

- (NSDictionary*)customInfo {
  return [_userFullInfo customStringInfo];
}

- (void)setCustomInfo:(NSDictionary*)value {
  NSMutableDictionary* copy = [NSMutableDictionary dictionary];
  if ([value isKindOfClass:[NSDictionary class]]) [copy addEntriesFromDictionary:value];
  [_userFullInfo setCustomStringInfo:copy];
}

- (NSString*)description {
  return KEVDescribe(self, {"selfSignature", "gender", "role", "level", "allowType", "customInfo", "birthday"});
}

@end
