// V2KEVFaceElem: the app's view of a face (sticker) element. Forwards to its
// KEVFaceElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_FACE_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_FACE_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVElem.h"

@interface V2KEVFaceElem : V2KEVElem

@property(nonatomic, assign) int index;
@property(nonatomic, retain) NSData* data;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_FACE_ELEM_H_
