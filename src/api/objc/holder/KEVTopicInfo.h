// KEVTopicInfo: the holder of one community topic on the Objective-C side,
// kept by V2KEVTopicInfo: the topic as a group (its KEVGroupInfo), its
// conversation (nil when the engine gave none) and its draft text. One
// thread at a time.
#ifndef NEROVA_API_OBJC_HOLDER_KEV_TOPIC_INFO_H_
#define NEROVA_API_OBJC_HOLDER_KEV_TOPIC_INFO_H_

#import <Foundation/Foundation.h>

@class KEVConversation;
@class KEVGroupInfo;

@interface KEVTopicInfo : NSObject {
  KEVGroupInfo* _groupInfo;
  KEVConversation* _conversation;
  NSString* _draftText;
}

@property(nonatomic, retain) KEVGroupInfo* groupInfo;
@property(nonatomic, retain) KEVConversation* conversation;
@property(nonatomic, retain) NSString* draftText;

@end

#endif  // NEROVA_API_OBJC_HOLDER_KEV_TOPIC_INFO_H_
