#include "api/objc/holder/KEVGroupMemberFullInfo.h"

@implementation KEVGroupMemberFullInfo

@synthesize groupID = _groupID;
@synthesize userID = _userID;
@synthesize nickName = _nickName;
@synthesize friendRemark = _friendRemark;
@synthesize nameCard = _nameCard;
@synthesize faceURL = _faceURL;
@synthesize role = _role;
@synthesize muteUntil = _muteUntil;
@synthesize joinTime = _joinTime;
@synthesize isOnline = _isOnline;
@synthesize modifyFlag = _modifyFlag;
@synthesize customInfo = _customInfo;
@synthesize customInfoRefused = _customInfoRefused;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _customInfo = [[NSMutableDictionary alloc] init];
  return self;
}

- (void)dealloc {
  [_groupID release];
  [_userID release];
  [_nickName release];
  [_friendRemark release];
  [_nameCard release];
  [_faceURL release];
  [_customInfo release];
  [super dealloc];
}

@end
