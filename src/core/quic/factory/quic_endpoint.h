// QuicEndpoint: an address attempt's key, an IP text and a port, ordered by
// text then port and written "ip:port" in logs. A value type.
#ifndef NEROVA_CORE_QUIC_FACTORY_QUIC_ENDPOINT_H_
#define NEROVA_CORE_QUIC_FACTORY_QUIC_ENDPOINT_H_

#include <cstdint>
#include <string>
#include <tuple>

namespace quic {

struct QuicEndpoint {
  std::string ip;
  uint16_t port = 0;

  bool empty() const { return ip.empty() && port == 0; }
  std::string ToString() const { return ip + ":" + std::to_string(port); }
  bool operator<(const QuicEndpoint& other) const { return std::tie(ip, port) < std::tie(other.ip, other.port); }
  bool operator==(const QuicEndpoint& other) const { return ip == other.ip && port == other.port; }
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_FACTORY_QUIC_ENDPOINT_H_
