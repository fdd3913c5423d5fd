// FriendNotifyHandler: turns the server's relationship notifications
// (friendship changes, changed friend and own profiles, changed profiles of
// other users; event 10003, C2C sub-types 0x20, 0x21 and 0x71) into local
// updates: the "userinfo" store, the own profile in SystemConfig, the
// module's brief-profile cache, event 10014 for the other modules, and the
// app's relationship observer.
//
// Only changes that concern the login user are applied: a friendship
// change is about the login user's own lists by construction (the server
// sends it to that user only), and a profile change is applied only to the
// user whose element names it.
//
// Stored rows are changed through the store's edits (read, change, write
// back whole, one edit at a time), so the items of a change land on the row
// as the changes before it left it, not on a row read before them.
//
// Logic thread only. Owned by RelationshipManager, which also lives longer
// than every lookup this object starts; lookups are still bound to weak
// pointers so an answer after destruction is dropped.
#ifndef NEROVA_CORE_RELATIONSHIP_NOTIFY_FRIEND_NOTIFY_HANDLER_H_
#define NEROVA_CORE_RELATIONSHIP_NOTIFY_FRIEND_NOTIFY_HANDLER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/observer/im_relationship_observer.h"
#include "core/model/friend/friend_info.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/message/message.h"
#include "core/model/notify_element/friend_info_update_item.h"
#include "core/model/user/user_info.h"
#include "platform/base/weak_ptr.h"

class FriendInfoDelegate;
class FriendInfoStorage;
class FriendNotifyDelegate;
class NotifyCenter;
class UserInfoDelegate;

class FriendNotifyHandler {
 public:
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kProfileChangedEvent = 10014;
  static constexpr uint32_t kFriendshipChangeSubType = 0x20;
  static constexpr uint32_t kFriendInfoChangeSubType = 0x21;
  static constexpr uint32_t kUserInfoChangeSubType = 0x71;
  static constexpr int32_t kFriendshipChangeElement = 17;
  static constexpr int32_t kFriendInfoChangeElement = 18;
  static constexpr int32_t kUserInfoChangeElement = 24;

  using ChangeMap = std::map<std::string, std::vector<im::UserInfoItem>>;

  // Null |notify_center|: the process-wide one.
  explicit FriendNotifyHandler(NotifyCenter* notify_center = nullptr);
  FriendNotifyHandler(const FriendNotifyHandler&) = delete;
  FriendNotifyHandler& operator=(const FriendNotifyHandler&) = delete;
  ~FriendNotifyHandler();

  void SetFriendNotifyDelegate(FriendNotifyDelegate* delegate) { notify_delegate_ = delegate; }
  void SetDelegates(UserInfoDelegate* user_info_delegate, FriendInfoDelegate* friend_info_delegate) {
    user_info_delegate_ = user_info_delegate;
    friend_info_delegate_ = friend_info_delegate;
  }
  void SetFriendInfoStorage(const std::shared_ptr<FriendInfoStorage>& storage) { storage_ = storage; }
  void SetObserver(std::weak_ptr<im::IMRelationshipObserver> observer) { observer_ = std::move(observer); }

  // Listens to event 10003 until OnLogout.
  void OnLogin();
  void OnLogout();

  // The event 10003 callback.
  void OnReceiveRelationshipNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  void HandleFriendshipChangeNotify(const im::Message& message);
  void HandleFriendInfoChangeNotify(const im::Message& message);
  void HandleUserInfoChangeNotify(const im::Message& message);

  void ProcessApplicationListAddEvent(std::vector<im::FriendApplication> applications, int32_t code,
                                      const std::string& error, const std::vector<im::UserInfo>& infos);
  void ProcessBlackListAddEvent(int32_t code, const std::string& error, const std::vector<im::UserInfo>& infos);
  void ProcessFriendDataUpdateEvent(std::vector<im::FriendInfoUpdateItem> items, int32_t code,
                                    const std::string& error, const std::vector<im::FriendInfo>& infos);
  void ProcessFriendInfoChangeEvent(ChangeMap changes, int32_t code, const std::string& error,
                                    const std::vector<im::FriendInfo>& infos);
  void ProcessUserInfoChangeEvent(ChangeMap changes, int32_t code, const std::string& error,
                                  const std::vector<im::UserInfo>& infos);
  // Stores changed friends (the store's row of each takes the changed
  // items, |changes|; a friend without a row is written as |changed| has
  // it), then tells the module's cache and the app.
  void ApplyChangedFriends(const std::vector<im::FriendInfo>& changed, ChangeMap changes);
  void PostProfileChanges(const ChangeMap& changes);

  NotifyCenter* notify_center_;
  FriendNotifyDelegate* notify_delegate_ = nullptr;
  UserInfoDelegate* user_info_delegate_ = nullptr;
  FriendInfoDelegate* friend_info_delegate_ = nullptr;
  std::weak_ptr<im::IMRelationshipObserver> observer_;
  std::weak_ptr<FriendInfoStorage> storage_;
  bool listening_ = false;
  base::WeakPtrFactory<FriendNotifyHandler> weak_factory_{this};
};

#endif  // NEROVA_CORE_RELATIONSHIP_NOTIFY_FRIEND_NOTIFY_HANDLER_H_
