#include "api/objc/value/V2KEVGroupAtInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVGroupAtInfo.h"

@implementation V2KEVGroupAtInfo

- (instancetype)initWithGroupAtInfo:(KEVGroupAtInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _groupAtInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_groupAtInfo release];
  [super dealloc];
}

- (KEVGroupAtInfo*)getGroupAtInfo {
  return _groupAtInfo;
}

- (uint64_t)seq {
  return [_groupAtInfo seq];
}

- (NSInteger)atType {
  return [_groupAtInfo atType];
}

- (NSString*)description {
  return KEVDescribe(self, {"seq", "atType"});
}

@end
