// FriendNotifyDelegate: how the relationship notification handler reports
// friend changes back into the module (refresh added friends, announce
// deleted ones, refresh cached brief profiles). RelationshipManager
// implements it. Logic thread.
#ifndef NEROVA_CORE_RELATIONSHIP_MANAGER_FRIEND_NOTIFY_DELEGATE_H_
#define NEROVA_CORE_RELATIONSHIP_MANAGER_FRIEND_NOTIFY_DELEGATE_H_

#include <string>
#include <vector>

#include "core/model/friend/friend_info.h"

class FriendNotifyDelegate {
 public:
  virtual ~FriendNotifyDelegate() = default;
  virtual void RefreshFriendInfo(const std::vector<std::string>& user_ids) = 0;
  virtual void NotifyDeleteFriend(const std::vector<std::string>& user_ids) = 0;
  virtual void UpdateCachedFriendInfo(const std::vector<im::FriendInfo>& infos) = 0;
};

#endif  // NEROVA_CORE_RELATIONSHIP_MANAGER_FRIEND_NOTIFY_DELEGATE_H_
