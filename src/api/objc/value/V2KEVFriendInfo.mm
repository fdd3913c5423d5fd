#include "api/objc/value/V2KEVFriendInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVFriendInfo.h"
#include "api/objc/value/V2KEVUserFullInfo.h"

@implementation V2KEVFriendInfo

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _friendInfo = [[KEVFriendInfo alloc] init];
  return self;
}

- (instancetype)initWithFriendInfo:(KEVFriendInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _friendInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_friendInfo release];
  [super dealloc];
}

- (KEVFriendInfo*)getFriendInfo {
  return _friendInfo;
}

- (NSString*)userID {
  return [_friendInfo userID];
}

- (void)setUserID:(NSString*)userID {
  [_friendInfo setUserID:userID];
}

- (NSString*)friendRemark {
  return [_friendInfo friendRemark];
}

- (void)setFriendRemark:(NSString*)friendRemark {
  [_friendInfo setFriendRemark:friendRemark];
}

- (uint64_t)friendAddTime {
  return [_friendInfo friendAddTime];
}

- (NSDictionary*)friendCustomInfo {
  return [_friendInfo friendCustomInfo];
}

- (void)setFriendCustomInfo:(NSDictionary*)friendCustomInfo {
  NSMutableDictionary* copy = [NSMutableDictionary dictionary];
  if ([friendCustomInfo isKindOfClass:[NSDictionary class]]) [copy addEntriesFromDictionary:friendCustomInfo];
  [_friendInfo setFriendCustomInfo:copy];
}

- (NSArray*)friendGroups {
  return [_friendInfo friendGroups];
}

- (V2KEVUserFullInfo*)userFullInfo {
  return [[[V2KEVUserFullInfo alloc] initWithUserFullInfo:[_friendInfo userFullInfo]] autorelease];
}

- (NSString*)description {
  NSArray* names = [NSArray arrayWithObjects:
      @"userID", @"friendRemark", @"friendAddTime", @"friendCustomInfo", @"friendGroups", @"userFullInfo", nil];
  return [KEVConvert convertToPropertiesString:self names:names];
}

@end
