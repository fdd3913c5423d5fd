// AVChatRoomDelegate: what the audio/video chat room logic asks of the group
// module: the owner's member record of a room it registers. Implemented by
// the group manager; called on the logic thread.
#ifndef NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_DELEGATE_H_
#define NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_DELEGATE_H_

#include <string>

#include "core/engine/module/module_callbacks.h"
#include "core/model/group/group_member_info.h"

class AVChatRoomDelegate {
 public:
  virtual ~AVChatRoomDelegate() = default;
  // Answers exactly once with the owner's record (its group_id set on
  // success).
  virtual void GetGroupOwnerMemberInfo(const std::string& group_id,
                                       ModuleCallback<const im::GroupMemberInfo&> callback) = 0;
};

#endif  // NEROVA_CORE_GROUP_CHATROOM_AV_CHAT_ROOM_DELEGATE_H_
