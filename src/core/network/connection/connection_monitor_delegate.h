// ConnectionMonitorDelegate: how the connection monitor carries out its
// decisions. The long connection implements it; the monitor holds it without
// owning it, from ConnectionMonitor::Start to ConnectionMonitor::Stop. Called
// on the logic thread.
#ifndef NEROVA_CORE_NETWORK_CONNECTION_CONNECTION_MONITOR_DELEGATE_H_
#define NEROVA_CORE_NETWORK_CONNECTION_CONNECTION_MONITOR_DELEGATE_H_

#include <cstdint>

#include "core/network/sso/sso_response_callback.h"

class ConnectionMonitorDelegate {
 public:
  virtual ~ConnectionMonitorDelegate() = default;

  // Start a new connect cycle for |reason| (a connect-reason code).
  virtual void Reconnect(uint32_t reason) = 0;
  // Send an "OS.Hello" ping; |callback| receives its result exactly once.
  virtual void SendHello(SsoResponseCallback callback) = 0;
};

#endif  // NEROVA_CORE_NETWORK_CONNECTION_CONNECTION_MONITOR_DELEGATE_H_
