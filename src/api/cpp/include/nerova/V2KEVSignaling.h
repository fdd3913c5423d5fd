// The signaling value of the exported C++ interface: one invitation as a
// received signaling message describes it (V2KEVSignalingManager::
// GetSignalingInfo) or as the app hands it back to the library
// (V2KEVSignalingManager::AddInvitedSignaling).
//
// A plain value: the default constructor sets empty texts, an empty list,
// actionType 1 and timeout 0; a copy is deep. One thread uses it at a time.
#ifndef NEROVA_V2KEV_SIGNALING_H_
#define NEROVA_V2KEV_SIGNALING_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVString.h"

enum NEROVA_API V2KEVSignalingActionType : int32_t {
  V2KEV_SIGNALING_ACTION_TYPE_INVITE = 1,
  V2KEV_SIGNALING_ACTION_TYPE_CANCEL_INVITE = 2,
  V2KEV_SIGNALING_ACTION_TYPE_ACCEPT_INVITE = 3,
  V2KEV_SIGNALING_ACTION_TYPE_REJECT_INVITE = 4,
  V2KEV_SIGNALING_ACTION_TYPE_INVITE_TIMEOUT = 5,
};

class NEROVA_API V2KEVSignalingInfo {
 public:
  V2KEVSignalingInfo();
  V2KEVSignalingInfo(const V2KEVSignalingInfo& other);
  V2KEVSignalingInfo& operator=(const V2KEVSignalingInfo& other);
  ~V2KEVSignalingInfo();

  // Made by the library when the invitation is sent; empty when a message
  // carries no invitation.
  V2KEVString inviteID;
  // Empty for a one-to-one invitation.
  V2KEVString groupID;
  V2KEVString inviter;
  NQV2KEVStringVector inviteeList;
  // The app's data, carried unchanged.
  V2KEVString data;
  // What the message that carried the info did.
  V2KEVSignalingActionType actionType;
  // Seconds the invitation lives; 0 means no limit.
  uint32_t timeout;
};

#endif  // NEROVA_V2KEV_SIGNALING_H_
