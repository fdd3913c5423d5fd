// KEVConversation: the holder of one conversation on the Objective-C side,
// kept by V2KEVConversation, which turns its raw engine numbers into app
// values. Built by KEVConvert+Conversation on the engine's thread and never
// changed afterwards: a snapshot. One thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_CONVERSATION_H_
#define NEROVA_API_OBJC_HOLDER_KEV_CONVERSATION_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVMessage;

@interface KEVConversation : NSObject {
  int _type;
  NSString* _conversationID;
  NSString* _userID;
  NSString* _groupID;
  NSString* _groupType;
  NSString* _showName;
  NSString* _faceUrl;
  uint64_t _unreadCount;
  int _groupRecvOpt;
  int _userRecvOpt;
  NSArray* _groupAtInfolist;
  KEVMessage* _lastMessage;
  NSString* _draftText;
  NSDate* _draftTimestamp;
  BOOL _isPinned;
  uint64_t _orderKey;
  NSData* _customData;
  NSArray* _markList;
  NSArray* _conversationGroupIDList;
  NSArray* _conversationGroupNameList;
  uint64_t _c2cReadTimestamp;
  uint64_t _groupReadSequence;
}

@property(nonatomic, assign) int type;  // raw engine type: 1 C2C, 2 group
@property(nonatomic, retain) NSString* conversationID;
@property(nonatomic, retain) NSString* userID;
@property(nonatomic, retain) NSString* groupID;
@property(nonatomic, retain) NSString* groupType;
@property(nonatomic, retain) NSString* showName;
@property(nonatomic, retain) NSString* faceUrl;
@property(nonatomic, assign) uint64_t unreadCount;
@property(nonatomic, assign) int groupRecvOpt;
@property(nonatomic, assign) int userRecvOpt;
@property(nonatomic, retain) NSArray* groupAtInfolist;  // of KEVGroupAtInfo
@property(nonatomic, retain) KEVMessage* lastMessage;
@property(nonatomic, retain) NSString* draftText;
@property(nonatomic, retain) NSDate* draftTimestamp;
@property(nonatomic, assign) BOOL isPinned;
@property(nonatomic, assign) uint64_t orderKey;
@property(nonatomic, retain) NSData* customData;
@property(nonatomic, retain) NSArray* markList;  // of NSNumber
@property(nonatomic, retain) NSArray* conversationGroupIDList;  // of NSNumber
@property(nonatomic, retain) NSArray* conversationGroupNameList;  // of NSString
@property(nonatomic, assign) uint64_t c2cReadTimestamp;
@property(nonatomic, assign) uint64_t groupReadSequence;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_CONVERSATION_H_
