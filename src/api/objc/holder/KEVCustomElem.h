// KEVCustomElem: the holder of a custom-data element (type 2).
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_CUSTOM_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_CUSTOM_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

@interface KEVCustomElem : KEVElem {
  NSData* _data;
  NSString* _desc;
  NSString* _extension;
}

@property(nonatomic, retain) NSData* data;
@property(nonatomic, retain) NSString* desc;
@property(nonatomic, retain) NSString* extension;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_CUSTOM_ELEM_H_
