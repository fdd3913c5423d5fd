// V2KEVTopicInfo: a community topic as the app sees it. Forwards to the
// group information of its KEVTopicInfo holder and records which
// changeable fields the app set (the bits of V2KEVGroupInfo, plus 0x800 for
// the custom string), so that setTopicInfo: sends only those; setting the
// draft text (nil too) marks the draft to be written with the next
// setTopicInfo:. One thread at a time.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_INFO_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_INFO_H_

#import <Foundation/Foundation.h>

#include <cstdint>

@class KEVTopicInfo;
@class V2KEVMessage;

@interface V2KEVTopicInfo : NSObject {
  uint32_t _modifyFlag;
  KEVTopicInfo* _topicInfo;
  BOOL _modifyDraft;
}

@property(nonatomic, retain) NSString* topicID;
@property(nonatomic, retain) NSString* topicName;
@property(nonatomic, retain) NSString* topicFaceURL;
@property(nonatomic, retain) NSString* introduction;
@property(nonatomic, retain) NSString* notification;
@property(nonatomic, assign) BOOL isAllMuted;
@property(nonatomic, readonly) uint32_t selfMuteTime;
@property(nonatomic, retain) NSString* customString;
@property(nonatomic, readonly) NSInteger recvOpt;
@property(nonatomic, retain) NSString* draftText;
@property(nonatomic, readonly) uint64_t unreadCount;
// A new object at each call, also when the topic has no last message.
@property(nonatomic, readonly) V2KEVMessage* lastMessage;
// nil when the topic has no mention.
@property(nonatomic, readonly) NSArray* groupAtInfolist;

// Keeps |holder| without copying it; modify flag 0, draft not marked.
- (instancetype)initWithTopicInfo:(KEVTopicInfo*)holder;
- (KEVTopicInfo*)getTopicInfo;
- (uint32_t)getModifyFlag;
- (BOOL)getModifyDraft;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_TOPIC_INFO_H_
