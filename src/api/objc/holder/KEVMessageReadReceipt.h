// KEVMessageReadReceipt: the holder of one read receipt: of a C2C message
// (the peer, the time, whether the peer read it) or of a group message (the
// group, how many members read it and how many did not). Kept by
// V2KEVMessageReceipt. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_READ_RECEIPT_H_
#define NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_READ_RECEIPT_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@interface KEVMessageReadReceipt : NSObject {
  NSString* _userID;
  int64_t _timestamp;
  BOOL _isPeerRead;
  NSString* _groupID;
  NSString* _msgID;
  int _readCount;
  int _unreadCount;
}

@property(nonatomic, retain) NSString* userID;
@property(nonatomic, assign) int64_t timestamp;
@property(nonatomic, assign) BOOL isPeerRead;
@property(nonatomic, retain) NSString* groupID;
@property(nonatomic, retain) NSString* msgID;
@property(nonatomic, assign) int readCount;
@property(nonatomic, assign) int unreadCount;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_MESSAGE_READ_RECEIPT_H_
