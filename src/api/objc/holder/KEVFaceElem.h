// KEVFaceElem: the holder of a face (sticker) element (type 8).
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_FACE_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_FACE_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

@interface KEVFaceElem : KEVElem {
  int _index;
  NSData* _data;
}

@property(nonatomic, assign) int index;
@property(nonatomic, retain) NSData* data;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_FACE_ELEM_H_
