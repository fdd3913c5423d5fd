// Pushed quality-task bodies of arbitrary bytes. A decode must never read
// outside the body, must keep only usable targets and headers, and its task
// must print; the first byte picks the network's IP type, so both target
// rules are reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/network/quality/quality_detection_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const uint32_t ip_type = data[0] % 4;
  QualityDetectionTask task;
  if (!QualityDetectionCodec::Decode(im::basic::NQCopyOnWriteBuffer(data + 1, size - 1), ip_type, &task)) return 0;
  for (const im::ServerAddress& address : task.tcp_server_address_list) {
    if (address.port == 0 || address.ip.empty()) std::abort();
    if (address.is_ipv6 && ip_type != 2) std::abort();
  }
  for (const im::common::HttpURLAddress& address : task.http_url_address_list) {
    if (address.url.empty()) std::abort();
  }
  if (!task.tcp_server_address_list.empty() && !task.http_url_address_list.empty()) std::abort();
  for (const auto& [name, value] : task.http_headers.GetAll()) {
    if (name.empty() || value.empty()) std::abort();
  }
  (void)task.ToString();
  return 0;
}
