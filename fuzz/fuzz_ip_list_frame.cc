// Address-list frames of arbitrary bytes, as an anycast answer or a pushed
// list would bring them. A decode must never read outside the frame, must
// stay within the address bound, and must put QUIC addresses first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/network/address/ip_list_codec.h"

namespace {

void Check(const im::basic::NQCopyOnWriteBuffer& buffer) {
  uint32_t cache_seconds = 0;
  bool force_use = false;
  bool quic_enabled = false;
  uint32_t bits = 0;
  const auto list = IPListCodec::Decode(buffer, &cache_seconds, &force_use, &quic_enabled, &bits);
  if (list.size() > IPListCodec::kMaxAddresses) std::abort();
  if (quic_enabled && (list.empty() || !list.front().channel_type)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Check(im::basic::NQCopyOnWriteBuffer(data, size));
  // The same bytes as the body of a well-formed frame, so the fuzzer reaches
  // the body without guessing the length field.
  const size_t total = size + 14;
  im::basic::NQCopyOnWriteBuffer frame(total, total);
  uint8_t* out = frame.data();
  out[0] = 0x02;
  out[1] = static_cast<uint8_t>(total >> 24);
  out[2] = static_cast<uint8_t>(total >> 16);
  out[3] = static_cast<uint8_t>(total >> 8);
  out[4] = static_cast<uint8_t>(total);
  for (size_t i = 0; i < size; ++i) out[13 + i] = data[i];
  out[total - 1] = 0x03;
  Check(frame);
  return 0;
}
