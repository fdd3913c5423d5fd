// Arbitrary bytes unpacked as a light and as a full SSO packet, with and
// without a login ticket: a decode must never read outside the bytes, and a
// body never inflates beyond the receive cap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"

namespace {

void Check(const uint8_t* data, size_t size) {
  SsoPacket light(true);
  light.UnpackBytes(data, size);
  SsoPacket full;
  const bool unpacked = full.UnpackBytes(data, size);
  if (unpacked && full.GetBody().size() > std::max(SsoPacket::kMaxInflatedSize, size)) std::abort();
  // From a buffer of its own the body may be a slice of it: the same body.
  const im::basic::NQCopyOnWriteBuffer owned(data, size);
  SsoPacket in_place;
  if (in_place.UnpackBuffer(owned) != unpacked || (unpacked && !(in_place.GetBody() == full.GetBody()))) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool logged_in = false;
  if (size > (1u << 20)) return 0;
  Check(data, size);
  // The same bytes behind a length field that matches, so the fuzzer reaches
  // the heads without guessing the length.
  std::string framed(4, '\0');
  const auto total = static_cast<uint32_t>(size + 4);
  framed[0] = static_cast<char>(total >> 24);
  framed[1] = static_cast<char>(total >> 16);
  framed[2] = static_cast<char>(total >> 8);
  framed[3] = static_cast<char>(total);
  framed.append(reinterpret_cast<const char*>(data), size);
  Check(reinterpret_cast<const uint8_t*>(framed.data()), framed.size());
  if (!logged_in) {
    // From the second input on, decode with a ticket whose tiny id is 1 and
    // whose key is 16 zero bytes, so the session types reach their ciphers.
    logged_in = true;
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetFileWriter([](const std::string&, std::string_view) { return true; });
    SystemConfig::TicketPtr ticket = SystemConfig::MakeEmptyTicket();
    ticket->user_id = "fuzz";
    ticket->tiny_id = 1;
    ticket->d2_key = std::string(16, '\0');
    config->SetLoginUserTicket(ticket);
  }
  return 0;
}
