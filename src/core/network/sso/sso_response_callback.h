// SsoResponseCallback: how a caller of the long connection (or of one of its
// parts) learns the end of one request. Run exactly once, on the logic thread,
// with (0, "", decoded response body) or with (error code, message, empty
// body). Running it consumes it; a request may be sent without one.
#ifndef NEROVA_CORE_NETWORK_SSO_SSO_RESPONSE_CALLBACK_H_
#define NEROVA_CORE_NETWORK_SSO_SSO_RESPONSE_CALLBACK_H_

#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/callback.h"

using SsoResponseCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body)>;

#endif  // NEROVA_CORE_NETWORK_SSO_SSO_RESPONSE_CALLBACK_H_
