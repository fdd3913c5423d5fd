// im::SignalingInfo: one signaling invitation (a call or another app-defined
// exchange carried inside custom messages), with the message that carries
// it. A value type; copying clones the message.
#ifndef NEROVA_CORE_MODEL_SIGNALING_SIGNALING_INFO_H_
#define NEROVA_CORE_MODEL_SIGNALING_SIGNALING_INFO_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"
#include "core/model/message/message.h"

namespace im {

class NEROVA_CORE_API SignalingInfo {
 public:
  SignalingInfo();
  // Copies every field; the message is cloned (or stays null).
  SignalingInfo(const SignalingInfo& other);
  SignalingInfo(SignalingInfo&&) noexcept;
  // Copies every field but the message; the message is replaced by a clone
  // only when the source has one (otherwise this one's stays).
  SignalingInfo& operator=(const SignalingInfo& other);
  SignalingInfo& operator=(SignalingInfo&&) noexcept;
  virtual ~SignalingInfo();

  // "invite_id:%s|action_type:%s|group_id:%s|inviter:%s|invitee:%s|timeout:%u",
  // the invitees joined by ",".
  std::string ToString() const;

  std::string invite_id;
  // Group of a group invitation; empty for C2C.
  std::string group_id;
  std::string inviter;
  std::vector<std::string> invitee_list;
  // The app's custom data of the invitation.
  std::string data;
  // 1 invite, 2 cancel, 3 accept, 4 reject, 5 timeout.
  int32_t action_type = 0;
  // Seconds the invitation stays valid.
  uint32_t timeout = 0;
  std::unique_ptr<Message> message;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SIGNALING_SIGNALING_INFO_H_
