// KEVMessage: the holder of one message on the Objective-C side. One property
// per message field that the interface shows or sends; the public
// V2KEVMessage keeps one and forwards to it, so every wrapper of the same
// holder sees the same state. KEVConvert builds it from an engine message and
// back (KEVConvert+Message).
//
// The holder owns its element holders (|elements|, in order) and is their
// weak owner: addElement: makes it the owner of the element, and its dealloc
// clears the owner of every element that still names it, so an element that
// outlives its message reads a nil owner.
//
// Threads: one at a time (built on the engine's thread or the app's, handed
// on through the main queue). Owned by its wrappers, by conversation holders
// and by the blocks that deliver it.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_H_
#define NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "core/model/message/message.h"
#include "core/model/message/message_key.h"

@class KEVElem;
@class KEVOfflinePushInfo;
@class KEVUserFullInfo;
@class V2KEVMessage;

@interface KEVMessage : NSObject {
  NSString* _msgID;
  int _nativeMessageType;
  uint64_t _nativeMessageVersion;
  uint64_t _sequence;
  uint64_t _random;
  uint64_t _clientTime;
  uint64_t _serverTime;
  NSString* _sender;
  uint64_t _senderTinyID;
  NSString* _nickName;
  NSString* _friendRemark;
  NSString* _nameCard;
  NSString* _faceURL;
  NSString* _receiver;
  uint64_t _receiverTinyID;
  NSString* _groupID;
  int _nativeStatus;
  int _nativePriority;
  BOOL _isForward;
  BOOL _isSelf;
  BOOL _isRead;
  BOOL _isPeerRead;
  BOOL _receiptPeerRead;
  BOOL _needReadReceipt;
  BOOL _hasSentReceipt;
  int _receiptReadCount;
  int _receiptUnreadCount;
  BOOL _supportMessageExtension;
  BOOL _IsOnlineOnly;
  BOOL _isBroadcastMessage;
  NSData* _localCustomData;
  int _localCustomInt;
  NSData* _cloudCustomData;
  BOOL _hasRiskContent;
  KEVOfflinePushInfo* _offlinePushInfo;
  int _nativePlatform;
  NSMutableArray* _elements;
  NSMutableArray* _atUserList;
  NSArray* _targetGroupMemberList;
  BOOL _excludedFromUnreadCount;
  BOOL _excludedFromLastMessage;
  BOOL _excludedFromContentModeration;
  KEVUserFullInfo* _revokerInfo;
  NSString* _revokeReason;
  // The elements naming this owner: the first one inline (most messages
  // have one element), the others in a std::vector<KEVElem*> made on demand.
  KEVElem* _firstOwned;
  void* _ownedElements;
}

@property(nonatomic, retain) NSString* msgID;
@property(nonatomic, assign) int nativeMessageType;  // 1 C2C, 2 group
@property(nonatomic, assign) uint64_t nativeMessageVersion;
@property(nonatomic, assign) uint64_t sequence;
@property(nonatomic, assign) uint64_t random;
@property(nonatomic, assign) uint64_t clientTime;  // seconds
@property(nonatomic, assign) uint64_t serverTime;  // seconds
@property(nonatomic, retain) NSString* sender;
@property(nonatomic, assign) uint64_t senderTinyID;
@property(nonatomic, retain) NSString* nickName;
@property(nonatomic, retain) NSString* friendRemark;
@property(nonatomic, retain) NSString* nameCard;
@property(nonatomic, retain) NSString* faceURL;
@property(nonatomic, retain) NSString* receiver;
@property(nonatomic, assign) uint64_t receiverTinyID;
@property(nonatomic, retain) NSString* groupID;
// 1 sending, 2 sent, 3 send failed, 4 deleted, 5 locally imported, 6 revoked.
@property(nonatomic, assign) int nativeStatus;
@property(nonatomic, assign) int nativePriority;  // 1 high, 2 normal, 3 low, 4 lowest
@property(nonatomic, assign) BOOL isForward;
@property(nonatomic, assign) BOOL isSelf;
@property(nonatomic, assign) BOOL isRead;
@property(nonatomic, assign) BOOL isPeerRead;
@property(nonatomic, assign) BOOL receiptPeerRead;
@property(nonatomic, assign) BOOL needReadReceipt;
@property(nonatomic, assign) BOOL hasSentReceipt;
@property(nonatomic, assign) int receiptReadCount;
@property(nonatomic, assign) int receiptUnreadCount;
@property(nonatomic, assign) BOOL supportMessageExtension;
@property(nonatomic, assign) BOOL IsOnlineOnly;
@property(nonatomic, assign) BOOL isBroadcastMessage;
@property(nonatomic, retain) NSData* localCustomData;
@property(nonatomic, assign) int localCustomInt;
@property(nonatomic, retain) NSData* cloudCustomData;
@property(nonatomic, assign) BOOL hasRiskContent;
@property(nonatomic, retain) KEVOfflinePushInfo* offlinePushInfo;
@property(nonatomic, assign) int nativePlatform;  // 3 iPhone, 13 iPad; never converted
@property(nonatomic, retain) NSMutableArray* elements;
@property(nonatomic, retain) NSMutableArray* atUserList;
@property(nonatomic, retain) NSArray* targetGroupMemberList;
@property(nonatomic, assign) BOOL excludedFromUnreadCount;
@property(nonatomic, assign) BOOL excludedFromLastMessage;
@property(nonatomic, assign) BOOL excludedFromContentModeration;
@property(nonatomic, retain) KEVUserFullInfo* revokerInfo;
@property(nonatomic, retain) NSString* revokeReason;

// A holder filled from |message| (KEVConvert's convertToOCMessage:, which
// gives nil for a null message). The fields are written directly: this runs
// for every message that reaches the app.
- (instancetype)initWithNativeMessage:(const im::Message*)message;

// Makes this message the element's owner, gives it the next index and a
// snapshot of the message's key, and appends it. nil is ignored.
- (void)addElement:(KEVElem*)element;
// The element at |index|, or nil past the end. An element whose owner is
// gone gets this message as its owner again.
- (KEVElem*)elementAtIndex:(NSUInteger)index;
- (im::MessageKey)getMessageKey;
- (void)setMessageKey:(const im::MessageKey&)key;
// Takes over |other|'s fields after a send or an insert: everything but
// isForward, supportMessageExtension, cloudCustomData,
// excludedFromContentModeration and targetGroupMemberList. Objects are
// shared, not copied. nil is ignored.
- (void)assign:(KEVMessage*)other;

// For KEVElem only: the element names / no longer names this owner.
- (void)attachOwnedElement:(KEVElem*)element;
- (void)detachOwnedElement:(KEVElem*)element;

@end

// The holder's ID, group ID and element array, read without a message send
// (for the conversions that run per received message); nil for a nil holder.
NSString* KEVMessageID(KEVMessage* message);
NSString* KEVMessageGroupID(KEVMessage* message);
NSMutableArray* KEVMessageElements(KEVMessage* message);
// As -elementAtIndex:, without the message send.
KEVElem* KEVMessageElementAt(KEVMessage* message, NSUInteger index);

// A new public message (owned by the caller) that keeps |holder|, taking
// over the caller's reference to it instead of adding one; nil (and the
// reference released) if it cannot be made. For the delivery of a received
// message, whose holder is made for its public message alone.
V2KEVMessage* KEVNewMessageViewTaking(KEVMessage* holder);

#endif  // NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_H_
