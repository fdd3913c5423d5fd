#include "api/objc/value/V2KEVCustomElem.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVCustomElem.h"
#include "api/objc/KEVClassCache.h"

@implementation V2KEVCustomElem

- (instancetype)init {
  KEVElem* holder = [[KEVCustomElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVCustomElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVCustomElem)] ? (KEVCustomElem*)element : nil;
}

- (NSData*)data {
  return [[self holder] data];
}

- (void)setData:(NSData*)value {
  [[self holder] setData:value];
}

- (NSString*)desc {
  return [[self holder] desc];
}

- (void)setDesc:(NSString*)value {
  [[self holder] setDesc:value];
}

- (NSString*)extension {
  return [[self holder] extension];
}

- (void)setExtension:(NSString*)value {
  [[self holder] setExtension:value];
}

- (NSString*)description {
  return KEVDescribe(self, {"data", "desc", "extension"});
}

@end
