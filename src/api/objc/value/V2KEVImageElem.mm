#include "api/objc/value/V2KEVImageElem.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVImage.h"
#include "api/objc/holder/KEVImageElem.h"
#include "api/objc/KEVClassCache.h"
#include "api/objc/value/V2KEVImage.h"

@implementation V2KEVImageElem

- (instancetype)init {
  KEVElem* holder = [[KEVImageElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVImageElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVImageElem)] ? (KEVImageElem*)element : nil;
}

- (NSString*)path {
  return [[self holder] originImageFilePath];
}

// A new array: one V2KEVImage per picture that has a URL, in the order
// origin (1), thumb (2), large (4).
- (NSArray*)imageList {
  KEVImageElem* holder = [self holder];
  NSMutableArray* images = [NSMutableArray array];
  struct Picture {
    NSInteger type;
    NSString* uuid;
    NSString* url;
    int size;
    int width;
    int height;
  } pictures[] = {
      {1, [holder originImageUuid], [holder originImageUrl], [holder originImageFileSize], [holder originImageWidth],
       [holder originImageHeight]},
      {2, [holder thumbImageUuid], [holder thumbImageUrl], [holder thumbImageFileSize], [holder thumbImageWidth],
       [holder thumbImageHeight]},
      {4, [holder largeImageUuid], [holder largeImageUrl], [holder largeImageFileSize], [holder largeImageWidth],
       [holder largeImageHeight]},
  };
  for (const Picture& picture : pictures) {
    if ([picture.url length] == 0) continue;
    KEVImage* image = [[[KEVImage alloc] init] autorelease];
    [image setType:picture.type];
    [image setUuid:picture.uuid];
    [image setUrl:picture.url];
    [image setSize:picture.size];
    [image setWidth:picture.width];
    [image setHeight:picture.height];
    [images addObject:[[[V2KEVImage alloc] initWithImage:image] autorelease]];
  }
  return images;
}

- (NSString*)description {
  return KEVDescribe(self, {"path", "imageList"});
}

@end
