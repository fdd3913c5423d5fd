#include "api/objc/value/V2KEVGroupApplication.h"

#include "api/objc/convert/KEVConvert+Group.h"
#include "api/objc/holder/KEVGroupApplication.h"

@implementation V2KEVGroupApplication

- (instancetype)init {
  KEVGroupApplication* holder = [[KEVGroupApplication alloc] init];
  self = [self initWithGroupApplication:holder];
  [holder release];
  return self;
}

- (instancetype)initWithGroupApplication:(KEVGroupApplication*)holder {
  self = [super init];
  if (self == nil) return nil;
  _groupApplication = [holder retain];
  return self;
}

- (void)dealloc {
  [_groupApplication release];
  [super dealloc];
}

- (KEVGroupApplication*)getGroupApplication { return _groupApplication; }

- (NSString*)groupID { return [_groupApplication groupID]; }
- (void)setGroupID:(NSString*)value { [_groupApplication setGroupID:value]; }
- (NSString*)fromUser { return [_groupApplication fromUser]; }
- (void)setFromUser:(NSString*)value { [_groupApplication setFromUser:value]; }
- (NSString*)fromUserNickName { return [_groupApplication fromUserNickName]; }
- (void)setFromUserNickName:(NSString*)value { [_groupApplication setFromUserNickName:value]; }
- (NSString*)fromUserFaceUrl { return [_groupApplication fromUserFaceUrl]; }
- (void)setFromUserFaceUrl:(NSString*)value { [_groupApplication setFromUserFaceUrl:value]; }
- (NSString*)toUser { return [_groupApplication toUser]; }
- (void)setToUser:(NSString*)value { [_groupApplication setToUser:value]; }
- (uint64_t)addTime { return [_groupApplication addTime]; }
- (void)setAddTime:(uint64_t)value { [_groupApplication setAddTime:value]; }
- (NSString*)requestMsg { return [_groupApplication requestMsg]; }
- (void)setRequestMsg:(NSString*)value { [_groupApplication setRequestMsg:value]; }
- (NSString*)handledMsg { return [_groupApplication handledMsg]; }
- (void)setHandledMsg:(NSString*)value { [_groupApplication setHandledMsg:value]; }

- (NSInteger)applicationType {
  return [KEVConvert convertToOCGroupApplicationType:[_groupApplication applicationType]];
}
- (void)setApplicationType:(NSInteger)value {
  [_groupApplication setApplicationType:[KEVConvert convertToNativeGroupApplicationType:value]];
}

- (NSInteger)handleStatus { return [KEVConvert convertToOCGroupResponseStatus:[_groupApplication handleStatus]]; }
- (void)setHandleStatus:(NSInteger)value {
  [_groupApplication setHandleStatus:[KEVConvert convertToNativeGroupResponseStatus:value]];
}

- (NSInteger)handleResult { return [KEVConvert convertToOCGroupResponseType:[_groupApplication handleResult]]; }
- (void)setHandleResult:(NSInteger)value {
  [_groupApplication setHandleResult:[KEVConvert convertToNativeGroupResponseType:value]];
}

- (NSString*)description {
  return [NSString stringWithFormat:@"V2KEVGroupApplication:<groupID:%@, fromUser:%@, fromUserNickName:%@, "
                                    @"fromUserFaceUrl:%@, toUser:%@, addTime:%llu, requestMsg:%@, handledMsg:%@, "
                                    @"applicationType:%ld, handleStatus:%ld, handleResult:%ld>",
                                    [self groupID], [self fromUser], [self fromUserNickName], [self fromUserFaceUrl],
                                    [self toUser], (unsigned long long)[self addTime], [self requestMsg],
                                    [self handledMsg], (long)[self applicationType], (long)[self handleStatus],
                                    (long)[self handleResult]];
}

@end
