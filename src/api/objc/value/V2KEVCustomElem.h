// V2KEVCustomElem: the app's view of a custom-data element. Forwards to its
// KEVCustomElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_CUSTOM_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_CUSTOM_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVElem.h"

@interface V2KEVCustomElem : V2KEVElem

@property(nonatomic, retain) NSData* data;
@property(nonatomic, retain) NSString* desc;
@property(nonatomic, retain) NSString* extension;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_CUSTOM_ELEM_H_
