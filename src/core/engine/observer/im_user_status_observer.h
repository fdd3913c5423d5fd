// im::IMUserStatusObserver: the login state of this app's own user (not
// presence): the server forced the user offline, or the user signature
// expired and the app must make a new one and log in again.
//
// Registered with im::IMEngine::SetUserStatusObserver as a weak reference;
// called on the logic thread.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_IM_USER_STATUS_OBSERVER_H_
#define NEROVA_CORE_ENGINE_OBSERVER_IM_USER_STATUS_OBSERVER_H_

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API IMUserStatusObserver {
 public:
  virtual ~IMUserStatusObserver() = default;

  virtual void OnKickedOffline() = 0;
  virtual void OnUserSigExpired() = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_OBSERVER_IM_USER_STATUS_OBSERVER_H_
