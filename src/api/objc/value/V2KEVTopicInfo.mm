#include "api/objc/value/V2KEVTopicInfo.h"

#include "api/objc/holder/KEVConversation.h"
#include "api/objc/holder/KEVGroupInfo.h"
#include "api/objc/holder/KEVTopicInfo.h"
#include "api/objc/value/V2KEVGroupAtInfo.h"
#include "api/objc/value/V2KEVMessage.h"

@implementation V2KEVTopicInfo

- (instancetype)init {
  KEVTopicInfo* holder = [[KEVTopicInfo alloc] init];
  KEVGroupInfo* group = [[KEVGroupInfo alloc] init];
  [holder setGroupInfo:group];
  [group release];
  self = [self initWithTopicInfo:holder];
  [holder release];
  return self;
}

- (instancetype)initWithTopicInfo:(KEVTopicInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _topicInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_topicInfo release];
  [super dealloc];
}

- (KEVTopicInfo*)getTopicInfo { return _topicInfo; }
- (uint32_t)getModifyFlag { return _modifyFlag; }
- (BOOL)getModifyDraft { return _modifyDraft; }

- (KEVGroupInfo*)group { return [_topicInfo groupInfo]; }

- (NSString*)topicID { return [[self group] groupID]; }
- (void)setTopicID:(NSString*)value { [[self group] setGroupID:value]; }

- (NSString*)topicName { return [[self group] groupName]; }
- (void)setTopicName:(NSString*)value {
  [[self group] setGroupName:value];
  _modifyFlag |= 0x1;
}

- (NSString*)topicFaceURL { return [[self group] faceURL]; }
- (void)setTopicFaceURL:(NSString*)value {
  [[self group] setFaceURL:value];
  _modifyFlag |= 0x8;
}

- (NSString*)introduction { return [[self group] introduction]; }
- (void)setIntroduction:(NSString*)value {
  [[self group] setIntroduction:value];
  _modifyFlag |= 0x4;
}

- (NSString*)notification { return [[self group] notification]; }
- (void)setNotification:(NSString*)value {
  [[self group] setNotification:value];
  _modifyFlag |= 0x2;
}

- (BOOL)isAllMuted { return [[self group] allMuted]; }
- (void)setIsAllMuted:(BOOL)value {
  [[self group] setAllMuted:value];
  _modifyFlag |= 0x100;
}

- (uint32_t)selfMuteTime { return [[self group] selfMuteTime]; }

- (NSString*)customString { return [[self group] topicCustomString]; }
- (void)setCustomString:(NSString*)value {
  [[self group] setTopicCustomString:value];
  _modifyFlag |= 0x800;
}

- (NSInteger)recvOpt {
  int option = [[self group] recvOpt];
  return option == 2 ? 1 : option == 3 ? 2 : 0;
}

- (NSString*)draftText { return [_topicInfo draftText]; }
- (void)setDraftText:(NSString*)value {
  _modifyDraft = YES;
  [_topicInfo setDraftText:value];
}

- (uint64_t)unreadCount { return [[_topicInfo conversation] unreadCount]; }

- (V2KEVMessage*)lastMessage {
  return [[[V2KEVMessage alloc] initWithMessage:[[_topicInfo conversation] lastMessage]] autorelease];
}

- (NSArray*)groupAtInfolist {
  NSArray* mentions = [[_topicInfo conversation] groupAtInfolist];
  if ([mentions count] == 0) return nil;
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:[mentions count]];
  for (KEVGroupAtInfo* mention in mentions) {
    [views addObject:[[[V2KEVGroupAtInfo alloc] initWithGroupAtInfo:mention] autorelease]];
  }
  return views;
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVTopicInfo:<topicID:%@, topicName:%@, topicFaceURL:%@, introduction:%@, "
                                    @"notification:%@, isAllMuted:%d, selfMuteTime:%u, customString:%@, "
                                    @"recvOpt:%ld, draftText:%@, unreadCount:%llu>",
                                    [self topicID], [self topicName], [self topicFaceURL], [self introduction],
                                    [self notification], (int)[self isAllMuted], [self selfMuteTime],
                                    [self customString], (long)[self recvOpt], [self draftText],
                                    (unsigned long long)[self unreadCount]];
}

@end
