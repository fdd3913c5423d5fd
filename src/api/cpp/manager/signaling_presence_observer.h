// SignalingPresenceObserver: told by the signaling manager after every
// signaling listener change whether any listener remains, so that the
// library's signaling is switched on only while someone listens.
// Implemented by V2KEVManagerImpl; called on the thread that changed the
// listeners.
#ifndef NEROVA_API_CPP_MANAGER_SIGNALING_PRESENCE_OBSERVER_H_
#define NEROVA_API_CPP_MANAGER_SIGNALING_PRESENCE_OBSERVER_H_

class SignalingPresenceObserver {
 public:
  virtual ~SignalingPresenceObserver() = default;
  virtual void UpdateSignalingEnabled(bool enabled) = 0;
};

#endif  // NEROVA_API_CPP_MANAGER_SIGNALING_PRESENCE_OBSERVER_H_
