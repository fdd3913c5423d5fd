// im::GroupMemberInfoChangeItem: a member change carried by a group event.
// A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_MEMBER_INFO_CHANGE_ITEM_H_
#define NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_MEMBER_INFO_CHANGE_ITEM_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupMemberInfoChangeItem {
 public:
  GroupMemberInfoChangeItem();
  GroupMemberInfoChangeItem(const GroupMemberInfoChangeItem&);
  GroupMemberInfoChangeItem(GroupMemberInfoChangeItem&&) noexcept;
  GroupMemberInfoChangeItem& operator=(const GroupMemberInfoChangeItem&);
  GroupMemberInfoChangeItem& operator=(GroupMemberInfoChangeItem&&) noexcept;
  virtual ~GroupMemberInfoChangeItem();

  // "user_id:%s|shutup_time:%u".
  std::string ToString() const;

  std::string user_id;
  uint64_t tiny_id = 0;
  // New mute duration (seconds).
  uint32_t shutup_time = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_MEMBER_INFO_CHANGE_ITEM_H_
