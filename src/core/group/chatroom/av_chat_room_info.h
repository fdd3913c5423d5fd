// AVChatRoomInfo: the local state of one audio/video chat room the login
// user has joined: its keys, its recent members (newest joiner first), its
// owner and its last known online member count. Owned by AVChatRoomLogic.
#ifndef NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_INFO_H_
#define NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_INFO_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/group/group_member_info.h"

struct AVChatRoomInfo {
  std::string group_id;
  std::string recent_member_key;
  std::string long_polling_key;
  std::vector<im::GroupMemberInfo> recent_members;
  uint64_t recent_member_request_time = 0;  // server seconds
  uint64_t recent_member_update_time = 0;   // server milliseconds
  im::GroupMemberInfo owner_info;
  uint32_t online_member_count = 0;
  uint64_t online_member_count_time = 0;  // server seconds
};

#endif  // NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_INFO_H_
