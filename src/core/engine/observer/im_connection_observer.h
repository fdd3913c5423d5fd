// im::IMConnectionObserver: what the app hears about the long connection:
// a connect attempt starts, it succeeded, it failed, the connection closed.
//
// Registered with im::IMEngine::SetConnectionObserver as a weak reference;
// the engine never owns it and skips it once it is gone. Called on the
// engine's logic thread ("im_logic_thread"); the interface layers move the
// calls to the main queue.
#ifndef NEROVA_CORE_ENGINE_OBSERVER_IM_CONNECTION_OBSERVER_H_
#define NEROVA_CORE_ENGINE_OBSERVER_IM_CONNECTION_OBSERVER_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API IMConnectionObserver {
 public:
  virtual ~IMConnectionObserver() = default;

  virtual void OnConnecting() = 0;
  virtual void OnConnectSuccess() = 0;
  virtual void OnConnectFailed(int32_t code, const std::string& message) = 0;
  virtual void OnConnectionClosed() = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_OBSERVER_IM_CONNECTION_OBSERVER_H_
