#include "api/objc/value/V2KEVMergerElem.h"

#include "api/objc/holder/KEVMergerElem.h"

@implementation V2KEVMergerElem

- (instancetype)init {
  KEVElem* holder = [[KEVMergerElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVMergerElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:[KEVMergerElem class]] ? (KEVMergerElem*)element : nil;
}

- (BOOL)layersOverLimit {
  return [[self holder] layerOverLimit];
}

- (NSString*)title {
  return [[self holder] title];
}

- (NSArray*)abstractList {
  return [[self holder] abstractList];
}

@end
