// V2KEVLocationElem: the app's view of a location element. Forwards to its
// KEVLocationElem holder; one thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_LOCATION_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_LOCATION_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVElem.h"

@interface V2KEVLocationElem : V2KEVElem

@property(nonatomic, retain) NSString* desc;
@property(nonatomic, assign) double longitude;
@property(nonatomic, assign) double latitude;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_LOCATION_ELEM_H_
