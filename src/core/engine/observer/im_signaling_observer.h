// im::IMSignalingObserver: signaling invitations carried in custom messages:
// a new invitation, an invitee's answer, a cancel, a time-out, a change.
//
// The signaling module reports to the engine's observer proxy through this
// interface; the app registers its own with
// im::IMEngine::SetSignalingObserver (weak reference). Called on the logic
// thread.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_IM_SIGNALING_OBSERVER_H_
#define NEROVA_CORE_ENGINE_OBSERVER_IM_SIGNALING_OBSERVER_H_

#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API IMSignalingObserver {
 public:
  virtual ~IMSignalingObserver() = default;

  virtual void OnReceiveNewInvitation(const std::string& invite_id, const std::string& inviter,
                                      const std::string& group_id, const std::vector<std::string>& invitees,
                                      const std::string& data) = 0;
  virtual void OnInviteeAccepted(const std::string& invite_id, const std::string& invitee,
                                 const std::string& data) = 0;
  virtual void OnInviteeRejected(const std::string& invite_id, const std::string& invitee,
                                 const std::string& data) = 0;
  virtual void OnInvitationCancelled(const std::string& invite_id, const std::string& inviter,
                                     const std::string& data) = 0;
  virtual void OnInvitationTimeout(const std::string& invite_id, const std::vector<std::string>& invitees) = 0;
  virtual void OnInvitationModified(const std::string& invite_id, const std::string& data) = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_OBSERVER_IM_SIGNALING_OBSERVER_H_
