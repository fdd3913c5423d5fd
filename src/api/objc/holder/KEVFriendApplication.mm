#include "api/objc/holder/KEVFriendApplication.h"

@implementation KEVFriendApplication

@synthesize userID = _userID;
@synthesize nickName = _nickName;
@synthesize faceUrl = _faceUrl;
@synthesize addTime = _addTime;
@synthesize addSource = _addSource;
@synthesize addWording = _addWording;
@synthesize type = _type;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _type = 3;
  return self;
}

- (void)dealloc {
  [_userID release];
  [_nickName release];
  [_faceUrl release];
  [_addSource release];
  [_addWording release];
  [super dealloc];
}

@end
