// V2KEVImageElem: the app's view of an image element: the local path of the
// original and, once uploaded, its pictures (original, thumb, large).
// Forwards to its KEVImageElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_IMAGE_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_IMAGE_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVElem.h"

@interface V2KEVImageElem : V2KEVElem

@property(nonatomic, readonly) NSString* path;
@property(nonatomic, readonly) NSArray* imageList;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_IMAGE_ELEM_H_
