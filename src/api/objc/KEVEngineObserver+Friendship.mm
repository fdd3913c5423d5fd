// KEVEngineObserver's friendship events: converted on the engine's thread,
// delivered to the friendship listeners on the main queue (see
// KEVEngineObserver.h).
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

// Profile, status and global receive-option events belong to the SDK
// listeners, whose selectors for them this interface does not offer yet.
void KEVEngineObserver::OnSelfInfoUpdated(const im::UserInfo&) {}
void KEVEngineObserver::OnUserStatusChanged(const std::vector<im::UserStatus>&) {}
void KEVEngineObserver::OnUserInfoChanged(const std::vector<im::UserInfo>&) {}
void KEVEngineObserver::OnAllReceiveMessageOptChanged(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
