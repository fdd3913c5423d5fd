/*
 * Builds server addresses, orders them for sorted containers and prints them as host and port.
 */
#include "core/model/server/server_address.h"

#include <utility>

#include "core/model/internal/text_format.h"

namespace im {

ServerAddress::ServerAddress() = default;
ServerAddress::ServerAddress(const ServerAddress&) = default;
ServerAddress::ServerAddress(ServerAddress&&) noexcept = default;
ServerAddress& ServerAddress::operator=(const ServerAddress&) = default;
ServerAddress& ServerAddress::operator=(ServerAddress&&) noexcept = default;
ServerAddress::~ServerAddress() = default;

// In each initializer the outer name is the member and the inner one the parameter; the by-value
// text is moved in without a second copy.
ServerAddress::ServerAddress(std::string ip, uint16_t port) : ip(std::move(ip)), port(port) {}

ServerAddress::ServerAddress(std::string ip, uint16_t port, bool channel_type, bool is_ipv6)
    : ip(std::move(ip)), port(port), channel_type(channel_type), is_ipv6(is_ipv6) {}

// Port decides only when the host texts match: a:443 precedes b:80, and a:80 precedes a:443.
bool ServerAddress::operator<(const ServerAddress& other) const {
  if (ip != other.ip) return ip < other.ip;
  return port < other.port;
}

std::string ServerAddress::ToString() const { return internal::Format("%s:%hu", ip.c_str(), port); }

}  // namespace im
