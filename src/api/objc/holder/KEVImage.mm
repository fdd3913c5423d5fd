#include "api/objc/holder/KEVImage.h"

@implementation KEVImage

@synthesize type = _type;
@synthesize uuid = _uuid;
@synthesize url = _url;
@synthesize size = _size;
@synthesize width = _width;
@synthesize height = _height;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _type = 1;
  return self;
}

- (void)dealloc {
  [_uuid release];
  [_url release];
  [super dealloc];
}

@end
