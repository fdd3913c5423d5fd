#include "api/objc/value/V2KEVFileElem.h"

#include "api/objc/holder/KEVFileElem.h"

@implementation V2KEVFileElem

- (instancetype)init {
  KEVElem* holder = [[KEVFileElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVFileElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:[KEVFileElem class]] ? (KEVFileElem*)element : nil;
}

- (NSString*)path {
  return [[self holder] path];
}

- (NSString*)uuid {
  return [[self holder] uuid];
}

- (NSString*)filename {
  return [[self holder] filename];
}

- (int)fileSize {
  return [[self holder] fileSize];
}

@end
