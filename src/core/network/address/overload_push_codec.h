// OverloadPushCodec: the body of the server's overload push, which names a
// command to freeze for a while (read by the frozen-command checker).
// Stateless; any thread (the caller uses it on the logic thread).
#ifndef NEROVA_CORE_NETWORK_ADDRESS_OVERLOAD_PUSH_CODEC_H_
#define NEROVA_CORE_NETWORK_ADDRESS_OVERLOAD_PUSH_CODEC_H_

#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

class OverloadPushCodec {
 public:
  OverloadPushCodec() = delete;

  // Fields: 1 command name, 2 frozen seconds, 3 error code, 4 error message;
  // an absent field gives the empty text or 0. False, with the out values
  // untouched, when the body is empty or does not parse. Null out pointers
  // are allowed.
  static bool Decode(const im::basic::NQCopyOnWriteBuffer& body, std::string* command, int32_t* frozen_seconds,
                     int32_t* error_code, std::string* error_message);
};

#endif  // NEROVA_CORE_NETWORK_ADDRESS_OVERLOAD_PUSH_CODEC_H_
