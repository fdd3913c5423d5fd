// GroupNotifyDelegate: what the group notify handler asks of the group
// module when a group tip or system notice arrives: joined and left
// bookkeeping, member rows, information changes, counters, online counts and
// topics. Implemented by the group manager; called on the logic thread.
#ifndef NEROVA_CORE_GROUP_NOTIFY_GROUP_NOTIFY_DELEGATE_H_
#define NEROVA_CORE_GROUP_NOTIFY_GROUP_NOTIFY_DELEGATE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_counter_change_info.h"
#include "core/model/group_change/group_info_change_item.h"
#include "core/model/group_change/group_member_info_modify_param.h"

class GroupNotifyDelegate {
 public:
  virtual ~GroupNotifyDelegate() = default;

  virtual void OnGroupJoined(const std::string& group_id) = 0;
  virtual void OnGroupQuit(const std::string& group_id) = 0;
  virtual void OnGroupMembersJoined(const std::string& group_id, const std::string& group_type,
                                    const std::vector<im::GroupMemberInfo>& members, uint32_t member_count) = 0;
  virtual void OnGroupMembersLeft(const std::string& group_id, const std::string& group_type,
                                  const std::vector<im::GroupMemberInfo>& members, uint32_t member_count) = 0;
  virtual void OnGroupInfoChangeNotify(const std::string& group_id, const std::string& group_type,
                                       const std::vector<im::GroupInfoChangeItem>& changes) = 0;
  virtual void OnGroupMemberInfoChangeNotify(const std::string& group_id, const std::string& group_type,
                                             const im::GroupMemberInfoModifyParam& param) = 0;
  virtual void OnGroupCounterChangeNotify(const std::string& group_id,
                                          const std::vector<im::GroupCounterChangeInfo>& changes) = 0;
  virtual void OnGroupOnlineMemberCountNotify(const std::string& group_id, uint32_t online_member_count,
                                              uint32_t expired_time) = 0;
  virtual void OnTopicCreated(const std::string& community_id, const std::string& topic_id) = 0;
  virtual void OnTopicsDeleted(const std::string& community_id, const std::vector<std::string>& topic_ids) = 0;

  // False only when the login user is known not to be in the group: a
  // notice about such a group changes nothing and reaches no one.
  virtual bool IsJoinedGroup(const std::string& group_id) = 0;
};

#endif  // NEROVA_CORE_GROUP_NOTIFY_GROUP_NOTIFY_DELEGATE_H_
