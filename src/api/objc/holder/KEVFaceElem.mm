#include "api/objc/holder/KEVFaceElem.h"

@implementation KEVFaceElem

@synthesize index = _index;
@synthesize data = _data;

- (instancetype)init {
  self = [super initWithElementType:8];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_data release];
  [super dealloc];
}

@end
