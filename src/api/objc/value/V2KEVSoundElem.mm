#include "api/objc/value/V2KEVSoundElem.h"

#include "api/objc/holder/KEVSoundElem.h"

@implementation V2KEVSoundElem

- (instancetype)init {
  KEVElem* holder = [[KEVSoundElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVSoundElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:[KEVSoundElem class]] ? (KEVSoundElem*)element : nil;
}

- (NSString*)path {
  return [[self holder] path];
}

- (NSString*)uuid {
  return [[self holder] uuid];
}

- (int)dataSize {
  return [[self holder] dataSize];
}

- (int)duration {
  return [[self holder] duration];
}

@end
