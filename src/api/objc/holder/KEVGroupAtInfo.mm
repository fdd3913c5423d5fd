#include "api/objc/holder/KEVGroupAtInfo.h"

@implementation KEVGroupAtInfo

@synthesize seq = _seq;
@synthesize atType = _atType;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  return self;
}

@end
