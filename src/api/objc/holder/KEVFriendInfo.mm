#include "api/objc/holder/KEVFriendInfo.h"

#include "api/objc/KEVConvert.h"

namespace {
constexpr char kFriendCustomPrefix[] = "Tag_SNS_Custom_";
}  // namespace

@implementation KEVFriendInfo

@synthesize userID = _userID;
@synthesize friendRemark = _friendRemark;
@synthesize friendAddTime = _friendAddTime;
@synthesize friendGroups = _friendGroups;
@synthesize friendCustomInfo = _friendCustomInfo;
@synthesize userFullInfo = _userFullInfo;

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _friendGroups = [[NSMutableArray alloc] init];
  _friendCustomInfo = [[NSMutableDictionary alloc] init];
  _modifyItems = new KEVModifyItems();
  return self;
}

- (void)dealloc {
  [_userID release];
  [_friendRemark release];
  [_friendGroups release];
  [_friendCustomInfo release];
  [_userFullInfo release];
  delete _modifyItems;
  [super dealloc];
}

- (void)setFriendRemark:(NSString*)friendRemark {
  if (friendRemark != nil && [friendRemark isEqualToString:_friendRemark]) return;
  [_friendRemark autorelease];
  _friendRemark = [friendRemark retain];
  KEVRecordText(_modifyItems, "Tag_SNS_IM_Remark", [KEVConvert convertToNativeString:friendRemark]);
}

- (void)setFriendGroups:(NSMutableArray*)friendGroups {
  NSArray* source = [friendGroups isKindOfClass:[NSArray class]] ? [[friendGroups copy] autorelease] : nil;
  [_friendGroups removeAllObjects];
  if (source != nil) [_friendGroups addObjectsFromArray:source];
}

- (void)setFriendCustomInfo:(NSMutableDictionary*)friendCustomInfo {
  KEVRecordCustom(_modifyItems, kFriendCustomPrefix, friendCustomInfo, _friendCustomInfo);
}

- (std::vector<im::UserInfoItem>)getModifyItemList {
  return KEVModifyItemList(*_modifyItems);
}

- (instancetype)initWithNativeInfo:(const im::FriendInfo*)info {
  self = [self init];
  if (self == nil || info == nullptr) return self;
  _userID = KEVNewOCString(info->user_id);
  _friendRemark = KEVNewOCString(info->remark);
  _friendAddTime = info->add_time;
  for (const std::string& group : info->friend_groups) {
    if (!group.empty()) [_friendGroups addObject:[KEVConvert convertToOCString:group]];
  }
  KEVFillCustom(_friendCustomInfo, info->friend_custom_info_string, kFriendCustomPrefix);
  _userFullInfo = [[KEVUserFullInfo alloc] initWithNativeInfo:info];
  return self;
}

@end
