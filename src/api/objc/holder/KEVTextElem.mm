#include "api/objc/holder/KEVTextElem.h"

@implementation KEVTextElem

@synthesize text = _text;

- (instancetype)init {
  self = [super initWithElementType:1];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_text release];
  [super dealloc];
}

@end
