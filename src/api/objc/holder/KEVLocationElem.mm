#include "api/objc/holder/KEVLocationElem.h"

@implementation KEVLocationElem

@synthesize desc = _desc;
@synthesize longitude = _longitude;
@synthesize latitude = _latitude;

- (instancetype)init {
  self = [super initWithElementType:7];
  if (self == nil) return nil;
  _longitude = 0.0;
  _latitude = 0.0;
  return self;
}

- (void)dealloc {
  [_desc release];
  [super dealloc];
}

@end
