#include "api/objc/value/V2KEVGroupInfo.h"

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/convert/KEVConvert+Group.h"
#include "api/objc/holder/KEVGroupInfo.h"

// The receive option of the holder (engine: 1 receive, 2 do not receive, 3
// without offline push) in the app's numbering.
namespace {
NSInteger ReceiveOption(int option) { return option == 2 ? 1 : option == 3 ? 2 : 0; }
}  // namespace

@implementation V2KEVGroupInfo

- (instancetype)init {
  KEVGroupInfo* holder = [[KEVGroupInfo alloc] init];
  self = [self initWithGroupInfo:holder];
  [holder release];
  return self;
}

- (instancetype)initWithGroupInfo:(KEVGroupInfo*)holder {
  self = [super init];
  if (self == nil) return nil;
  _groupInfo = [holder retain];
  return self;
}

- (void)dealloc {
  [_groupInfo release];
  [super dealloc];
}

- (KEVGroupInfo*)getGroupInfo { return _groupInfo; }
- (uint32_t)getModifyFlag { return _modifyFlag; }

- (NSString*)groupID { return [_groupInfo groupID]; }
- (void)setGroupID:(NSString*)value { [_groupInfo setGroupID:value]; }

- (NSString*)groupType {
  NSString* type = [_groupInfo groupType];
  if ([type isEqualToString:@"Private"]) return @"Work";
  if ([type isEqualToString:@"ChatRoom"]) return @"Meeting";
  return type;
}
- (void)setGroupType:(NSString*)value { [_groupInfo setGroupType:value]; }

- (BOOL)isSupportTopic { return [_groupInfo isSupportTopic]; }
- (void)setIsSupportTopic:(BOOL)value { [_groupInfo setIsSupportTopic:value]; }

- (NSString*)groupName { return [_groupInfo groupName]; }
- (void)setGroupName:(NSString*)value {
  [_groupInfo setGroupName:value];
  _modifyFlag |= 0x1;
}

- (NSString*)notification { return [_groupInfo notification]; }
- (void)setNotification:(NSString*)value {
  [_groupInfo setNotification:value];
  _modifyFlag |= 0x2;
}

- (NSString*)introduction { return [_groupInfo introduction]; }
- (void)setIntroduction:(NSString*)value {
  [_groupInfo setIntroduction:value];
  _modifyFlag |= 0x4;
}

- (NSString*)faceURL { return [_groupInfo faceURL]; }
- (void)setFaceURL:(NSString*)value {
  [_groupInfo setFaceURL:value];
  _modifyFlag |= 0x8;
}

- (BOOL)allMuted { return [_groupInfo allMuted]; }
- (void)setAllMuted:(BOOL)value {
  [_groupInfo setAllMuted:value];
  _modifyFlag |= 0x100;
}

- (NSDictionary*)customInfo { return [_groupInfo customInfo]; }
- (void)setCustomInfo:(NSDictionary*)value {
  // Any other class would raise here or when the group is sent; it is kept
  // out, and the send is refused instead.
  const BOOL refused = value != nil && !KEVIsKind(value, [NSDictionary class]);
  [_groupInfo setCustomInfoRefused:refused];
  if (!refused) {
    NSMutableDictionary* copy = [value mutableCopy];
    [_groupInfo setCustomInfo:copy];
    [copy release];
  }
  _modifyFlag |= 0x200;
}

- (NSString*)owner { return [_groupInfo owner]; }
- (void)setOwner:(NSString*)value { [_groupInfo setOwner:value]; }
- (uint32_t)createTime { return [_groupInfo createTime]; }

- (NSInteger)groupAddOpt { return [KEVConvert convertToOCGroupAddOption:[_groupInfo groupAddOpt]]; }
- (void)setGroupAddOpt:(NSInteger)value {
  [_groupInfo setGroupAddOpt:[KEVConvert convertToNativeGroupAddOption:value]];
  _modifyFlag |= 0x10;
}

- (NSInteger)groupApproveOpt { return [KEVConvert convertToOCGroupAddOption:[_groupInfo groupApproveOpt]]; }
- (void)setGroupApproveOpt:(NSInteger)value {
  [_groupInfo setGroupApproveOpt:[KEVConvert convertToNativeGroupAddOption:value]];
  _modifyFlag |= 0x1000;
}

- (uint32_t)lastInfoTime { return [_groupInfo lastInfoTime]; }
- (uint32_t)lastMessageTime { return [_groupInfo lastMessageTime]; }
- (uint32_t)memberCount { return [_groupInfo memberCount]; }
- (uint32_t)onlineCount { return [_groupInfo onlineCount]; }
- (uint32_t)memberMaxCount { return [_groupInfo memberMaxCount]; }
- (uint32_t)role { return [_groupInfo role]; }
- (NSInteger)recvOpt { return ReceiveOption([_groupInfo recvOpt]); }
- (uint32_t)joinTime { return [_groupInfo joinTime]; }

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVGroupInfo:<groupID:%@, groupType:%@, isSupportTopic:%d, groupName:%@, "
                                    @"notification:%@, introduction:%@, faceURL:%@, allMuted:%d, customInfo:%@, "
                                    @"owner:%@, createTime:%u, groupAddOpt:%ld, groupApproveOpt:%ld, "
                                    @"lastInfoTime:%u, lastMessageTime:%u, memberCount:%u, onlineCount:%u, "
                                    @"memberMaxCount:%u, role:%u, recvOpt:%ld, joinTime:%u>",
                                    [self groupID], [self groupType], (int)[self isSupportTopic], [self groupName],
                                    [self notification], [self introduction], [self faceURL], (int)[self allMuted],
                                    [self customInfo], [self owner], [self createTime], (long)[self groupAddOpt],
                                    (long)[self groupApproveOpt], [self lastInfoTime], [self lastMessageTime],
                                    [self memberCount], [self onlineCount], [self memberMaxCount], [self role],
                                    (long)[self recvOpt], [self joinTime]];
}

@end
