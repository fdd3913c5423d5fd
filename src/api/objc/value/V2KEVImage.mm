#include "api/objc/value/V2KEVImage.h"

#include <optional>

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVImage.h"
#include "api/objc/operation/KEVElementDownload.h"

@implementation V2KEVImage

- (instancetype)init {
  KEVImage* holder = [[KEVImage alloc] init];
  self = [self initWithImage:holder];
  [holder release];
  return self;
}

- (instancetype)initWithImage:(KEVImage*)holder {
  self = [super init];
  if (self == nil) return nil;
  _image = [holder retain];
  return self;
}

- (void)dealloc {
  [_image release];
  [super dealloc];
}

- (KEVImage*)getImage {
  return _image;
}

- (NSString*)uuid {
  return [_image uuid];
}

- (NSInteger)type {
  return [_image type];
}

- (int)size {
  return [_image size];
}

- (int)width {
  return [_image width];
}

- (int)height {
  return [_image height];
}

- (NSString*)url {
  return [_image url];
}

- (void)downloadImage:(NSString*)path
             progress:(V2KEVDownLoadProgress)progress
                 succ:(V2KEVSucc)succ
                 fail:(V2KEVFail)fail {
  KEVDownloadElement([_image url], [_image uuid], path, std::nullopt, 0, progress, succ, fail);
}

- (NSString*)description {
  return KEVDescribe(self, {"uuid", "type", "size", "width", "height", "url"});
}

@end
