// KEVTextElem: the holder of a text element (type 1).
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_TEXT_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_TEXT_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

@interface KEVTextElem : KEVElem {
  NSString* _text;
}

@property(nonatomic, retain) NSString* text;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_TEXT_ELEM_H_
