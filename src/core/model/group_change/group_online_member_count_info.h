// im::GroupOnlineMemberCountInfo: a cached online-member count with its
// lifetime. A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_ONLINE_MEMBER_COUNT_INFO_H_
#define NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_ONLINE_MEMBER_COUNT_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupOnlineMemberCountInfo {
 public:
  GroupOnlineMemberCountInfo();
  GroupOnlineMemberCountInfo(const GroupOnlineMemberCountInfo&);
  GroupOnlineMemberCountInfo(GroupOnlineMemberCountInfo&&) noexcept;
  GroupOnlineMemberCountInfo& operator=(const GroupOnlineMemberCountInfo&);
  GroupOnlineMemberCountInfo& operator=(GroupOnlineMemberCountInfo&&) noexcept;
  virtual ~GroupOnlineMemberCountInfo();

  // "online_member_count:%u|expired_time:%u".
  std::string ToString() const;

  uint32_t online_member_count = 0;
  // Seconds the count stays valid.
  uint32_t expired_time = 60;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_CHANGE_GROUP_ONLINE_MEMBER_COUNT_INFO_H_
