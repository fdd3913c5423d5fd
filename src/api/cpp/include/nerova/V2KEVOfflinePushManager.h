// V2KEVOfflinePushManager: offline push for the exported C++ interface:
// registers the device's push token, and tells the service when the app
// goes to the background (with its unread count) and comes back. The app
// takes the one instance from V2KEVManager::GetOfflinePushManager().
//
// Threads: every method may be called on any thread and returns at once;
// the result reaches the callback on the main queue. No argument is tested
// here: the engine's refusals (6013 before InitSDK, 6014 before login) and
// the server's codes reach OnError unchanged. A null callback receives
// nothing.
#ifndef NEROVA_V2KEV_OFFLINE_PUSH_MANAGER_H_
#define NEROVA_V2KEV_OFFLINE_PUSH_MANAGER_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVBuffer.h"
#include "nerova/V2KEVCallback.h"

// The device's registration for offline push. Plain value: empty token, 0
// and 0 by default; copies are deep.
class NEROVA_API V2KEVOfflinePushConfig {
 public:
  V2KEVOfflinePushConfig();
  V2KEVOfflinePushConfig(const V2KEVOfflinePushConfig& other);
  V2KEVOfflinePushConfig& operator=(const V2KEVOfflinePushConfig& other);
  virtual ~V2KEVOfflinePushConfig();

  // The device token, all bytes.
  V2KEVBuffer token;
  int32_t businessID;
  // Tells the push service's own tokens (1) from the platform's device
  // tokens (0); sent as the token type.
  uint32_t isKelvoToken;
};

class NEROVA_API V2KEVOfflinePushManager {
 public:
  virtual ~V2KEVOfflinePushManager() = default;

  // A token without bytes or a businessID of 0 registers an empty token
  // (which turns offline push off for the device).
  virtual void SetOfflinePushConfig(const V2KEVOfflinePushConfig& config, V2KEVCallback* callback) = 0;
  virtual void DoBackground(uint32_t unreadCount, V2KEVCallback* callback) = 0;
  virtual void DoForeground(V2KEVCallback* callback) = 0;
};

#endif  // NEROVA_V2KEV_OFFLINE_PUSH_MANAGER_H_
