#include "api/objc/holder/KEVMessage.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "api/objc/KEVClassCache.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVStringReuse.h"
#include "api/objc/convert/KEVConvert+Element.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/convert/KEVConvert+User.h"
#include "api/objc/holder/KEVElem.h"
#include "api/objc/holder/KEVLiveHolders.h"
#include "api/objc/holder/KEVOfflinePushInfo.h"
#include "api/objc/holder/KEVTextElem.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "core/engine/im_engine.h"

namespace {

// Made when the first element names this owner; a message has few.
using OwnedElements = std::vector<KEVElem*>;

// The immutable empty values that most received messages carry: one each
// for every message, living as long as the process. A field holding one of
// them holds no reference (no retain or release, each a message send and an
// atomic count on this runtime); every other value is held as usual.
NSData* SharedEmptyData() {
  static NSData* empty = KEVOCData(std::string());  // the conversions' own
  return empty;
}

NSArray* SharedNoTargets() {
  static NSArray* none = [[NSArray alloc] init];
  return none;
}

bool IsSharedEmptyValue(id value) { return value == SharedEmptyData() || value == SharedNoTargets(); }

// Stores |value| in |*field| as the synthesised retain setter does, but
// without a reference on the shared empty values.
void StoreMessageField(id* field, id value) {
  if (*field == value) return;
  if (value != nil && !IsSharedEmptyValue(value)) [value retain];
  id old = *field;
  *field = value;
  if (old != nil && !IsSharedEmptyValue(old)) [old release];
}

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
@synthesize localCustomInt = _localCustomInt;
@synthesize hasRiskContent = _hasRiskContent;
@synthesize offlinePushInfo = _offlinePushInfo;
@synthesize nativePlatform = _nativePlatform;
@synthesize elements = _elements;
@synthesize atUserList = _atUserList;
@synthesize excludedFromUnreadCount = _excludedFromUnreadCount;
@synthesize excludedFromLastMessage = _excludedFromLastMessage;
@synthesize excludedFromContentModeration = _excludedFromContentModeration;
@synthesize revokerInfo = _revokerInfo;
@synthesize revokeReason = _revokeReason;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  KEVLiveHolders::Created();
  _clientTime = static_cast<uint64_t>(im::IMEngine::GetInstance()->GetServerTime());
  _nativePriority = 2;
  _isSelf = YES;
  _receiptUnreadCount = -1;
  _nativePlatform = 3;
  _elements = [[NSMutableArray alloc] init];
  _atUserList = [[NSMutableArray alloc] init];
  return self;
}

- (instancetype)initWithNativeMessage:(const im::Message*)message {
  self = [super init];
  if (self == nil) return nil;
  KEVLiveHolders::Created();
  {
    // Written into a buffer on the stack: the ID needs no text of its own.
    char id_buffer[256];
    const std::size_t capacity = message->MessageUniqueIDCapacity();
    if (capacity <= sizeof(id_buffer)) {
      _msgID = KEVNewOCString(std::string_view(id_buffer, message->WriteMessageUniqueID(id_buffer)));
    } else {
      _msgID = KEVNewOCString(message->GetMessageUniqueID());
    }
  }
  _nativeMessageType = message->message_type;
  _nativeMessageVersion = message->message_version;
  _sequence = message->sequence;
  _random = message->random;
  _clientTime = message->client_time;
  _serverTime = message->server_time;
  _sender = KEVNewSharedOCString(message->sender_user_id);
  _senderTinyID = message->sender_tiny_id;
  // The sender's friend record begins with the sender's profile.
  _nickName = KEVNewSharedOCString(message->sender_user_info.nick_name);
  _faceURL = KEVNewSharedOCString(message->sender_user_info.face_url);
  _friendRemark = KEVNewSharedOCString(message->sender_user_info.remark);
  _nameCard = KEVNewSharedOCString(message->sender_group_member_info.name_card);
  _receiver = KEVNewSharedOCString(message->receiver_user_id);
  _receiverTinyID = message->receiver_tiny_id;
  _groupID = KEVNewSharedOCString(message->group_id);
  _nativeStatus = message->message_status;
  _nativePriority = message->message_priority;
  _isForward = message->is_forward;
  _isSelf = message->is_message_sender;
  _isRead = message->is_self_read;
  _isPeerRead = message->is_peer_read;
  _receiptPeerRead = message->receipt_peer_read;
  _needReadReceipt = message->need_read_receipt;
  _hasSentReceipt = message->has_sent_receipt;
  _receiptReadCount = message->receipt_read_count;
  _receiptUnreadCount = message->receipt_unread_count;
  _supportMessageExtension = message->support_message_extension;
  _IsOnlineOnly = message->IsOnlineOnly();
  _isBroadcastMessage = message->IsBroadcastMessage();
  _nativePlatform = 3;
  _elements = [[KEV_CLASS(NSMutableArray) alloc] initWithCapacity:message->message_elements.size()];
  // As addElement:, with the key taken from the engine message once. A
  // text element (most messages are one) is made here directly, without the
  // class messages and the autorelease of the general conversion.
  const im::MessageKey key = message->GetMessageKey();
  NSUInteger index = 0;
  for (const auto& element : message->message_elements) {
    KEVElem* holder = element != nullptr && element->element_type == im::kElementTypeText
                          ? [[KEV_CLASS(KEVTextElem) alloc]
                                initWithNativeText:static_cast<const im::TextElement*>(element.get())->content]
                          : [[KEV_CLASS(KEVConvert) convertToOCElement:element.get()] retain];
    if (holder != nil) {
      KEVElemJoinMessage(holder, self, key, index);
      if (_firstOwned == nil) {
        _firstOwned = holder;
      } else {
        [self attachOwnedElement:holder];
      }
    }
    [_elements addObject:holder];
    [holder release];
    ++index;
  }
  _localCustomData =
      message->local_custom_string.empty() ? SharedEmptyData() : [KEVOCData(message->local_custom_string) retain];
  _localCustomInt = message->local_custom_number;
  _cloudCustomData =
      message->cloud_custom_data.empty() ? SharedEmptyData() : [KEVOCData(message->cloud_custom_data) retain];
  _excludedFromUnreadCount = message->excluded_from_unread_count;
  _excludedFromLastMessage = message->excluded_from_last_message;
  _excludedFromContentModeration = message->excluded_from_content_moderation;
  _hasRiskContent = message->IsIdentifiedAsRiskMessage();
  if (message->has_offline_push_info) {
    _offlinePushInfo = [[KEVConvert convertToOCOfflinePushInfo:&message->offline_push_info] retain];
  }
  // No one named: nil, as the conversion gives for an empty list.
  if (!message->group_at_info_list.empty()) {
    _atUserList = [[KEV_CLASS(KEVConvert) convertToOCGroupAtInfo:&message->group_at_info_list] retain];
  }
  // Most messages target no one: they share one empty immutable list.
  _targetGroupMemberList =
      message->target_group_member_user_id_list.empty()
          ? SharedNoTargets()
          : [[KEV_CLASS(KEVConvert) convertToOCTargetGroupMemberList:&message->target_group_member_user_id_list] retain];
  // Only a revoked message names its revoker; others skip the profile copy.
  if (!message->revoker_info.user_id.empty()) {
    _revokerInfo = [[KEVConvert convertToOCUserInfo:message->revoker_info] retain];
  }
  _revokeReason = KEVNewOCString(message->revoke_reason);
  return self;
}

- (void)dealloc {
  // Every element that still names this message as its owner forgets it
  // before the message goes (a copy: clearing edits the set).
  // The message is going, so its own lists need no edits.
  KEVElemForgetOwner(_firstOwned);
  if (OWNED != nullptr) {
    for (KEVElem* element : *OWNED) KEVElemForgetOwner(element);
  }
  delete OWNED;
  _ownedElements = nullptr;
  // Most of these are nil for a received message; a message to nil still
  // costs a method lookup on this runtime.
  for (id field : std::initializer_list<id>{_msgID, _sender, _nickName, _friendRemark, _nameCard, _faceURL, _receiver,
                                            _groupID, _localCustomData, _cloudCustomData, _offlinePushInfo, _elements,
                                            _atUserList, _targetGroupMemberList, _revokerInfo, _revokeReason}) {
    if (field != nil && !IsSharedEmptyValue(field)) [field release];
  }
  KEVLiveHolders::Freed();
  [super dealloc];
}

NSString* KEVMessageID(KEVMessage* message) { return message != nil ? message->_msgID : nil; }

NSString* KEVMessageGroupID(KEVMessage* message) { return message != nil ? message->_groupID : nil; }

NSMutableArray* KEVMessageElements(KEVMessage* message) { return message != nil ? message->_elements : nil; }

- (NSData*)localCustomData {
  return _localCustomData;
}

- (void)setLocalCustomData:(NSData*)localCustomData {
  StoreMessageField(&_localCustomData, localCustomData);
}

- (NSData*)cloudCustomData {
  return _cloudCustomData;
}

- (void)setCloudCustomData:(NSData*)cloudCustomData {
  StoreMessageField(&_cloudCustomData, cloudCustomData);
}

- (NSArray*)targetGroupMemberList {
  return _targetGroupMemberList;
}

- (void)setTargetGroupMemberList:(NSArray*)targetGroupMemberList {
  StoreMessageField(&_targetGroupMemberList, targetGroupMemberList);
}

- (void)attachOwnedElement:(KEVElem*)element {
  if (element == _firstOwned) return;
  if (_firstOwned == nil) {
    _firstOwned = element;
    return;
  }
  if (OWNED == nullptr) _ownedElements = new OwnedElements();
  if (std::find(OWNED->begin(), OWNED->end(), element) == OWNED->end()) OWNED->push_back(element);
}

- (void)detachOwnedElement:(KEVElem*)element {
  if (element == _firstOwned) {
    _firstOwned = nil;
    return;
  }
  if (OWNED == nullptr) return;
  OWNED->erase(std::remove(OWNED->begin(), OWNED->end(), element), OWNED->end());
}

- (void)addElement:(KEVElem*)element {
  if (element == nil) return;
  [element setMessage:self];
  [element setMessageKey:[self getMessageKey]];
  [element setElementIndex:[_elements count]];
  [_elements addObject:element];
}

- (KEVElem*)elementAtIndex:(NSUInteger)index {
  return KEVMessageElementAt(self, index);
}

KEVElem* KEVMessageElementAt(KEVMessage* message, NSUInteger index) {
  if (message == nil || index >= [message->_elements count]) return nil;
  KEVElem* element = [message->_elements objectAtIndex:index];
  if (KEVElemOwner(element) == nil) [element setMessage:message];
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

#undef OWNED
