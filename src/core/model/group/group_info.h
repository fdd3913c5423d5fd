// im::GroupInfo: one group (or a topic of a community, described as a group).
// Filled by the group module from server answers and its tables. A plain value
// type.
#ifndef NEROVA_CORE_MODEL_GROUP_GROUP_INFO_H_
#define NEROVA_CORE_MODEL_GROUP_GROUP_INFO_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/group/group_at_info.h"
#include "core/model/group/group_member_info.h"

namespace im {

class NEROVA_CORE_API GroupInfo {
 public:
  GroupInfo();
  GroupInfo(const GroupInfo&);
  GroupInfo(GroupInfo&&) noexcept;
  GroupInfo& operator=(const GroupInfo&);
  GroupInfo& operator=(GroupInfo&&) noexcept;
  virtual ~GroupInfo();

  // "group_id:%s|group_name:%s|group_type:%s|face_url:%s|introduction:%s|
  // notification:%s|apply_approve_option:%s|invite_approve_option:%s".
  std::string ToBriefString() const;

  // Nine lines, each ended by a line feed: identity, texts, creation, counts,
  // options, version, times, custom info, and the self member's text. The
  // community, topic, owner tiny ID and @ list are not printed.
  std::string ToString() const;

  // Community IDs begin with "@QRV#_".
  std::string group_id;
  std::string group_name;
  std::string group_type;
  std::string face_url;
  std::string introduction;
  std::string notification;
  // Community the group belongs to.
  std::string community_id;
  // The group is a community with topics.
  bool is_support_topic = false;
  std::string topic_custom_string;
  uint32_t create_time = 0;
  std::string owner_user_id;
  uint64_t owner_tiny_id = 0;
  uint32_t member_count = 0;
  uint32_t member_online_count = 0;
  uint32_t member_max_count = 0;
  // 1 forbid any, 2 need authentication, 3 allow any.
  int32_t apply_approve_option = 0;
  int32_t invite_approve_option = 0;
  bool is_all_shutup = false;
  bool is_group_searchable = true;
  bool is_group_member_visible = true;
  uint32_t group_info_sequence = 0;
  uint32_t group_info_timestamp = 0;
  uint32_t last_message_timestamp = 0;
  uint32_t next_message_sequence = 0;
  uint64_t message_revoke_timestamp = 0;
  std::map<std::string, std::string> custom_info;
  std::vector<GroupAtInfo> group_at_info_list;
  // The logged-in user's membership.
  GroupMemberInfo self_member_info;
  uint64_t last_update_time = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_GROUP_INFO_H_
