// GroupChangeNoticeRelay: hands the counter and attribute changes of the
// group tips the message road announces (event 10003, group sub-type 20) to
// the counter and attribute logic, for groups the user is known to have
// joined; a notice about any other group is dropped.
//
// Only these two kinds of change are taken from a tips notice; everything
// else in it is left to the group notification handling. When that
// handling hands these changes to the manager itself, this relay goes.
//
// Owned by the group manager, with the logic objects it feeds; logic
// thread only. Listens from OnLogin to OnLogout.
#ifndef NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_CHANGE_NOTICE_RELAY_H_
#define NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_CHANGE_NOTICE_RELAY_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/model/message/message.h"
#include "platform/base/weak_ptr.h"

class GroupAttributeLogic;
class GroupCounterLogic;

class GroupChangeNoticeRelay {
 public:
  static constexpr int32_t kNotificationEvent = 10003;
  using JoinedCheck = std::function<bool(const std::string& group_id)>;

  // Not owned; they outlive the relay.
  GroupChangeNoticeRelay(GroupCounterLogic* counters, GroupAttributeLogic* attributes, JoinedCheck joined);
  GroupChangeNoticeRelay(const GroupChangeNoticeRelay&) = delete;
  GroupChangeNoticeRelay& operator=(const GroupChangeNoticeRelay&) = delete;
  ~GroupChangeNoticeRelay();

  void OnLogin();
  void OnLogout();
  // One announced message; anything but a group tips notice is ignored.
  void OnNotice(uint32_t source, const std::shared_ptr<im::Message>& message);

 private:
  GroupCounterLogic* const counters_;
  GroupAttributeLogic* const attributes_;
  const JoinedCheck joined_;
  bool listening_ = false;
  base::WeakPtrFactory<GroupChangeNoticeRelay> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_ATTRIBUTE_GROUP_CHANGE_NOTICE_RELAY_H_
