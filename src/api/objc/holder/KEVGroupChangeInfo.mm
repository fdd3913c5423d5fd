#include "api/objc/holder/KEVGroupChangeInfo.h"

@implementation KEVGroupChangeInfo

@synthesize nativeType = _nativeType;
@synthesize value = _value;
@synthesize key = _key;
@synthesize boolValue = _boolValue;
@synthesize intValue = _intValue;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_value release];
  [_key release];
  [super dealloc];
}

@end
