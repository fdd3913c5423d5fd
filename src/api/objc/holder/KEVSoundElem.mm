#include "api/objc/holder/KEVSoundElem.h"

@implementation KEVSoundElem

@synthesize path = _path;
@synthesize uuid = _uuid;
@synthesize url = _url;
@synthesize dataSize = _dataSize;
@synthesize duration = _duration;
@synthesize businessId = _businessId;

- (instancetype)init {
  self = [super initWithElementType:4];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_path release];
  [_uuid release];
  [_url release];
  [super dealloc];
}

@end
