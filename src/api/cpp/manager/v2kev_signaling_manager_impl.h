// V2KEVSignalingManagerImpl: the signaling manager of the C++ interface. It
// keeps no invitation state (invitations, their timers and states live in
// the engine's signaling module): each method converts its arguments and
// calls im::IMEngine; answers are posted to the main queue, where the app's
// callback is called only if it still exists. It tests no argument.
//
// After every listener change it tells the presence observer whether any
// signaling listener remains.
//
// Threads: methods on any thread. Owned by V2KEVManagerImpl (shared), which
// sets and clears the presence observer; keeps the engine observer weakly.
#ifndef NEROVA_API_CPP_MANAGER_V2KEV_SIGNALING_MANAGER_IMPL_H_
#define NEROVA_API_CPP_MANAGER_V2KEV_SIGNALING_MANAGER_IMPL_H_

#include <memory>

#include "api/cpp/manager/signaling_presence_observer.h"
#include "nerova/V2KEVSignalingManager.h"

class V2KEVEngineObserver;

class V2KEVSignalingManagerImpl : public V2KEVSignalingManager {
 public:
  explicit V2KEVSignalingManagerImpl(const std::shared_ptr<V2KEVEngineObserver>& observer);
  ~V2KEVSignalingManagerImpl() override;

  // Null clears it. Written only by the owner's constructor and destructor.
  void SetSignalingPresenceObserver(SignalingPresenceObserver* observer);

  void AddSignalingListener(V2KEVSignalingListener* listener) override;
  void RemoveSignalingListener(V2KEVSignalingListener* listener) override;
  V2KEVString Invite(const V2KEVString& invitee, const V2KEVString& data, bool onlineUserOnly,
                     const V2KEVOfflinePushInfo& offlinePushInfo, int timeout, V2KEVCallback* callback) override;
  V2KEVString InviteInGroup(const V2KEVString& groupID, const NQV2KEVStringVector& inviteeList,
                            const V2KEVString& data, bool onlineUserOnly, int timeout,
                            V2KEVCallback* callback) override;
  void Cancel(const V2KEVString& inviteID, const V2KEVString& data, V2KEVCallback* callback) override;
  void Accept(const V2KEVString& inviteID, const V2KEVString& data, V2KEVCallback* callback) override;
  void Reject(const V2KEVString& inviteID, const V2KEVString& data, V2KEVCallback* callback) override;
  V2KEVSignalingInfo GetSignalingInfo(const V2KEVMessage& message) override;
  void AddInvitedSignaling(const V2KEVSignalingInfo& info, V2KEVCallback* callback) override;
  void ModifyInvitation(const V2KEVString& inviteID, const V2KEVString& data, V2KEVCallback* callback) override;

 private:
  std::weak_ptr<V2KEVEngineObserver> observer_;
  SignalingPresenceObserver* presence_observer_ = nullptr;
};

#endif  // NEROVA_API_CPP_MANAGER_V2KEV_SIGNALING_MANAGER_IMPL_H_
