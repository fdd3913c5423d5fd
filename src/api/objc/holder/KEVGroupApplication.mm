#include "api/objc/holder/KEVGroupApplication.h"

@implementation KEVGroupApplication

@synthesize groupID = _groupID;
@synthesize fromUser = _fromUser;
@synthesize fromUserNickName = _fromUserNickName;
@synthesize fromUserFaceUrl = _fromUserFaceUrl;
@synthesize toUser = _toUser;
@synthesize addTime = _addTime;
@synthesize requestMsg = _requestMsg;
@synthesize handledMsg = _handledMsg;
@synthesize applicationType = _applicationType;
@synthesize handleStatus = _handleStatus;
@synthesize handleResult = _handleResult;
@synthesize authentication = _authentication;

- (void)dealloc {
  [_groupID release];
  [_fromUser release];
  [_fromUserNickName release];
  [_fromUserFaceUrl release];
  [_toUser release];
  [_requestMsg release];
  [_handledMsg release];
  [_authentication release];
  [super dealloc];
}

@end
