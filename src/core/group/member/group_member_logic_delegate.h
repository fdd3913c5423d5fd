// GroupMemberLogicDelegate: how GroupMemberLogic reports back to its owner
// (the group manager): the login user's own member information was changed
// on the server. Called on the logic thread.
#ifndef NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LOGIC_DELEGATE_H_
#define NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LOGIC_DELEGATE_H_

#include "core/model/group_change/group_member_info_modify_param.h"

class GroupMemberLogicDelegate {
 public:
  virtual ~GroupMemberLogicDelegate() = default;

  virtual void OnUpdateGroupSelfInfo(const im::GroupMemberInfoModifyParam& param) = 0;
};

#endif  // NEROVA_CORE_GROUP_MEMBER_GROUP_MEMBER_LOGIC_DELEGATE_H_
