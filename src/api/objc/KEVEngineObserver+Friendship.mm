// KEVEngineObserver's friendship events: converted on the engine's thread,
// delivered to the friendship listeners on the main queue (see
// KEVEngineObserver.h).
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/value/V2KEVReceiveMessageOptInfo.h"
#include "api/objc/value/V2KEVUserFullInfo.h"
#include "api/objc/value/V2KEVUserStatus.h"
#include "api/objc/KEVEngineObserver.h"

#include "api/objc/KEVConvert.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/KEVWeakTable.h"
#include "api/objc/convert/KEVConvert+Friendship.h"
#include "api/objc/holder/KEVFriendApplication.h"
#include "api/objc/holder/KEVFriendInfo.h"
#include "api/objc/listener/V2KEVFriendshipListener.h"
#include "api/objc/value/V2KEVFriendApplication.h"
#include "api/objc/value/V2KEVFriendInfo.h"

namespace {

NSMutableArray* FriendViews(const std::vector<im::FriendInfo>& friends) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:friends.size()];
  for (const im::FriendInfo& info : friends) {
    KEVFriendInfo* holder = [[[KEVFriendInfo alloc] initWithNativeInfo:&info] autorelease];
    [views addObject:[[[V2KEVFriendInfo alloc] initWithFriendInfo:holder] autorelease]];
  }
  return views;
}

// Empty IDs are left out.
NSMutableArray* UserIDs(const std::vector<std::string>& user_ids) {
  NSMutableArray* ids = [NSMutableArray arrayWithCapacity:user_ids.size()];
  for (const std::string& user_id : user_ids) {
    NSString* text = [KEVConvert convertToOCString:user_id];
    if (text != nil) [ids addObject:text];
  }
  return ids;
}

}  // namespace

void KEVEngineObserver::SetFriendListener(id listener) {
  SetListener(friend_listeners_, friend_listener_proxy_, listener);
}
void KEVEngineObserver::AddFriendListener(id listener) { AddListener(friend_listeners_, listener); }
void KEVEngineObserver::RemoveFriendListener(id listener) { RemoveListener(friend_listeners_, listener); }

void KEVEngineObserver::PostFriendList(SEL selector, NSArray* list) {
  KEVRetained<NSArray*> held(list);
  DispatchToMainQueue(^{
    for (id listener in [friend_listeners_ allObjects]) {
      if (![listener respondsToSelector:selector]) continue;
      NSArray* copy = [[held.get() copy] autorelease];
      [listener performSelector:selector withObject:copy];
    }
  });
}

void KEVEngineObserver::OnFriendInfoChanged(const std::vector<im::FriendInfo>& friends) {
  KEVScopedPool pool;
  PostFriendList(@selector(onFriendProfileChanged:), FriendViews(friends));
}

void KEVEngineObserver::OnFriendListAdded(const std::vector<im::FriendInfo>& friends) {
  KEVScopedPool pool;
  PostFriendList(@selector(onFriendListAdded:), FriendViews(friends));
}

void KEVEngineObserver::OnFriendListDeleted(const std::vector<std::string>& user_ids) {
  KEVScopedPool pool;
  PostFriendList(@selector(onFriendListDeleted:), UserIDs(user_ids));
}

void KEVEngineObserver::OnBlackListAdded(const std::vector<im::FriendInfo>& friends) {
  KEVScopedPool pool;
  PostFriendList(@selector(onBlackListAdded:), FriendViews(friends));
}

void KEVEngineObserver::OnBlackListDeleted(const std::vector<std::string>& user_ids) {
  KEVScopedPool pool;
  PostFriendList(@selector(onBlackListDeleted:), UserIDs(user_ids));
}

void KEVEngineObserver::OnFriendApplicationListAdded(const std::vector<im::FriendApplication>& applications) {
  KEVScopedPool pool;
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:applications.size()];
  for (const im::FriendApplication& application : applications) {
    KEVFriendApplication* holder = [KEVConvert convertToOCFriendApplication:application];
    [views addObject:[[[V2KEVFriendApplication alloc] initWithFriendApplication:holder] autorelease]];
  }
  PostFriendList(@selector(onFriendApplicationListAdded:), views);
}

void KEVEngineObserver::OnFriendApplicationListDeleted(const std::vector<std::string>& user_ids) {
  KEVScopedPool pool;
  PostFriendList(@selector(onFriendApplicationListDeleted:), UserIDs(user_ids));
}

void KEVEngineObserver::OnFriendApplicationListRead() {
  KEVScopedPool pool;
  PostToListeners(friend_listeners_, @selector(onFriendApplicationListRead));
}

// Profile, status and global receive-option events go to the SDK listeners,
// each with one object that every listener shares.
void KEVEngineObserver::PostToSDKListeners(SEL selector, id object) {
  KEVRetained<id> held(object);
  DispatchToMainQueue(^{
    for (id listener in [sdk_listeners_ allObjects]) {
      if ([listener respondsToSelector:selector]) [listener performSelector:selector withObject:held.get()];
    }
  });
}

void KEVEngineObserver::OnSelfInfoUpdated(const im::UserInfo& info) {
  KEVScopedPool pool;
  KEVUserFullInfo* holder = [[[KEVUserFullInfo alloc] initWithNativeInfo:&info] autorelease];
  PostToSDKListeners(@selector(onSelfInfoUpdated:), [[[V2KEVUserFullInfo alloc] initWithUserFullInfo:holder] autorelease]);
}

void KEVEngineObserver::OnUserStatusChanged(const std::vector<im::UserStatus>& statuses) {
  KEVScopedPool pool;
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:statuses.size()];
  for (const im::UserStatus& status : statuses) {
    [views addObject:[[[V2KEVUserStatus alloc] initWithUserStatus:[KEVConvert convertToOCUserStatus:status]] autorelease]];
  }
  PostToSDKListeners(@selector(onUserStatusChanged:), views);
}

void KEVEngineObserver::OnUserInfoChanged(const std::vector<im::UserInfo>& infos) {
  KEVScopedPool pool;
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:infos.size()];
  for (const im::UserInfo& info : infos) {
    KEVUserFullInfo* holder = [[[KEVUserFullInfo alloc] initWithNativeInfo:&info] autorelease];
    [views addObject:[[[V2KEVUserFullInfo alloc] initWithUserFullInfo:holder] autorelease]];
  }
  PostToSDKListeners(@selector(onUserInfoChanged:), views);
}

void KEVEngineObserver::OnAllReceiveMessageOptChanged(uint32_t option, uint32_t start_hour, uint32_t start_minute,
                                                      uint32_t start_second, uint32_t start_time_stamp,
                                                      uint32_t duration) {
  KEVScopedPool pool;
  V2KEVReceiveMessageOptInfo* info = [[[V2KEVReceiveMessageOptInfo alloc] init] autorelease];
  [info setStartHour:static_cast<int32_t>(start_hour)];
  [info setStartMinute:static_cast<int32_t>(start_minute)];
  [info setStartSecond:static_cast<int32_t>(start_second)];
  [info setStartTimeStamp:start_time_stamp];
  [info setDuration:duration];
  [info setReceiveOpt:[KEVConvert convertToOCMessageReceiveOption:static_cast<int32_t>(option)]];
  PostToSDKListeners(@selector(onAllReceiveMessageOptChanged:), info);
}
