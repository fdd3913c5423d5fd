/*
 * Implements copying, moving and the log text of an invitation that owns its carrying message
 * through a unique_ptr. That ownership is why the copy operations are written by hand while the
 * moves can stay defaulted.
 */
#include "core/model/signaling/signaling_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

SignalingInfo::SignalingInfo() = default;

// A defaulted copy would be deleted because of the unique_ptr. Members are listed one by one, so a
// new field must be added here and in the copy assignment, or copies lose it silently.
SignalingInfo::SignalingInfo(const SignalingInfo& other)
    : invite_id(other.invite_id),
      group_id(other.group_id),
      inviter(other.inviter),
      invitee_list(other.invitee_list),
      data(other.data),
      action_type(other.action_type),
      timeout(other.timeout),
      message(other.message ? other.message->Clone() : nullptr) {}

// Hands the message over without cloning; the source's pointer is null afterwards.
SignalingInfo::SignalingInfo(SignalingInfo&&) noexcept = default;

SignalingInfo& SignalingInfo::operator=(const SignalingInfo& other) {
  if (this == &other) return *this;
  invite_id = other.invite_id;
  group_id = other.group_id;
  inviter = other.inviter;
  invitee_list = other.invitee_list;
  data = other.data;
  action_type = other.action_type;
  timeout = other.timeout;
  if (other.message) message = other.message->Clone();
  return *this;
}

SignalingInfo& SignalingInfo::operator=(SignalingInfo&&) noexcept = default;
SignalingInfo::~SignalingInfo() = default;

// Neither the custom data nor the message appears in this text.
std::string SignalingInfo::ToString() const {
  std::string invitees = internal::Join(invitee_list, ",", [](const std::string& id) { return id; });
  return internal::Format("invite_id:%s|action_type:%s|group_id:%s|inviter:%s|invitee:%s|timeout:%u",
                          invite_id.c_str(), SignalingActionTypeToString(action_type).c_str(),
                          group_id.c_str(), inviter.c_str(), invitees.c_str(), timeout);
}

}  // namespace im
