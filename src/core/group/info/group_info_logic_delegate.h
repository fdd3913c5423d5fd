// GroupInfoLogicDelegate: how GroupInfoLogic reports back to the group
// manager. Called on the logic thread; returns at once.
#ifndef NEROVA_CORE_GROUP_INFO_GROUP_INFO_LOGIC_DELEGATE_H_
#define NEROVA_CORE_GROUP_INFO_GROUP_INFO_LOGIC_DELEGATE_H_

#include <string>
#include <vector>

#include "core/model/group/group_info.h"

class GroupInfoLogicDelegate {
 public:
  virtual ~GroupInfoLogicDelegate() = default;
  // A newly joined group supports topics.
  virtual void OnCommunityJoined(const std::string& group_id) = 0;
  // The joined-group list has just been fetched from the server.
  virtual void OnJoinedGroupListUpdated(const std::vector<im::GroupInfo>& groups) = 0;
};

#endif  // NEROVA_CORE_GROUP_INFO_GROUP_INFO_LOGIC_DELEGATE_H_
