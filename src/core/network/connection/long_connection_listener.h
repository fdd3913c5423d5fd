// LongConnectionListener: how the engine (its observer proxy) hears about the
// long connection: connect attempts and results, the close, an expired login
// ticket, and every server push the transport does not handle itself.
//
// Called synchronously on the logic thread. The long connection holds each
// listener weakly: one that is destroyed simply drops out, so removing it
// first is good manners, not a requirement. Every operation does nothing by
// default.
#ifndef NEROVA_CORE_NETWORK_CONNECTION_LONG_CONNECTION_LISTENER_H_
#define NEROVA_CORE_NETWORK_CONNECTION_LONG_CONNECTION_LISTENER_H_

#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/weak_ptr.h"

class LongConnectionListener {
 public:
  LongConnectionListener() = default;
  LongConnectionListener(const LongConnectionListener&) = delete;
  LongConnectionListener& operator=(const LongConnectionListener&) = delete;
  virtual ~LongConnectionListener() = default;

  // A connect attempt starts (at open and before every reconnect).
  virtual void OnConnecting() {}
  // A channel connected.
  virtual void OnConnectSuccess() {}
  // The channel switcher gave up this attempt.
  virtual void OnConnectFailed(int32_t /*code*/, const std::string& /*message*/) {}
  // The long connection was closed.
  virtual void OnConnectionClosed() {}
  // The server answered -10001, -10003 or -10004: the login ticket expired.
  virtual void OnUserSigExpired() {}
  // A server push that the transport does not handle itself.
  virtual void OnReceivePush(const std::string& /*command*/, const im::basic::NQCopyOnWriteBuffer& /*body*/) {}
  // A received packet could not be read and answered no request: a push may
  // have been lost on the way.
  virtual void OnUndecodablePacket() {}

  // The handle the long connection keeps; invalid once this listener is gone.
  base::WeakPtr<LongConnectionListener> GetListenerWeakPtr() { return listener_weak_factory_.GetWeakPtr(); }

 private:
  base::WeakPtrFactory<LongConnectionListener> listener_weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_CONNECTION_LONG_CONNECTION_LISTENER_H_
