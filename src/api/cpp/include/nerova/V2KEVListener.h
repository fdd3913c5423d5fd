// The listener bases through which the exported C++ interface reports
// events: V2KEVSDKListener (connection and login state) and V2KEVLogListener
// (the library's log lines). The app derives, overrides the handlers it needs
// (every default body does nothing), owns the object and registers it with
// V2KEVManager (the log listener through V2KEVSDKConfig).
// V2KEVSDKListener also hears about the login user's profile, user statuses
// and profiles it follows, and the account-wide receive option.
//
// Threads: handlers run on the main queue only, one event after another in
// the order the library reported them.
//
// Lifetime: a listener is known to the library from its construction to its
// destruction. One destroyed while an event for it is queued is not called
// (the library logs "listener object has been destroyed"), also when a new
// listener has been built at the same address. A handler may add or remove
// listeners, itself included, and may destroy itself.
// Destroying a listener on another thread while one of its handlers runs
// waits until the handler returns, but only once the base destructor is
// reached: the derived part is already gone by then. Remove a listener (or
// call UnInitSDK) and let the main queue pass before destroying it elsewhere,
// or destroy it on the main queue.
#ifndef NEROVA_V2KEV_LISTENER_H_
#define NEROVA_V2KEV_LISTENER_H_

#include "nerova/V2KEVMessage.h"
#include "nerova/V2KEVString.h"
#include "nerova/V2KEVUser.h"

class V2KEVSDKListener {
 public:
  V2KEVSDKListener();
  V2KEVSDKListener(const V2KEVSDKListener&);
  V2KEVSDKListener& operator=(const V2KEVSDKListener&) { return *this; }
  virtual ~V2KEVSDKListener();

  virtual void OnConnecting() {}
  virtual void OnConnectSuccess() {}
  virtual void OnConnectFailed(int /*error_code*/, const V2KEVString& /*error_message*/) {}
  // Another device logged in with this user; the app decides to log in again.
  virtual void OnKickedOffline() {}
  // The user signature expired; the app makes a new one and logs in again.
  virtual void OnUserSigExpired() {}
  // The login user's own profile changed.
  virtual void OnSelfInfoUpdated(const V2KEVUserFullInfo& /*info*/) {}
  virtual void OnUserStatusChanged(const NQV2KEVUserStatusVector& /*userStatusList*/) {}
  virtual void OnUserInfoChanged(const NQV2KEVUserFullInfoVector& /*userInfoList*/) {}
  virtual void OnAllReceiveMessageOptChanged(const V2KEVReceiveMessageOptInfo& /*receiveMessageOptInfo*/) {}
  // Reserved for experimental notifications; the library does not call it.
  virtual void OnExperimentalNotify(const V2KEVString& /*key*/, const V2KEVString& /*data*/) {}
};

class V2KEVLogListener {
 public:
  V2KEVLogListener();
  V2KEVLogListener(const V2KEVLogListener&);
  V2KEVLogListener& operator=(const V2KEVLogListener&) { return *this; }
  virtual ~V2KEVLogListener();

  // |log_level|: 1 test to 7 assert, as the library writes it.
  virtual void OnLog(int /*log_level*/, const V2KEVString& /*log_content*/) {}
};

#endif  // NEROVA_V2KEV_LISTENER_H_
