// im::GroupMessageReadMembers: one page of the members who have or have not
// read a group message. A default value is the empty answer. A plain value
// type.
#ifndef NEROVA_CORE_MODEL_RECEIPT_GROUP_MESSAGE_READ_MEMBERS_H_
#define NEROVA_CORE_MODEL_RECEIPT_GROUP_MESSAGE_READ_MEMBERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/group/group_member_info.h"

namespace im {

class NEROVA_CORE_API GroupMessageReadMembers {
 public:
  GroupMessageReadMembers();
  GroupMessageReadMembers(const GroupMessageReadMembers&);
  GroupMessageReadMembers(GroupMessageReadMembers&&) noexcept;
  GroupMessageReadMembers& operator=(const GroupMessageReadMembers&);
  GroupMessageReadMembers& operator=(GroupMessageReadMembers&&) noexcept;
  virtual ~GroupMessageReadMembers();

  // An empty text.
  std::string ToString() const;

  std::string group_id;
  uint64_t message_sequence = 0;
  // Which members the caller asked for (0 read, 1 unread), as given.
  uint32_t filter = 0;
  // In server order.
  std::vector<GroupMemberInfo> read_member_list;
  std::vector<GroupMemberInfo> unread_member_list;
  // Where the next page starts.
  uint64_t next_sequence = 0;
  bool is_finished = false;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_RECEIPT_GROUP_MESSAGE_READ_MEMBERS_H_
