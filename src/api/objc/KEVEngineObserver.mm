#include "api/objc/KEVEngineObserver.h"

#include <Block.h>

#include "api/objc/KEVConvert.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/KEVWeakTable.h"
#include "api/objc/V2KEVSDKListener.h"

KEVEngineObserver::KEVEngineObserver()
    : sdk_listeners_([[KEVWeakTable alloc] init]),
      signaling_listeners_([[KEVWeakTable alloc] init]),
      sdk_listener_proxy_([[KEVWeakTable alloc] init]) {}

KEVEngineObserver::~KEVEngineObserver() {
  [sdk_listeners_ removeAllObjects];
  [signaling_listeners_ removeAllObjects];
  signaling_presence_callback_ = nullptr;
  if (log_listener_ != nullptr) Block_release(log_listener_);
  [sdk_listener_proxy_ release];
  [sdk_listeners_ release];
  [signaling_listeners_ release];
}

void KEVEngineObserver::DispatchToMainQueue(KEVMainBlock block) {
  std::weak_ptr<KEVEngineObserver> weak = weak_from_this();
  KEVDispatchMain(^{
    std::shared_ptr<KEVEngineObserver> strong = weak.lock();
    if (strong) block();
  });
}

void KEVEngineObserver::SetSDKListener(id listener) {
  // The posted block keeps the new listener alive until the change is made.
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{
    for (id old in [sdk_listener_proxy_ allObjects]) [sdk_listeners_ removeObject:old];
    [sdk_listener_proxy_ removeAllObjects];
    if (held.get() != nil) {
      [sdk_listeners_ addObject:held.get()];
      [sdk_listener_proxy_ addObject:held.get()];
    }
  });
}

void KEVEngineObserver::AddSDKListener(id listener) {
  if (listener == nil) return;
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{ [sdk_listeners_ addObject:held.get()]; });
}

void KEVEngineObserver::RemoveSDKListener(id listener) {
  if (listener == nil) return;
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{ [sdk_listeners_ removeObject:held.get()]; });
}

void KEVEngineObserver::AddSignalingListener(id listener) {
  if (listener == nil) return;
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{
    [signaling_listeners_ addObject:held.get()];
    if (signaling_presence_callback_) signaling_presence_callback_(true);
  });
}

void KEVEngineObserver::RemoveSignalingListener(id listener) {
  if (listener == nil) return;
  KEVRetained<id> held(listener);
  DispatchToMainQueue(^{
    [signaling_listeners_ removeObject:held.get()];
    if (signaling_presence_callback_) signaling_presence_callback_([signaling_listeners_ count] != 0);
  });
}

void KEVEngineObserver::SetLogListener(KEVLogBlock block) {
  KEVLogBlock copy = nullptr;
  if (block != nullptr) copy = Block_copy(block);
  if (log_listener_ != nullptr) Block_release(log_listener_);
  log_listener_ = copy;
}

void KEVEngineObserver::SetSignalingPresenceCallback(std::function<void(bool)> callback) {
  signaling_presence_callback_ = std::move(callback);
}

NSUInteger KEVEngineObserver::SDKListenerCount() const { return [sdk_listeners_ count]; }

void KEVEngineObserver::PostToSDKListeners(SEL selector) {
  DispatchToMainQueue(^{
    for (id listener in [sdk_listeners_ allObjects]) {
      if ([listener respondsToSelector:selector]) [listener performSelector:selector];
    }
  });
}

void KEVEngineObserver::OnConnecting() {
  KEVScopedPool pool;
  PostToSDKListeners(@selector(onConnecting));
}

void KEVEngineObserver::OnConnectSuccess() {
  KEVScopedPool pool;
  PostToSDKListeners(@selector(onConnectSuccess));
}

void KEVEngineObserver::OnConnectFailed(int32_t code, const std::string& message) {
  KEVScopedPool pool;
  // Text that is not valid UTF-8 gives nil, as on the phone.
  KEVRetained<NSString*> text([[[NSString alloc] initWithBytes:message.data()
                                                        length:message.size()
                                                      encoding:NSUTF8StringEncoding] autorelease]);
  DispatchToMainQueue(^{
    for (id listener in [sdk_listeners_ allObjects]) {
      if ([listener respondsToSelector:@selector(onConnectFailed:err:)]) {
        [(id<V2KEVSDKListener>)listener onConnectFailed:code err:text.get()];
      }
    }
  });
}

void KEVEngineObserver::OnConnectionClosed() {
  // Not an event of the app's listeners: the block posted keeps the order of
  // the main queue and calls nothing.
  DispatchToMainQueue(^{
  });
}

void KEVEngineObserver::OnKickedOffline() {
  KEVScopedPool pool;
  PostToSDKListeners(@selector(onKickedOffline));
}

void KEVEngineObserver::OnUserSigExpired() {
  KEVScopedPool pool;
  PostToSDKListeners(@selector(onUserSigExpired));
}

void KEVEngineObserver::OnLog(int level, const std::string& line) {
  KEVScopedPool pool;
  KEVRetained<NSString*> text([KEVConvert convertToOCString:line]);
  DispatchToMainQueue(^{
    if (log_listener_ != nullptr) log_listener_(level, text.get());
  });
}
