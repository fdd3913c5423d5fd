// V2KEVMessageListGetOption: which page of a conversation's history
// getHistoryMessageList:succ:fail: fetches: the conversation (userID or
// groupID, exactly one), where and in which direction (getType), how many,
// from which message, and optionally a time range, element types (local
// fetches only) or a list of group sequences. A plain value; one thread at
// a time; owned by the app.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_LIST_GET_OPTION_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_LIST_GET_OPTION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class V2KEVMessage;

// getType values.
enum V2KEVMessageGetType : NSInteger {
  V2KEV_GET_CLOUD_OLDER_MSG = 1,
  V2KEV_GET_CLOUD_NEWER_MSG = 2,
  V2KEV_GET_LOCAL_OLDER_MSG = 3,
  V2KEV_GET_LOCAL_NEWER_MSG = 4,
};

@interface V2KEVMessageListGetOption : NSObject {
  NSInteger _getType;
  NSString* _userID;
  NSString* _groupID;
  NSUInteger _count;
  NSArray* _messageTypeList;
  V2KEVMessage* _lastMsg;
  uint64_t _lastMsgSeq;
  uint64_t _getTimeBegin;
  uint64_t _getTimePeriod;
  NSArray* _messageSeqList;
}

// Default V2KEV_GET_CLOUD_OLDER_MSG.
@property(nonatomic, assign) NSInteger getType;
@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* groupID;
// Only the low 32 bits are passed on.
@property(nonatomic, assign) NSUInteger count;
// Element type numbers (NSNumber); kept by the local fetches only.
@property(nonatomic, retain) NSArray* messageTypeList;
@property(nonatomic, retain) V2KEVMessage* lastMsg;
// Group only, when lastMsg is nil: the page includes this sequence.
@property(nonatomic, assign) uint64_t lastMsgSeq;
// Seconds of server time; 0 stands for now when a period is given.
@property(nonatomic, assign) uint64_t getTimeBegin;
@property(nonatomic, assign) uint64_t getTimePeriod;
// Group only: exactly these sequences (NSNumber).
@property(nonatomic, retain) NSArray* messageSeqList;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MESSAGE_LIST_GET_OPTION_H_
