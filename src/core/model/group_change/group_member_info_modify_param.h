// im::GroupMemberInfoModifyParam: a change of one member: the new values (the
// group ID and user ID name the member) and the bits of the fields to change.
// A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_MEMBER_INFO_MODIFY_PARAM_H_
#define NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_MEMBER_INFO_MODIFY_PARAM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/group/group_member_info.h"

namespace im {

class NEROVA_CORE_API GroupMemberInfoModifyParam {
 public:
  GroupMemberInfoModifyParam();
  GroupMemberInfoModifyParam(const GroupMemberInfoModifyParam&);
  GroupMemberInfoModifyParam(GroupMemberInfoModifyParam&&) noexcept;
  GroupMemberInfoModifyParam& operator=(const GroupMemberInfoModifyParam&);
  GroupMemberInfoModifyParam& operator=(GroupMemberInfoModifyParam&&) noexcept;
  virtual ~GroupMemberInfoModifyParam();

  enum ModifyFlag : uint32_t {
    kModifyReceiveOption = 0x1,
    kModifyRole = 0x2,
    kModifyShutupTime = 0x4,
    kModifyNameCard = 0x8,
    kModifyCustomInfo = 0x10,
  };

  // "group_id:%s|user_id:%s" and one part per flagged field: receive option,
  // role, shutup time ("%us"), name card, custom info.
  std::string ToString() const;

  GroupMemberInfo member_info;
  // Which fields to change (kModify... bits).
  uint32_t modify_flag = 0;
  // Carried with the record: set when the change came from a server
  // notification (need_notify) rather than from the app.
  bool modify_reserved = false;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_MEMBER_INFO_MODIFY_PARAM_H_
