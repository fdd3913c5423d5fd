// SendLongConnectionRequest: sends one request with a command and an
// optional body on the long connection and hands the answer to |callback|
// (logic thread). The modules' feature components all ask the server this
// way, so the packet is made in one place.
#ifndef NEROVA_CORE_ENGINE_UTIL_LONG_CONNECTION_REQUEST_H_
#define NEROVA_CORE_ENGINE_UTIL_LONG_CONNECTION_REQUEST_H_

#include <memory>

#include "core/network/sso/sso_response_callback.h"

void SendLongConnectionRequest(const char* command, std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body,
                               SsoResponseCallback callback);

#endif  // NEROVA_CORE_ENGINE_UTIL_LONG_CONNECTION_REQUEST_H_
