// im::GroupInfoModifyParam: a change of group information: the new values
// and the bits of the fields to change. A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_INFO_MODIFY_PARAM_H_
#define NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_INFO_MODIFY_PARAM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/group/group_info.h"

namespace im {

class NEROVA_CORE_API GroupInfoModifyParam {
 public:
  GroupInfoModifyParam();
  GroupInfoModifyParam(const GroupInfoModifyParam&);
  GroupInfoModifyParam(GroupInfoModifyParam&&) noexcept;
  GroupInfoModifyParam& operator=(const GroupInfoModifyParam&);
  GroupInfoModifyParam& operator=(GroupInfoModifyParam&&) noexcept;
  virtual ~GroupInfoModifyParam();

  enum ModifyFlag : uint32_t {
    kModifyGroupName = 0x1,
    kModifyNotification = 0x2,
    kModifyIntroduction = 0x4,
    kModifyFaceUrl = 0x8,
    kModifyApplyApproveOption = 0x10,
    kModifyMemberMaxCount = 0x20,
    kModifyMemberVisible = 0x40,
    kModifySearchable = 0x80,
    kModifyAllShutup = 0x100,
    kModifyCustomInfo = 0x200,
    kModifyOwner = 0x400,
    kModifyTopicCustomString = 0x800,
    kModifyInviteApproveOption = 0x1000,
    // Only the logged-in user's own name card (in self_member_info) changed.
    kModifySelfNameCard = 0x80000000u,
  };

  // "group_id:%s" and one "|name:value" part per flagged field, in the order
  // name, notification, introduction, face url, apply option, invite option,
  // member max count, member visible, searchable, all muted, custom info.
  std::string ToString() const;

  // The new values and the group ID.
  GroupInfo group_info;
  // Which fields to change (kModify... bits).
  uint32_t modify_flag = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_INFO_MODIFY_PARAM_H_
