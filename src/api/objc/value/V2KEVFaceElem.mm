#include "api/objc/value/V2KEVFaceElem.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVFaceElem.h"
#include "api/objc/KEVClassCache.h"

@implementation V2KEVFaceElem

- (instancetype)init {
  KEVElem* holder = [[KEVFaceElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVFaceElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVFaceElem)] ? (KEVFaceElem*)element : nil;
}

- (int)index {
  return [[self holder] index];
}

- (void)setIndex:(int)value {
  [[self holder] setIndex:value];
}

- (NSData*)data {
  return [[self holder] data];
}

- (void)setData:(NSData*)value {
  [[self holder] setData:value];
}

- (NSString*)description {
  return KEVDescribe(self, {"index", "data"});
}

@end
