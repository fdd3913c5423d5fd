#include "api/objc/holder/KEVFileElem.h"

@implementation KEVFileElem

@synthesize path = _path;
@synthesize uuid = _uuid;
@synthesize url = _url;
@synthesize filename = _filename;
@synthesize fileSize = _fileSize;
@synthesize businessId = _businessId;

- (instancetype)init {
  self = [super initWithElementType:6];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_path release];
  [_uuid release];
  [_url release];
  [_filename release];
  [super dealloc];
}

@end
