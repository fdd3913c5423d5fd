#include "api/objc/value/V2KEVFriendApplication.h"

#include "api/objc/convert/KEVConvert+Friendship.h"
#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVFriendApplication.h"

@implementation V2KEVFriendApplication

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _application = [[KEVFriendApplication alloc] init];
  return self;
}

- (instancetype)initWithFriendApplication:(KEVFriendApplication*)holder {
  self = [super init];
  if (self == nil) return nil;
  _application = [holder retain];
  return self;
}

- (void)dealloc {
  [_application release];
  [super dealloc];
}

- (KEVFriendApplication*)getFriendApplication {
  return _application;
}

- (NSString*)userID {
  return [_application userID];
}

- (NSString*)nickName {
  return [_application nickName];
}

- (NSString*)faceUrl {
  return [_application faceUrl];
}

- (uint64_t)addTime {
  return [_application addTime];
}

- (NSString*)addSource {
  return [_application addSource];
}

- (NSString*)addWording {
  return [_application addWording];
}

- (NSInteger)type {
  return [KEVConvert convertToOCFriendApplicationType:[_application type]];
}

- (NSString*)description {
  NSArray* names = [NSArray arrayWithObjects:
      @"userID", @"nickName", @"faceUrl", @"addTime", @"addSource", @"addWording", @"type", nil];
  return [KEVConvert convertToPropertiesString:self names:names];
}

@end
