// im::ServerAddress: one server address of an address list (host or IP
// literal, port, channel kind, address family). A plain value type, ordered
// by host text then port for sets and maps.
#ifndef NEROVA_CORE_MODEL_SERVER_SERVER_ADDRESS_H_
#define NEROVA_CORE_MODEL_SERVER_SERVER_ADDRESS_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API ServerAddress {
 public:
  ServerAddress();
  // Both flags false.
  ServerAddress(std::string ip, uint16_t port);
  ServerAddress(std::string ip, uint16_t port, bool channel_type, bool is_ipv6);
  ServerAddress(const ServerAddress&);
  ServerAddress(ServerAddress&&) noexcept;
  ServerAddress& operator=(const ServerAddress&);
  ServerAddress& operator=(ServerAddress&&) noexcept;
  virtual ~ServerAddress();

  // By ip (byte-wise), then port; the two flags take no part, so addresses
  // that differ only in them are equivalent.
  bool operator<(const ServerAddress& other) const;
  // "%s:%hu".
  std::string ToString() const;

  std::string ip;
  // 0 means no port given.
  uint16_t port = 0;
  // false TCP, true QUIC.
  bool channel_type = false;
  bool is_ipv6 = false;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SERVER_SERVER_ADDRESS_H_
