#include "api/objc/holder/KEVImageElem.h"

@implementation KEVImageElem

@synthesize originImageUuid = _originImageUuid;
@synthesize originImageUrl = _originImageUrl;
@synthesize originImageFilePath = _originImageFilePath;
@synthesize originImageFileSize = _originImageFileSize;
@synthesize originImageWidth = _originImageWidth;
@synthesize originImageHeight = _originImageHeight;
@synthesize thumbImageUuid = _thumbImageUuid;
@synthesize thumbImageUrl = _thumbImageUrl;
@synthesize thumbImageFileSize = _thumbImageFileSize;
@synthesize thumbImageWidth = _thumbImageWidth;
@synthesize thumbImageHeight = _thumbImageHeight;
@synthesize largeImageUuid = _largeImageUuid;
@synthesize largeImageUrl = _largeImageUrl;
@synthesize largeImageFileSize = _largeImageFileSize;
@synthesize largeImageWidth = _largeImageWidth;
@synthesize largeImageHeight = _largeImageHeight;

- (instancetype)init {
  self = [super initWithElementType:3];
  if (self == nil) return nil;
  return self;
}

- (void)dealloc {
  [_originImageUuid release];
  [_originImageUrl release];
  [_originImageFilePath release];
  [_thumbImageUuid release];
  [_thumbImageUrl release];
  [_largeImageUuid release];
  [_largeImageUrl release];
  [super dealloc];
}

@end
