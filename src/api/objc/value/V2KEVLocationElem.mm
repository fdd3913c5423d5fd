#include "api/objc/value/V2KEVLocationElem.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVLocationElem.h"
#include "api/objc/KEVClassCache.h"

@implementation V2KEVLocationElem

- (instancetype)init {
  KEVElem* holder = [[KEVLocationElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVLocationElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVLocationElem)] ? (KEVLocationElem*)element : nil;
}

- (NSString*)desc {
  return [[self holder] desc];
}

- (void)setDesc:(NSString*)value {
  [[self holder] setDesc:value];
}

- (double)longitude {
  return [[self holder] longitude];
}

- (void)setLongitude:(double)value {
  [[self holder] setLongitude:value];
}

- (double)latitude {
  return [[self holder] latitude];
}

- (void)setLatitude:(double)value {
  [[self holder] setLatitude:value];
}

- (NSString*)description {
  return KEVDescribe(self, {"desc", "longitude", "latitude"});
}

@end
