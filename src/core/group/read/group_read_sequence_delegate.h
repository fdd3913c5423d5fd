// GroupReadSequenceDelegate: what GroupReadSequenceHandler asks of its owner
// (the group manager): the current record of a group, or of a community's
// topic, with the login user's own read state in it. Called on the logic
// thread; each lookup answers once there.
#ifndef NEROVA_CORE_GROUP_READ_GROUP_READ_SEQUENCE_DELEGATE_H_
#define NEROVA_CORE_GROUP_READ_GROUP_READ_SEQUENCE_DELEGATE_H_

#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/model/group_result/group_info_get_result.h"

class GroupReadSequenceDelegate {
 public:
  using GroupsInfoCallback = ModuleCallback<const std::vector<im::GroupInfoGetResult>&>;

  virtual ~GroupReadSequenceDelegate() = default;

  virtual void GetGroupsInfoForReadSequence(const std::vector<std::string>& group_ids, GroupsInfoCallback callback) = 0;
  virtual void GetTopicInfoForReadSequence(const std::string& community_id, const std::string& topic_id,
                                           GroupsInfoCallback callback) = 0;
};

#endif  // NEROVA_CORE_GROUP_READ_GROUP_READ_SEQUENCE_DELEGATE_H_
