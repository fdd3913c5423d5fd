#include "api/objc/value/V2KEVConversation.h"

#include "api/objc/KEVConvert.h"
#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVConversation.h"
#include "api/objc/value/V2KEVGroupAtInfo.h"
#include "api/objc/value/V2KEVMessage.h"

@implementation V2KEVConversation

- (instancetype)init {
  KEVConversation* holder = [[KEVConversation alloc] init];
  self = [self initWithConversation:holder];
  [holder release];
  return self;
}

- (instancetype)initWithConversation:(KEVConversation*)conversation {
  self = [super init];
  if (self == nil) return nil;
  _conversation = [conversation retain];
  return self;
}

- (void)dealloc {
  [_conversation release];
  [super dealloc];
}

- (KEVConversation*)getConversation {
  return _conversation;
}

- (NSInteger)type {
  return [KEVConvert convertToOCConversationType:[_conversation type]];
}

- (NSString*)conversationID {
  return [_conversation conversationID];
}

- (NSString*)userID {
  return [_conversation userID];
}

- (NSString*)groupID {
  return [_conversation groupID];
}

- (NSString*)groupType {
  NSString* type = [_conversation groupType];
  if ([type isEqualToString:@"Private"]) return @"Work";
  if ([type isEqualToString:@"ChatRoom"]) return @"Meeting";
  return type;
}

- (NSString*)showName {
  return [_conversation showName];
}

- (NSString*)faceUrl {
  return [_conversation faceUrl];
}

- (int)unreadCount {
  return static_cast<int>(static_cast<uint32_t>([_conversation unreadCount]));
}

- (NSInteger)recvOpt {
  int option = [self type] == 1 ? [_conversation userRecvOpt] : [_conversation groupRecvOpt];
  return [KEVConvert convertToOCMessageReceiveOption:option];
}

- (V2KEVMessage*)lastMessage {
  if ([_conversation lastMessage] == nil) return nil;
  return [[[V2KEVMessage alloc] initWithMessage:[_conversation lastMessage]] autorelease];
}

- (NSArray*)groupAtInfolist {
  NSArray* mentions = [_conversation groupAtInfolist];
  if ([mentions count] == 0) return nil;
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:[mentions count]];
  for (id mention in mentions) {
    [views addObject:[[[V2KEVGroupAtInfo alloc] initWithGroupAtInfo:mention] autorelease]];
  }
  return views;
}

- (NSString*)draftText {
  return [_conversation draftText];
}

- (NSDate*)draftTimestamp {
  return [_conversation draftTimestamp];
}

- (BOOL)isPinned {
  return [_conversation isPinned];
}

- (uint64_t)orderKey {
  return [_conversation orderKey];
}

- (NSArray*)markList {
  return [_conversation markList];
}

- (NSData*)customData {
  return [_conversation customData];
}

- (NSArray*)conversationGroupList {
  return [_conversation conversationGroupNameList];
}

- (uint64_t)c2cReadTimestamp {
  return [_conversation c2cReadTimestamp];
}

- (uint64_t)groupReadSequence {
  return [_conversation groupReadSequence];
}

- (NSString*)description {
  return KEVDescribe(self, {"type", "conversationID", "userID", "groupID", "groupType", "showName", "faceUrl",
                            "unreadCount", "recvOpt", "lastMessage", "groupAtInfolist", "draftText",
                            "draftTimestamp", "isPinned", "orderKey", "markList", "customData",
                            "conversationGroupList", "c2cReadTimestamp", "groupReadSequence"});
}

@end
