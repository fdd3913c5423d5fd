#include "api/objc/holder/KEVConversation.h"

#include "api/objc/holder/KEVLiveHolders.h"
#include "api/objc/holder/KEVMessage.h"

@implementation KEVConversation

@synthesize type = _type;
@synthesize conversationID = _conversationID;
@synthesize userID = _userID;
@synthesize groupID = _groupID;
@synthesize groupType = _groupType;
@synthesize showName = _showName;
@synthesize faceUrl = _faceUrl;
@synthesize unreadCount = _unreadCount;
@synthesize groupRecvOpt = _groupRecvOpt;
@synthesize userRecvOpt = _userRecvOpt;
@synthesize groupAtInfolist = _groupAtInfolist;
@synthesize lastMessage = _lastMessage;
@synthesize draftText = _draftText;
@synthesize draftTimestamp = _draftTimestamp;
@synthesize isPinned = _isPinned;
@synthesize orderKey = _orderKey;
@synthesize customData = _customData;
@synthesize markList = _markList;
@synthesize conversationGroupIDList = _conversationGroupIDList;
@synthesize conversationGroupNameList = _conversationGroupNameList;
@synthesize c2cReadTimestamp = _c2cReadTimestamp;
@synthesize groupReadSequence = _groupReadSequence;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  KEVLiveHolders::Created();
  return self;
}

- (void)dealloc {
  [_conversationID release];
  [_userID release];
  [_groupID release];
  [_groupType release];
  [_showName release];
  [_faceUrl release];
  [_groupAtInfolist release];
  [_lastMessage release];
  [_draftText release];
  [_draftTimestamp release];
  [_customData release];
  [_markList release];
  [_conversationGroupIDList release];
  [_conversationGroupNameList release];
  KEVLiveHolders::Freed();
  [super dealloc];
}

@end
