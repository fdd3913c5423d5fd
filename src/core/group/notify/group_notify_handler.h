// GroupNotifyHandler: turns the server's group notification messages (event
// 10003 from the message dispatcher: tips of sub types 20 and 56, system
// notices of sub type 23) into updates of the group module, through
// GroupNotifyDelegate, and into events of the app's group observer. It also
// reports a group as joined when a message of a "Private" group arrives
// (event 10022).
//
// Notices about a group the login user is known not to be in are dropped
// whole, except those that bring the user into a group (created, invited,
// application accepted, invitation received).
//
// Owned by the group manager, which sets the delegate and the observer and
// calls OnLogin and OnLogout; keeps nothing between messages. Logic thread.
#ifndef NEROVA_CORE_GROUP_NOTIFY_GROUP_NOTIFY_HANDLER_H_
#define NEROVA_CORE_GROUP_NOTIFY_GROUP_NOTIFY_HANDLER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/engine/observer/im_group_observer.h"
#include "core/model/group_element/group_system_element.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/model/message/message.h"
#include "core/model/user/user_info.h"
#include "platform/base/callback.h"

class GroupNotifyDelegate;

class GroupNotifyHandler {
 public:
  static constexpr int32_t kNotificationEvent = 10003;
  static constexpr int32_t kPrivateGroupMessageEvent = 10022;

  // Who the login user is (user ID, tiny ID, nick name, face URL).
  using SelfSource = base::RepeatingCallback<im::UserInfo()>;

  GroupNotifyHandler();
  // Tests name the login user themselves.
  explicit GroupNotifyHandler(SelfSource self);
  GroupNotifyHandler(const GroupNotifyHandler&) = delete;
  GroupNotifyHandler& operator=(const GroupNotifyHandler&) = delete;
  ~GroupNotifyHandler();

  void SetDelegate(GroupNotifyDelegate* delegate) { delegate_ = delegate; }
  void SetObserver(std::weak_ptr<im::IMGroupObserver> observer) { observer_ = std::move(observer); }
  void OnLogin();
  void OnLogout();

  // The event 10003 listener.
  void OnReceiveGroupNotifyMessage(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  void HandleGroupTipsNotify(const std::string& group_id, const std::string& group_type, im::Message* message);
  void HandleGroupSystemNotify(const std::string& group_id, const std::string& group_type, im::Message* message);
  void HandleTips(const std::string& group_id, const std::string& group_type, const im::UserInfo& self,
                  im::GroupTipsElement* tips);
  void HandleSystem(const std::string& group_id, const std::string& group_type, const im::UserInfo& self,
                    const im::GroupSystemElement& notice);
  im::GroupMemberInfo MakeSelfGroupMemberInfo(const std::string& group_id, const im::UserInfo& self) const;

  GroupNotifyDelegate* delegate_ = nullptr;
  std::weak_ptr<im::IMGroupObserver> observer_;
  SelfSource self_;
  bool listening_ = false;
};

#endif  // NEROVA_CORE_GROUP_NOTIFY_GROUP_NOTIFY_HANDLER_H_
