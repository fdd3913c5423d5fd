// V2KEVMessage: the app's view of one message. It keeps one KEVMessage
// holder and forwards to it, so the message the app sends shows the send's
// progress (the ID and status at once, the final state on the main queue).
// A few properties compute their answer (userID, timestamp, the element
// getters) or ask the engine (isRead, isPeerRead); the local custom setters
// also update the stored message.
//
// One thread at a time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVMessage;
@class V2KEVCustomElem;
@class V2KEVFaceElem;
@class V2KEVFileElem;
@class V2KEVGroupTipsElem;
@class V2KEVImageElem;
@class V2KEVLocationElem;
@class V2KEVMergerElem;
@class V2KEVOfflinePushInfo;
@class V2KEVSoundElem;
@class V2KEVTextElem;
@class V2KEVUserFullInfo;
@class V2KEVVideoElem;

// Message status numbers.
enum V2KEVMessageStatus : NSInteger {
  V2KEV_MSG_STATUS_SENDING = 1,
  V2KEV_MSG_STATUS_SEND_SUCC = 2,
  V2KEV_MSG_STATUS_SEND_FAIL = 3,
  V2KEV_MSG_STATUS_HAS_DELETED = 4,
  V2KEV_MSG_STATUS_LOCAL_IMPORTED = 5,
  V2KEV_MSG_STATUS_LOCAL_REVOKED = 6,
};

// An @-list entry that means every member of the group; compare with
// isEqualToString:. Defined here, not exported: the C++ interface in the
// same library exports a constant of this name.
static NSString* const kNerova_MesssageAtALL = @"__kNerova_MesssageAtALL__";
// iOSSound values: no sound, the default sound.
static NSString* const kIOSOfflinePushNoSound = @"push.no_sound";
static NSString* const kIOSOfflinePushDefaultSound = @"default";

@interface V2KEVMessage : NSObject {
  KEVMessage* _message;
}

@property(nonatomic, readonly) NSString* msgID;
// Server time when known, else the client time.
@property(nonatomic, readonly) NSDate* timestamp;
@property(nonatomic, readonly) NSString* sender;
@property(nonatomic, readonly) NSString* nickName;
@property(nonatomic, readonly) NSString* friendRemark;
@property(nonatomic, readonly) NSString* nameCard;
@property(nonatomic, readonly) NSString* faceURL;
@property(nonatomic, readonly) NSString* groupID;
// The peer of a C2C message (the receiver when the login user sent it);
// nil for a group message.
@property(nonatomic, readonly) NSString* userID;
@property(nonatomic, readonly) uint64_t seq;
@property(nonatomic, readonly) uint64_t random;
@property(nonatomic, readonly) NSInteger status;
@property(nonatomic, readonly) BOOL isSelf;
@property(nonatomic, readonly) BOOL isRead;
@property(nonatomic, readonly) BOOL isPeerRead;
@property(nonatomic, assign) BOOL needReadReceipt;
@property(nonatomic, assign) BOOL supportMessageExtension;
@property(nonatomic, readonly) BOOL isBroadcastMessage;
@property(nonatomic, readonly) NSInteger priority;
@property(nonatomic, readonly) NSMutableArray* groupAtUserList;
// The kind of the first element (0 without elements).
@property(nonatomic, readonly) NSInteger elemType;
// The first element when it is of that kind, else nil.
@property(nonatomic, readonly) V2KEVTextElem* textElem;
@property(nonatomic, readonly) V2KEVCustomElem* customElem;
@property(nonatomic, readonly) V2KEVImageElem* imageElem;
@property(nonatomic, readonly) V2KEVSoundElem* soundElem;
@property(nonatomic, readonly) V2KEVVideoElem* videoElem;
@property(nonatomic, readonly) V2KEVFileElem* fileElem;
@property(nonatomic, readonly) V2KEVLocationElem* locationElem;
@property(nonatomic, readonly) V2KEVFaceElem* faceElem;
@property(nonatomic, readonly) V2KEVGroupTipsElem* groupTipsElem;
@property(nonatomic, readonly) V2KEVMergerElem* mergerElem;
// Kept on this device only; a change is written to the stored message.
@property(nonatomic, retain) NSData* localCustomData;
@property(nonatomic, assign) int localCustomInt;
// Travels with the next send.
@property(nonatomic, retain) NSData* cloudCustomData;
@property(nonatomic, assign) BOOL isExcludedFromUnreadCount;
@property(nonatomic, assign) BOOL isExcludedFromLastMessage;
@property(nonatomic, assign) BOOL isExcludedFromContentModeration;
@property(nonatomic, readonly) BOOL hasRiskContent;
@property(nonatomic, readonly) V2KEVOfflinePushInfo* offlinePushInfo;
// Only for a revoked message.
@property(nonatomic, readonly) V2KEVUserFullInfo* revokerInfo;
@property(nonatomic, readonly) NSString* revokeReason;

// Keeps |message| (nil too) without copying it.
- (instancetype)initWithMessage:(KEVMessage*)message;
- (KEVMessage*)getMessage;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_H_
