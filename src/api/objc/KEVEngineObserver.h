// KEVEngineObserver: receives the engine's events and calls the app's
// listeners on the main queue. Events arrive on the engine's threads; the
// override converts its arguments there, then posts one block that sends the
// selector to every live listener of the matching table that implements it.
// The tables hold listeners weakly (KEVWeakTable) and change only on the main
// queue: add, remove and set post their change, so changes take effect in
// order with the events.
//
// This holds the SDK listeners (connection and login-state events), the
// signaling listeners (whose presence the manager forwards to the engine's
// user preference) and the log block. The other tables join with the
// managers that deliver their events.
//
// Ownership: created by V2KEVManager's init as a shared object (blocks it
// posts hold it weakly and do nothing once it is gone); the engine holds it
// through weak pointers only.
#ifndef NEROVA_API_OBJC_KEV_ENGINE_OBSERVER_H_
#define NEROVA_API_OBJC_KEV_ENGINE_OBSERVER_H_

#import <Foundation/Foundation.h>

#include <functional>
#include <memory>
#include <string>

#include "api/objc/KEVMainQueue.h"
#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/log/im_log_observer.h"

@class KEVWeakTable;

typedef void (^KEVLogBlock)(NSInteger level, NSString* log);

class KEVEngineObserver : public im::IMConnectionObserver,
                          public im::IMUserStatusObserver,
                          public im::IMLogObserver,
                          public std::enable_shared_from_this<KEVEngineObserver> {
 public:
  KEVEngineObserver();
  ~KEVEngineObserver() override;
  KEVEngineObserver(const KEVEngineObserver&) = delete;
  KEVEngineObserver& operator=(const KEVEngineObserver&) = delete;

  // The single set-style SDK listener: replaces the previous one in the SDK
  // table (nil only removes it); listeners that were only added stay.
  void SetSDKListener(id listener);
  void AddSDKListener(id listener);
  void RemoveSDKListener(id listener);
  void AddSignalingListener(id listener);
  void RemoveSignalingListener(id listener);

  // At once, on the calling thread: a copy of |block| (nil clears it).
  void SetLogListener(KEVLogBlock block);
  // At once: called on the main queue after each signaling-table change with
  // whether any signaling listener remains.
  void SetSignalingPresenceCallback(std::function<void(bool)> callback);

  // Runs |block| on the main queue while this observer lives.
  void DispatchToMainQueue(KEVMainBlock block);

  // Live member counts, read on the main queue (tests).
  NSUInteger SDKListenerCount() const;

  // im::IMConnectionObserver
  void OnConnecting() override;
  void OnConnectSuccess() override;
  void OnConnectFailed(int32_t code, const std::string& message) override;
  void OnConnectionClosed() override;
  // im::IMUserStatusObserver
  void OnKickedOffline() override;
  void OnUserSigExpired() override;
  // im::IMLogObserver
  void OnLog(int level, const std::string& line) override;

 private:
  // Sends |selector| without arguments to each SDK listener implementing it.
  void PostToSDKListeners(SEL selector);

  KEVWeakTable* sdk_listeners_;        // retained
  KEVWeakTable* signaling_listeners_;  // retained
  KEVWeakTable* sdk_listener_proxy_;   // retained; the set-style listener, weakly
  KEVLogBlock log_listener_ = nullptr; // a Block_copy
  std::function<void(bool)> signaling_presence_callback_;
};

#endif  // NEROVA_API_OBJC_KEV_ENGINE_OBSERVER_H_
