#include "api/objc/operation/KEVFriendshipViews.h"

#include "api/objc/KEVConvert.h"
#include "api/objc/convert/KEVConvert+Friendship.h"
#include "api/objc/holder/KEVFriendInfo.h"
#include "api/objc/value/V2KEVFriendApplication.h"
#include "api/objc/value/V2KEVFriendApplicationResult.h"
#include "api/objc/value/V2KEVFriendCheckResult.h"
#include "api/objc/value/V2KEVFriendGroup.h"
#include "api/objc/value/V2KEVFriendInfo.h"
#include "api/objc/value/V2KEVFriendInfoResult.h"
#include "api/objc/value/V2KEVFriendOperationResult.h"

V2KEVFriendInfo* KEVFriendInfoView(const im::FriendInfo& info) {
  KEVFriendInfo* holder = [[[KEVFriendInfo alloc] initWithNativeInfo:&info] autorelease];
  return [[[V2KEVFriendInfo alloc] initWithFriendInfo:holder] autorelease];
}

NSMutableArray* KEVFriendInfoViews(const std::vector<im::FriendInfo>& friends) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:friends.size()];
  for (const im::FriendInfo& info : friends) [views addObject:KEVFriendInfoView(info)];
  return views;
}

NSMutableArray* KEVFriendInfoResultViews(const std::vector<im::FriendInfoGetResult>& results) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:results.size()];
  for (const im::FriendInfoGetResult& result : results) {
    V2KEVFriendInfoResult* view = [[[V2KEVFriendInfoResult alloc] init] autorelease];
    [view setResultCode:static_cast<int>(result.result_code)];
    [view setResultInfo:[KEVConvert convertToOCString:result.result_info]];
    [view setRelation:[KEVConvert convertToOCRelationType:static_cast<int32_t>(result.relation_type)]];
    [view setFriendInfo:KEVFriendInfoView(result.friend_info)];
    [views addObject:view];
  }
  return views;
}

V2KEVFriendOperationResult* KEVFriendOperationResultView(const im::FriendOperationResult& result) {
  V2KEVFriendOperationResult* view = [[[V2KEVFriendOperationResult alloc] init] autorelease];
  [view setUserID:[KEVConvert convertToOCString:result.user_id]];
  [view setResultCode:static_cast<NSInteger>(result.result_code)];
  [view setResultInfo:[KEVConvert convertToOCString:result.result_info]];
  return view;
}

NSMutableArray* KEVFriendOperationResultViews(const std::vector<im::FriendOperationResult>& results) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:results.size()];
  for (const im::FriendOperationResult& result : results) [views addObject:KEVFriendOperationResultView(result)];
  return views;
}

NSMutableArray* KEVFriendCheckResultViews(const std::vector<im::FriendCheckResult>& results) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:results.size()];
  for (const im::FriendCheckResult& result : results) {
    V2KEVFriendCheckResult* view = [[[V2KEVFriendCheckResult alloc] init] autorelease];
    [view setUserID:[KEVConvert convertToOCString:result.user_id]];
    [view setResultCode:static_cast<NSInteger>(result.result_code)];
    [view setResultInfo:[KEVConvert convertToOCString:result.result_info]];
    [view setRelationType:[KEVConvert convertToOCRelationType:result.relation_type]];
    [views addObject:view];
  }
  return views;
}

V2KEVFriendApplicationResult* KEVFriendApplicationResultView(uint64_t unread_count,
                                                             const std::vector<im::FriendApplication>& applications) {
  V2KEVFriendApplicationResult* view = [[[V2KEVFriendApplicationResult alloc] init] autorelease];
  [view setUnreadCount:static_cast<NSUInteger>(unread_count)];
  [view setApplicationList:[NSMutableArray arrayWithCapacity:applications.size()]];
  for (const im::FriendApplication& application : applications) {
    KEVFriendApplication* holder = [KEVConvert convertToOCFriendApplication:application];
    [[view applicationList] addObject:[[[V2KEVFriendApplication alloc] initWithFriendApplication:holder] autorelease]];
  }
  return view;
}

NSMutableArray* KEVFriendGroupViews(const std::vector<im::FriendGroup>& groups) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:groups.size()];
  for (const im::FriendGroup& group : groups) {
    V2KEVFriendGroup* view = [[[V2KEVFriendGroup alloc] init] autorelease];
    [view setGroupName:[KEVConvert convertToOCString:group.group_name]];
    [view setUserCount:static_cast<NSUInteger>(group.user_count)];
    [view setFriendList:[NSMutableArray arrayWithCapacity:group.friend_user_id_list.size()]];
    // An empty ID would convert to nil, which an array cannot hold.
    for (const std::string& user_id : group.friend_user_id_list) {
      if (!user_id.empty()) [[view friendList] addObject:[KEVConvert convertToOCString:user_id]];
    }
    [views addObject:view];
  }
  return views;
}
