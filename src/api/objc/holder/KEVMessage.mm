#include "api/objc/holder/KEVMessage.h"

#include <unordered_set>
#include <vector>

#include "api/objc/KEVConvert.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVLiveHolders.h"
#include "api/objc/holder/KEVOfflinePushInfo.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "core/engine/im_engine.h"

namespace {

using OwnedElements = std::unordered_set<KEVElem*>;

}  // namespace

#define OWNED (static_cast<OwnedElements*>(_ownedElements))

@implementation KEVMessage

@synthesize msgID = _msgID;
@synthesize nativeMessageType = _nativeMessageType;
@synthesize nativeMessageVersion = _nativeMessageVersion;
@synthesize sequence = _sequence;
@synthesize random = _random;
@synthesize clientTime = _clientTime;
@synthesize serverTime = _serverTime;
@synthesize sender = _sender;
@synthesize senderTinyID = _senderTinyID;
@synthesize nickName = _nickName;
@synthesize friendRemark = _friendRemark;
@synthesize nameCard = _nameCard;
@synthesize faceURL = _faceURL;
@synthesize receiver = _receiver;
@synthesize receiverTinyID = _receiverTinyID;
@synthesize groupID = _groupID;
@synthesize nativeStatus = _nativeStatus;
@synthesize nativePriority = _nativePriority;
@synthesize isForward = _isForward;
@synthesize isSelf = _isSelf;
@synthesize isRead = _isRead;
@synthesize isPeerRead = _isPeerRead;
@synthesize receiptPeerRead = _receiptPeerRead;
@synthesize needReadReceipt = _needReadReceipt;
@synthesize hasSentReceipt = _hasSentReceipt;
@synthesize receiptReadCount = _receiptReadCount;
@synthesize receiptUnreadCount = _receiptUnreadCount;
@synthesize supportMessageExtension = _supportMessageExtension;
@synthesize IsOnlineOnly = _IsOnlineOnly;
@synthesize isBroadcastMessage = _isBroadcastMessage;
@synthesize localCustomData = _localCustomData;
@synthesize localCustomInt = _localCustomInt;
@synthesize cloudCustomData = _cloudCustomData;
@synthesize hasRiskContent = _hasRiskContent;
@synthesize offlinePushInfo = _offlinePushInfo;
@synthesize nativePlatform = _nativePlatform;
@synthesize elements = _elements;
@synthesize atUserList = _atUserList;
@synthesize targetGroupMemberList = _targetGroupMemberList;
@synthesize excludedFromUnreadCount = _excludedFromUnreadCount;
@synthesize excludedFromLastMessage = _excludedFromLastMessage;
@synthesize excludedFromContentModeration = _excludedFromContentModeration;
@synthesize revokerInfo = _revokerInfo;
@synthesize revokeReason = _revokeReason;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  KEVLiveHolders::Created();
  _ownedElements = new OwnedElements();
  _clientTime = static_cast<uint64_t>(im::IMEngine::GetInstance()->GetServerTime());
  _nativePriority = 2;
  _isSelf = YES;
  _receiptUnreadCount = -1;
  _nativePlatform = 3;
  _elements = [[NSMutableArray alloc] init];
  _atUserList = [[NSMutableArray alloc] init];
  return self;
}

- (void)dealloc {
  // Every element that still names this message as its owner forgets it
  // before the message goes (a copy: clearing edits the set).
  std::vector<KEVElem*> owned(OWNED->begin(), OWNED->end());
  for (KEVElem* element : owned) [element setMessage:nil];
  delete OWNED;
  _ownedElements = nullptr;
  [_msgID release];
  [_sender release];
  [_nickName release];
  [_friendRemark release];
  [_nameCard release];
  [_faceURL release];
  [_receiver release];
  [_groupID release];
  [_localCustomData release];
  [_cloudCustomData release];
  [_offlinePushInfo release];
  [_elements release];
  [_atUserList release];
  [_targetGroupMemberList release];
  [_revokerInfo release];
  [_revokeReason release];
  KEVLiveHolders::Freed();
  [super dealloc];
}

- (void)attachOwnedElement:(KEVElem*)element {
  OWNED->insert(element);
}

- (void)detachOwnedElement:(KEVElem*)element {
  OWNED->erase(element);
}

- (void)addElement:(KEVElem*)element {
  if (element == nil) return;
  [element setMessage:self];
  [element setMessageKey:[self getMessageKey]];
  [element setElementIndex:[_elements count]];
  [_elements addObject:element];
}

- (KEVElem*)elementAtIndex:(NSUInteger)index {
  if (index >= [_elements count]) return nil;
  KEVElem* element = [_elements objectAtIndex:index];
  if ([element message] == nil) [element setMessage:self];
  return element;
}

- (im::MessageKey)getMessageKey {
  im::MessageKey key;
  key.message_type = _nativeMessageType;
  key.is_message_sender = _isSelf;
  key.sender_user_id = [KEVConvert convertToNativeString:_sender];
  key.sender_tiny_id = _senderTinyID;
  key.receiver_user_id = [KEVConvert convertToNativeString:_receiver];
  key.receiver_tiny_id = _receiverTinyID;
  key.group_id = [KEVConvert convertToNativeString:_groupID];
  key.client_time = _clientTime;
  key.server_time = _serverTime;
  key.sequence = _sequence;
  key.random = _random;
  return key;
}

- (void)setMessageKey:(const im::MessageKey&)key {
  _nativeMessageType = key.message_type;
  _isSelf = key.is_message_sender;
  [self setSender:[KEVConvert convertToOCString:key.sender_user_id]];
  _senderTinyID = key.sender_tiny_id;
  [self setReceiver:[KEVConvert convertToOCString:key.receiver_user_id]];
  _receiverTinyID = key.receiver_tiny_id;
  [self setGroupID:[KEVConvert convertToOCString:key.group_id]];
  _clientTime = key.client_time;
  _serverTime = key.server_time;
  _sequence = key.sequence;
  _random = key.random;
}

- (void)assign:(KEVMessage*)other {
  if (other == nil || other == self) return;
  [self setMsgID:[other msgID]];
  _nativeMessageType = [other nativeMessageType];
  _nativeMessageVersion = [other nativeMessageVersion];
  _sequence = [other sequence];
  _random = [other random];
  _clientTime = [other clientTime];
  _serverTime = [other serverTime];
  [self setSender:[other sender]];
  _senderTinyID = [other senderTinyID];
  [self setNickName:[other nickName]];
  [self setFriendRemark:[other friendRemark]];
  [self setNameCard:[other nameCard]];
  [self setFaceURL:[other faceURL]];
  [self setReceiver:[other receiver]];
  _receiverTinyID = [other receiverTinyID];
  [self setGroupID:[other groupID]];
  _nativeStatus = [other nativeStatus];
  _nativePriority = [other nativePriority];
  _isSelf = [other isSelf];
  _isRead = [other isRead];
  _isPeerRead = [other isPeerRead];
  _receiptPeerRead = [other receiptPeerRead];
  _needReadReceipt = [other needReadReceipt];
  _hasSentReceipt = [other hasSentReceipt];
  _receiptReadCount = [other receiptReadCount];
  _receiptUnreadCount = [other receiptUnreadCount];
  _IsOnlineOnly = [other IsOnlineOnly];
  _isBroadcastMessage = [other isBroadcastMessage];
  [self setLocalCustomData:[other localCustomData]];
  _localCustomInt = [other localCustomInt];
  [self setOfflinePushInfo:[other offlinePushInfo]];
  _nativePlatform = [other nativePlatform];
  _excludedFromUnreadCount = [other excludedFromUnreadCount];
  _excludedFromLastMessage = [other excludedFromLastMessage];
  _hasRiskContent = [other hasRiskContent];
  [self setRevokerInfo:[other revokerInfo]];
  [self setRevokeReason:[other revokeReason]];
  [self setElements:[other elements]];
  [self setAtUserList:[other atUserList]];
}

@end
