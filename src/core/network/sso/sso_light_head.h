// SsoLightHead: the whole of a light SSO packet (the connection ping
// "OS.Hello" and its reply): total length, version, sequence, command, an
// extra text and the client's IPv4 address as the server saw it. Light
// packets are never enciphered and carry no body. Owned by its SsoPacket;
// logic thread.
//
// Wire layout (big-endian): u32 total length (this field included), u32
// version, u32 sequence, command and extra text each as a u8 length that
// counts its own byte followed by the text, u32 client IP.
#ifndef NEROVA_CORE_NETWORK_SSO_SSO_LIGHT_HEAD_H_
#define NEROVA_CORE_NETWORK_SSO_SSO_LIGHT_HEAD_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

class SsoLightHead {
 public:
  static constexpr uint32_t kVersion = 20210125;
  // Bytes of a light packet besides its two texts.
  static constexpr size_t kFixedSize = 18;
  // The longest text a u8 length prefix can carry.
  static constexpr size_t kMaxTextSize = 254;

  // The whole light packet into *out; false (nothing written) when a text is
  // longer than its one-byte length allows.
  bool Encode(im::basic::NQCopyOnWriteBuffer* out) const;
  // Decodes a whole received light packet. False when fewer than 4 bytes are
  // there, the total length differs from |size|, or a field does not fit.
  bool Decode(const uint8_t* data, size_t size);

  uint32_t version = kVersion;
  uint32_t sequence = 0;
  std::string command;
  std::string extra_text;
  uint32_t client_ip = 0;
};

#endif  // NEROVA_CORE_NETWORK_SSO_SSO_LIGHT_HEAD_H_
