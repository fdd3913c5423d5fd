#include "api/objc/holder/KEVGroupInfo.h"

@implementation KEVGroupInfo

@synthesize groupID = _groupID;
@synthesize groupType = _groupType;
@synthesize groupName = _groupName;
@synthesize notification = _notification;
@synthesize introduction = _introduction;
@synthesize faceURL = _faceURL;
@synthesize isSupportTopic = _isSupportTopic;
@synthesize communityID = _communityID;
@synthesize topicCustomString = _topicCustomString;
@synthesize allMuted = _allMuted;
@synthesize owner = _owner;
@synthesize createTime = _createTime;
@synthesize groupAddOpt = _groupAddOpt;
@synthesize groupApproveOpt = _groupApproveOpt;
@synthesize lastInfoTime = _lastInfoTime;
@synthesize lastMessageTime = _lastMessageTime;
@synthesize memberCount = _memberCount;
@synthesize onlineCount = _onlineCount;
@synthesize memberMaxCount = _memberMaxCount;
@synthesize selfMuteTime = _selfMuteTime;
@synthesize role = _role;
@synthesize recvOpt = _recvOpt;
@synthesize joinTime = _joinTime;
@synthesize readSequence = _readSequence;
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
  [_groupType release];
  [_groupName release];
  [_notification release];
  [_introduction release];
  [_faceURL release];
  [_communityID release];
  [_topicCustomString release];
  [_owner release];
  [_customInfo release];
  [super dealloc];
}

@end
