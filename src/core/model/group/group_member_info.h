// im::GroupMemberInfo: one member of one group. Filled by the group module
// from server answers and its member table; messages carry their sender's
// member record. A plain value type.
#ifndef NEROVA_CORE_MODEL_GROUP_GROUP_MEMBER_INFO_H_
#define NEROVA_CORE_MODEL_GROUP_GROUP_MEMBER_INFO_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupMemberInfo {
 public:
  GroupMemberInfo();
  GroupMemberInfo(const GroupMemberInfo&);
  GroupMemberInfo(GroupMemberInfo&&) noexcept;
  GroupMemberInfo& operator=(const GroupMemberInfo&);
  GroupMemberInfo& operator=(GroupMemberInfo&&) noexcept;
  virtual ~GroupMemberInfo();

  // "group_id:%s|user_id:%s|name_card:%s|nick_name:%s|face_url:%s|join_time:%u|
  // role:%s|shutup_time:%u|is_online:%d|message_receive_option:%s|
  // message_read_sequence:%u|ignored_unread_sequence size:%u|custom_info:%s".
  std::string ToString() const;

  std::string group_id;
  std::string user_id;
  uint64_t tiny_id = 0;
  // The member's name card in the group.
  std::string name_card;
  // The logged-in user's remark for the member.
  std::string friend_remark;
  std::string nick_name;
  std::string face_url;
  // Seconds.
  uint32_t join_time = 0;
  // 200 member, 300 administrator, 400 owner.
  uint32_t role = 0;
  // Muted until (seconds).
  uint32_t shutup_time = 0;
  bool is_online = false;
  // im::MessageReceiveOption for this group.
  int32_t message_receive_option = 0;
  // Sequence up to which the member has read.
  uint32_t message_read_sequence = 0;
  std::map<std::string, std::string> custom_info;
  // When the record was last refreshed.
  uint64_t last_update_time = 0;
  // Sequences not counted as unread.
  std::set<uint64_t> ignored_unread_sequence;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_GROUP_MEMBER_INFO_H_
