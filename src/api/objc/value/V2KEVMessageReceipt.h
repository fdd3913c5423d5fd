// V2KEVMessageReceipt: a read receipt as the app sees it (read-only): of a
// C2C message (peer, time, read) or of a group message (group, read and
// unread counts). Forwards to its KEVMessageReadReceipt holder; one thread
// at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_RECEIPT_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_RECEIPT_H_

#import <Foundation/Foundation.h>

@class KEVMessageReadReceipt;

@interface V2KEVMessageReceipt : NSObject {
  KEVMessageReadReceipt* _receipt;
}

@property(nonatomic, readonly) NSString* msgID;
@property(nonatomic, readonly) NSString* userID;
@property(nonatomic, readonly) BOOL isPeerRead;
@property(nonatomic, readonly) NSInteger timestamp;
@property(nonatomic, readonly) NSString* groupID;
@property(nonatomic, readonly) int readCount;
@property(nonatomic, readonly) int unreadCount;

// Keeps |holder| (nil too) without copying it.
- (instancetype)initWithMessageReceipt:(KEVMessageReadReceipt*)holder;
- (KEVMessageReadReceipt*)getMessageReceipt;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_RECEIPT_H_
