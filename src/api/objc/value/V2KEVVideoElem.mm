#include "api/objc/value/V2KEVVideoElem.h"

#include "api/objc/holder/KEVVideoElem.h"

@implementation V2KEVVideoElem

- (instancetype)init {
  KEVElem* holder = [[KEVVideoElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVVideoElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:[KEVVideoElem class]] ? (KEVVideoElem*)element : nil;
}

- (NSString*)videoPath {
  return [[self holder] videoPath];
}

- (NSString*)snapshotPath {
  return [[self holder] snapshotPath];
}

- (NSString*)videoUUID {
  return [[self holder] videoUUID];
}

- (NSString*)videoType {
  return [[self holder] videoType];
}

- (NSString*)snapshotUUID {
  return [[self holder] snapshotUUID];
}

- (int)videoSize {
  return [[self holder] videoSize];
}

- (int)duration {
  return [[self holder] duration];
}

- (int)snapshotSize {
  return [[self holder] snapshotSize];
}

- (int)snapshotWidth {
  return [[self holder] snapshotWidth];
}

- (int)snapshotHeight {
  return [[self holder] snapshotHeight];
}

@end
