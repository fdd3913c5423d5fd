#include "api/objc/value/V2KEVUserInfo.h"

#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/KEVClassCache.h"
#include "api/objc/holder/KEVUserFullInfo.h"

@implementation V2KEVUserInfo

- (instancetype)init {
  KEVUserFullInfo* holder = [[KEVUserFullInfo alloc] init];
  self = [self initWithUserFullInfo:holder];
  [holder release];
  return self;
}

- (instancetype)initWithUserFullInfo:(KEVUserFullInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  if (holder != nil) _userFullInfo = [holder retain];
  return self;
}

V2KEVUserInfo* KEVNewUserInfoViewTaking(KEVUserFullInfo* holder) {
  V2KEVUserInfo* view = [[KEV_CLASS(V2KEVUserInfo) alloc] initWithUserFullInfo:nil];
  if (view == nil) {
    if (holder != nil) [holder release];
    return nil;
  }
  view->_userFullInfo = holder;
  return view;
}

- (void)dealloc {
  [_userFullInfo release];
  [super dealloc];
}

- (KEVUserFullInfo*)getUserFullInfo {
  return _userFullInfo;
}

- (NSString*)userID {
  return [_userFullInfo userID];
}

- (NSString*)nickName {
  return [_userFullInfo nickName];
}

- (void)setNickName:(NSString*)value {
  [_userFullInfo setNickName:value];
}

- (NSString*)faceURL {
  return [_userFullInfo faceURL];
}

- (void)setFaceURL:(NSString*)value {
  [_userFullInfo setFaceURL:value];
}

- (NSString*)description {
  return KEVDescribe(self, {"userID", "nickName", "faceURL"});
}

@end
