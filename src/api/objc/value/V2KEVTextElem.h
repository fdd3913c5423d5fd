// V2KEVTextElem: the app's view of a text element. Forwards to its
// KEVTextElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_TEXT_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_TEXT_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVElem.h"

@interface V2KEVTextElem : V2KEVElem

@property(nonatomic, retain) NSString* text;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_TEXT_ELEM_H_
