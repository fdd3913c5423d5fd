// KEVLocationElem: the holder of a location element (type 7).
// Threads and ownership as KEVElem.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_LOCATION_ELEM_H_
#define NEROVA_API_OBJC_HOLDER_KEV_LOCATION_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/holder/KEVElem.h"

@interface KEVLocationElem : KEVElem {
  NSString* _desc;
  double _longitude;
  double _latitude;
}

@property(nonatomic, retain) NSString* desc;
@property(nonatomic, assign) double longitude;
@property(nonatomic, assign) double latitude;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_LOCATION_ELEM_H_
