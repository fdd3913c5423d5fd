// im::GroupTipsElement (kind 9): a tips message shown in a group's history
// (members joining or leaving, role and profile changes, counters). Created by
// the message decoder; owned by its message.
#ifndef NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_TIPS_ELEMENT_H_
#define NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_TIPS_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_counter_change_info.h"
#include "core/model/group_change/group_info_change_item.h"
#include "core/model/group_change/group_member_info_change_item.h"
#include "core/model/group_change/group_online_member_count_info.h"
#include "core/model/user/user_info.h"

namespace im {

class NEROVA_CORE_API GroupTipsElement : public MessageBaseElement {
 public:
  GroupTipsElement();
  GroupTipsElement(const GroupTipsElement&);
  GroupTipsElement(GroupTipsElement&&) noexcept;
  GroupTipsElement& operator=(const GroupTipsElement&);
  GroupTipsElement& operator=(GroupTipsElement&&) noexcept;
  ~GroupTipsElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[group_tips] group_tips_type::%s" with the group, operator, targets and the
  // changes of the tips kind.
  std::string ToString() const override;

  // 0 none, 1 join, 2 quit, 3 kicked, 4 grant admin, 5 revoke admin,
  // 6 group info changed, 7 member info changed, 10 banned, 11 unbanned,
  // 12 counter changed.
  int32_t group_tips_type = 0;
  std::string group_id;
  std::string group_type;
  std::string operator_user_id;
  // The ID converter fills operator_user_id from it.
  uint64_t operator_tiny_id = 0;
  UserInfo operator_user_info;
  GroupMemberInfo operator_member_info;
  std::vector<std::string> target_user_id_list;
  std::vector<uint64_t> target_tiny_id_list;
  std::vector<UserInfo> target_user_info_list;
  std::vector<GroupMemberInfo> target_member_info_list;
  std::vector<GroupInfoChangeItem> group_info_change_list;
  std::vector<GroupMemberInfoChangeItem> group_member_info_change_list;
  bool has_online_member_count_info = false;
  GroupOnlineMemberCountInfo online_member_count_info;
  std::vector<GroupCounterChangeInfo> group_counter_change_info_list;
  // Member count after the event.
  uint32_t member_count = 0;
  // Platform name of the carrying message ("Other" for unnamed numbers).
  std::string operator_platform;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_TIPS_ELEMENT_H_
