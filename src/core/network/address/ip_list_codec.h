// IPListCodec: the framed protocol-buffer messages of the anycast address-list
// service. Encode builds the request frame the channel switcher POSTs; Decode
// reads the answer frame, which is also the body of the server's
// recommended-address push.
//
// Frame (numbers big-endian): 0x02, u32 total frame length (body + 14), eight
// zero bytes, the protocol-buffer body, 0x03.
//
// Stateless; any thread (the callers use it on the logic thread).
#ifndef NEROVA_CORE_NETWORK_ADDRESS_IP_LIST_CODEC_H_
#define NEROVA_CORE_NETWORK_ADDRESS_IP_LIST_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/server/server_address.h"

class IPListCodec {
 public:
  IPListCodec() = delete;

  // Bytes around the body: start marker, length, reserved, end marker.
  static constexpr std::size_t kFrameOverhead = 14;
  // Cache lifetime when the answer gives none.
  static constexpr uint32_t kDefaultCacheSeconds = 86400;
  // At most this many addresses are taken from one answer (QUIC first, then
  // TCP); the rest are dropped with a warning, so a hostile answer cannot
  // grow every later list walk without bound.
  static constexpr std::size_t kMaxAddresses = 1000;

  // The whole request frame. |number| is written as decimal text in field 2.
  static im::basic::NQCopyOnWriteBuffer Encode(uint32_t server_type, uint32_t app_id, uint64_t number,
                                               uint32_t network_type, bool want_quic);

  // The QUIC addresses of the answer, then its TCP addresses, each in the
  // order received. Out values are written only when the answer carries what
  // they stand for (QUIC enabled when a QUIC address came, control bits when
  // field 8 came, force use when field 6 came); cache seconds whenever the
  // frame decodes. Callers set them to 0 / false first. Any frame or body
  // fault logs at error level and gives an empty list with the out values
  // untouched. Null out pointers are allowed.
  static std::vector<im::ServerAddress> Decode(const im::basic::NQCopyOnWriteBuffer& buffer,
                                               uint32_t* cache_seconds, bool* force_use,
                                               bool* quic_enabled, uint32_t* dual_socket_control_bits);
};

#endif  // NEROVA_CORE_NETWORK_ADDRESS_IP_LIST_CODEC_H_
