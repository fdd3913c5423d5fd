// V2KEVSignalingManager: signaling invitations of the exported C++
// interface (calls and other exchanges the app defines, carried in custom
// messages): listeners, inviting one user or members of a group,
// cancelling, accepting, rejecting and changing an invitation, reading the
// invitation a received message carries, and handing the library an
// invitation that reached the app another way. The app takes the one
// instance from V2KEVManager::GetSignalingManager().
//
// Adding the first signaling listener switches the library's signaling on;
// it stays on while any is registered (V2KEVManager::UnInitSDK switches it
// off). While it is off, no invitation is heard.
//
// Threads: every method may be called on any thread and returns at once.
// The manager tests no argument: the engine's refusals (6013 before
// InitSDK, 6014 before login, 6017 with the engine's text, 8010, 8011) and
// the server's codes reach OnError on the main queue, never inside the call.
// A null callback receives nothing.
#ifndef NEROVA_V2KEV_SIGNALING_MANAGER_H_
#define NEROVA_V2KEV_SIGNALING_MANAGER_H_

#include "nerova/V2KEVExport.h"

#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVListener.h"
#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVSignaling.h"
#include "nerova/V2KEVString.h"

class NEROVA_API V2KEVSignalingManager {
 public:
  virtual ~V2KEVSignalingManager() = default;

  // Adding a listener twice keeps one registration; removing one that was
  // never added does nothing.
  virtual void AddSignalingListener(V2KEVSignalingListener* listener) = 0;
  virtual void RemoveSignalingListener(V2KEVSignalingListener* listener) = 0;

  // The new invitation's ID at once, also when the send then fails (the
  // failure reaches OnError). |timeout| in seconds, 0 for no limit.
  virtual V2KEVString Invite(const V2KEVString& invitee, const V2KEVString& data, bool onlineUserOnly,
                             const V2KEVOfflinePushInfo& offlinePushInfo, int timeout,
                             V2KEVCallback* callback) = 0;
  virtual V2KEVString InviteInGroup(const V2KEVString& groupID, const NQV2KEVStringVector& inviteeList,
                                    const V2KEVString& data, bool onlineUserOnly, int timeout,
                                    V2KEVCallback* callback) = 0;
  virtual void Cancel(const V2KEVString& inviteID, const V2KEVString& data, V2KEVCallback* callback) = 0;
  virtual void Accept(const V2KEVString& inviteID, const V2KEVString& data, V2KEVCallback* callback) = 0;
  virtual void Reject(const V2KEVString& inviteID, const V2KEVString& data, V2KEVCallback* callback) = 0;
  // At once, on the calling thread: the invitation |message| carries; an
  // info with an empty inviteID when it carries none.
  virtual V2KEVSignalingInfo GetSignalingInfo(const V2KEVMessage& message) = 0;
  virtual void AddInvitedSignaling(const V2KEVSignalingInfo& info, V2KEVCallback* callback) = 0;
  virtual void ModifyInvitation(const V2KEVString& inviteID, const V2KEVString& data, V2KEVCallback* callback) = 0;
};

#endif  // NEROVA_V2KEV_SIGNALING_MANAGER_H_
