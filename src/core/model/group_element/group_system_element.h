// im::GroupSystemElement (kind 16): a group system notice addressed to the
// user (applications, invitations, dismissal, read receipts, receive-option
// changes, topics). Created by the message decoder; owned by its message.
#ifndef NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_SYSTEM_ELEMENT_H_
#define NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_SYSTEM_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"
#include "core/model/group/group_member_info.h"
#include "core/model/receipt/group_message_receipt_info.h"
#include "core/model/user/user_info.h"

namespace im {

class NEROVA_CORE_API GroupSystemElement : public MessageBaseElement {
 public:
  GroupSystemElement();
  GroupSystemElement(const GroupSystemElement&);
  GroupSystemElement(GroupSystemElement&&) noexcept;
  GroupSystemElement& operator=(const GroupSystemElement&);
  GroupSystemElement& operator=(GroupSystemElement&&) noexcept;
  ~GroupSystemElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[group_system] group_system_type:%s" with the group, reason, operator and, for
  // notices 19 and 20, the receipts or the new receive option.
  std::string ToString() const override;

  // Notice kind: 1 join request .. 23 invite request for admin, 255 custom.
  int32_t group_system_type = 0;
  std::string group_id;
  // Reason text given by the operator.
  std::string operate_reason;
  // Custom data of the notice (bytes).
  std::string custom_info;
  std::string operator_user_id;
  uint64_t operator_tiny_id = 0;
  UserInfo operator_user_info;
  GroupMemberInfo operator_member_info;
  // The converter moves each converted ID to target_user_id_list.
  std::vector<uint64_t> target_tiny_id_list;
  std::vector<std::string> target_user_id_list;
  std::vector<GroupMemberInfo> target_member_info_list;
  // Seconds a ban lasts (notice 16).
  uint32_t shutup_time = 0;
  // Read-receipt counters (notice 19).
  std::vector<GroupMessageReceiptInfo> group_message_read_receipt_list;
  // Topics named by a topic notice.
  std::vector<std::string> topic_id_list;
  // The user's new receive option (notice 20).
  int32_t group_message_recv_option = 0;
  std::string operator_platform;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_ELEMENT_GROUP_SYSTEM_ELEMENT_H_
