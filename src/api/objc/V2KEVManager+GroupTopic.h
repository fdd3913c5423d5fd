// V2KEVManager (GroupTopic): the topics of a community (a group of type
// "Community" that supports topics): create, delete, change (and the
// topic's draft), read.
//
// A refused argument answers 6017 through fail at once on the calling
// thread; every engine answer reaches succ or fail on the main queue. Any
// thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_TOPIC_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_TOPIC_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"

@class V2KEVTopicInfo;

// The new topic's ID.
typedef void (^V2KEVCreateTopicSucc)(NSString* topicID);
// An NSArray of V2KEVTopicOperationResult, one per topic.
typedef void (^V2KEVTopicOperationResultSucc)(NSArray* resultList);
// An NSArray of V2KEVTopicInfoResult, one per topic.
typedef void (^V2KEVTopicInfoResultListSucc)(NSArray* resultList);

@interface V2KEVManager (GroupTopic)

// Sets the community ID in |topicInfo|'s holder.
- (void)createTopicInCommunity:(NSString*)groupID
                     topicInfo:(V2KEVTopicInfo*)topicInfo
                          succ:(V2KEVCreateTopicSucc)succ
                          fail:(V2KEVFail)fail;
- (void)deleteTopicFromCommunity:(NSString*)groupID
                     topicIDList:(NSArray*)topicIDList
                            succ:(V2KEVTopicOperationResultSucc)succ
                            fail:(V2KEVFail)fail;
// Sends the fields whose setters were called; when the draft text was set
// (nil too) the topic's draft is written (or cleared) as well, and only
// logged when that fails.
- (void)setTopicInfo:(V2KEVTopicInfo*)topicInfo succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;
// nil or empty |topicIDList|: every topic of the community.
- (void)getTopicInfoList:(NSString*)groupID
             topicIDList:(NSArray*)topicIDList
                    succ:(V2KEVTopicInfoResultListSucc)succ
                    fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_GROUP_TOPIC_H_
