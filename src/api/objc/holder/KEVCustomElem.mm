#include "api/objc/holder/KEVCustomElem.h"

@implementation KEVCustomElem

@synthesize data = _data;
@synthesize desc = _desc;
@synthesize extension = _extension;

- (instancetype)init {
  self = [super initWithElementType:2];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_data release];
  [_desc release];
  [_extension release];
  [super dealloc];
}

@end
