// KEVImageElem: the holder of an image element (type 3): the
// original picture (with its local path) and the thumb and large pictures
// the server made from it.
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_IMAGE_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_IMAGE_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

@interface KEVImageElem : KEVElem {
  NSString* _originImageUuid;
  NSString* _originImageUrl;
  NSString* _originImageFilePath;
  int _originImageFileSize;
  int _originImageWidth;
  int _originImageHeight;
  NSString* _thumbImageUuid;
  NSString* _thumbImageUrl;
  int _thumbImageFileSize;
  int _thumbImageWidth;
  int _thumbImageHeight;
  NSString* _largeImageUuid;
  NSString* _largeImageUrl;
  int _largeImageFileSize;
  int _largeImageWidth;
  int _largeImageHeight;
}

@property(nonatomic, retain) NSString* originImageUuid;
@property(nonatomic, retain) NSString* originImageUrl;
@property(nonatomic, retain) NSString* originImageFilePath;
@property(nonatomic, assign) int originImageFileSize;
@property(nonatomic, assign) int originImageWidth;
@property(nonatomic, assign) int originImageHeight;
@property(nonatomic, retain) NSString* thumbImageUuid;
@property(nonatomic, retain) NSString* thumbImageUrl;
@property(nonatomic, assign) int thumbImageFileSize;
@property(nonatomic, assign) int thumbImageWidth;
@property(nonatomic, assign) int thumbImageHeight;
@property(nonatomic, retain) NSString* largeImageUuid;
@property(nonatomic, retain) NSString* largeImageUrl;
@property(nonatomic, assign) int largeImageFileSize;
@property(nonatomic, assign) int largeImageWidth;
@property(nonatomic, assign) int largeImageHeight;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_IMAGE_ELEM_H_
