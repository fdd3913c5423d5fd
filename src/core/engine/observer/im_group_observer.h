// im::IMGroupObserver: membership, information, attribute, application,
// topic and counter events of the user's groups and communities.
//
// The group module reports to the engine's observer proxy through this
// interface; the app registers its own with im::IMEngine::SetGroupObserver
// (weak reference). Called on the logic thread. The order of the 24
// operations is part of the contract: OnGroupReservedNotice and
// OnGroupMessageNotice are reported by no module but keep their places so
// that the later operations keep theirs.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_IM_GROUP_OBSERVER_H_
#define NEROVA_CORE_ENGINE_OBSERVER_IM_GROUP_OBSERVER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_info_change_item.h"
#include "core/model/group_change/group_member_info_change_item.h"
#include "core/model/group_result/group_topic_info.h"
#include "core/model/message/message.h"

namespace im {

class NEROVA_CORE_API IMGroupObserver {
 public:
  virtual ~IMGroupObserver() = default;

  virtual void OnMemberEnter(const std::string& group_id, const std::vector<GroupMemberInfo>& members) = 0;
  virtual void OnMemberLeave(const std::string& group_id, const GroupMemberInfo& member) = 0;
  virtual void OnMemberInvited(const std::string& group_id, const GroupMemberInfo& op_user,
                               const std::vector<GroupMemberInfo>& members) = 0;
  virtual void OnMemberKicked(const std::string& group_id, const GroupMemberInfo& op_user,
                              const std::vector<GroupMemberInfo>& members) = 0;
  virtual void OnGroupInfoChanged(const std::string& group_id, const std::vector<GroupInfoChangeItem>& changes) = 0;
  // The whole attribute map after the change, the keys updated and the keys
  // deleted.
  virtual void OnGroupAttributeChanged(const std::string& group_id,
                                       const std::map<std::string, std::string>& attributes,
                                       const std::set<std::string>& updated_keys,
                                       const std::set<std::string>& deleted_keys) = 0;
  virtual void OnMemberInfoChanged(const std::string& group_id,
                                   const std::vector<GroupMemberInfoChangeItem>& changes) = 0;
  virtual void OnReceiveJoinApplication(const std::string& group_id, const GroupMemberInfo& applicant,
                                        const std::string& reason) = 0;
  // |result| 1: agreed, 2: refused.
  virtual void OnApplicationProcessed(const std::string& group_id, const GroupMemberInfo& op_user,
                                      uint32_t& result, const std::string& reason) = 0;
  // |type| 1 join request, 2 invitation shown to the invitee, 3 invitation
  // awaiting an administrator.
  virtual void OnReceiveGroupApplication(int32_t type, const std::string& group_id, const GroupMemberInfo& op_user,
                                         const std::vector<GroupMemberInfo>& members,
                                         const std::string& reason) = 0;
  // Reported by no module.
  virtual void OnGroupReservedNotice(const std::string& group_id, const GroupMemberInfo& op_user,
                                     const std::vector<GroupMemberInfo>& members, const std::string& data) = 0;
  virtual void OnGrantAdministrator(const std::string& group_id, const GroupMemberInfo& op_user,
                                    const std::vector<GroupMemberInfo>& members) = 0;
  virtual void OnRevokeAdministrator(const std::string& group_id, const GroupMemberInfo& op_user,
                                     const std::vector<GroupMemberInfo>& members) = 0;
  virtual void OnGroupCreated(const std::string& group_id) = 0;
  virtual void OnQuitFromGroup(const std::string& group_id) = 0;
  virtual void OnGroupDismissed(const std::string& group_id, const GroupMemberInfo& op_user) = 0;
  virtual void OnGroupRecycled(const std::string& group_id, const GroupMemberInfo& op_user) = 0;
  virtual void OnReceiveRESTCustomData(const std::string& group_id, const std::string& custom_data) = 0;
  // Reported by no module; the callee owns the message it is given.
  virtual void OnGroupMessageNotice(std::unique_ptr<Message> message) = 0;
  virtual void OnTopicCreated(const std::string& group_id, const std::string& topic_id) = 0;
  virtual void OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) = 0;
  virtual void OnTopicChanged(const std::string& group_id, const GroupTopicInfo& topic_info) = 0;
  virtual void OnGroupCounterChanged(const std::string& group_id, const std::map<std::string, int64_t>& counters) = 0;
  virtual void OnGroupCounterDeleted(const std::string& group_id, const std::set<std::string>& keys) = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_OBSERVER_IM_GROUP_OBSERVER_H_
