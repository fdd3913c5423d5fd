#include "api/objc/value/V2KEVGroupChangeInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVGroupChangeInfo.h"

@implementation V2KEVGroupChangeInfo

- (instancetype)init {
  KEVGroupChangeInfo* holder = [[KEVGroupChangeInfo alloc] init];
  self = [self initWithGroupChangeInfo:holder];
  [holder release];
  return self;
}

- (instancetype)initWithGroupChangeInfo:(KEVGroupChangeInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _changeInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_changeInfo release];
  [super dealloc];
}

- (KEVGroupChangeInfo*)getGroupChangeInfo {
  return _changeInfo;
}

- (NSString*)value {
  return [_changeInfo value];
}

- (NSString*)key {
  return [_changeInfo key];
}

- (BOOL)boolValue {
  return [_changeInfo boolValue];
}

- (uint32_t)intValue {
  return [_changeInfo intValue];
}

- (NSInteger)type {
  return [_changeInfo nativeType];
}

- (void)setType:(NSInteger)type {
  [_changeInfo setNativeType:static_cast<int>(type)];
}

- (void)setValue:(NSString*)value {
  [_changeInfo setValue:value];
}

- (void)setKey:(NSString*)key {
  [_changeInfo setKey:key];
}

- (void)setBoolValue:(BOOL)boolValue {
  [_changeInfo setBoolValue:boolValue];
}

- (void)setIntValue:(uint32_t)intValue {
  [_changeInfo setIntValue:intValue];
}

- (NSString*)description {
  return KEVDescribe(self, {"type", "value", "key", "boolValue", "intValue"});
}

@end
