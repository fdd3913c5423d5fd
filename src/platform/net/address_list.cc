/*
 * Builds ordered end-point lists from plain addresses or a getaddrinfo() chain, and rewrites their
 * ports or prints them, keeping the source order throughout.
 */
#include "platform/net/address_list.h"

namespace net {

AddressList AddressList::CreateFromIPAddressList(const std::vector<IPAddress>& addresses, uint16_t port) {
  AddressList list;
  list.reserve(addresses.size());
  for (const IPAddress& address : addresses) list.push_back(IPEndPoint(address, port));
  return list;
}

AddressList AddressList::CreateFromAddrinfo(const addrinfo* head) {
  AddressList list;
  for (const addrinfo* ai = head; ai != nullptr; ai = ai->ai_next) {
    IPEndPoint endpoint;
    // FromSockAddr does the filtering: it refuses anything but a complete AF_INET or AF_INET6
    // address, and the port comes from the entry itself.
    if (ai->ai_addr != nullptr && endpoint.FromSockAddr(ai->ai_addr, ai->ai_addrlen)) {
      list.push_back(endpoint);
    }
  }
  return list;
}

void AddressList::SetPort(uint16_t port) {
  for (IPEndPoint& endpoint : endpoints_) endpoint = IPEndPoint(endpoint.address(), port);
}

std::string AddressList::ToString() const {
  std::string text;
  for (const IPEndPoint& endpoint : endpoints_) {
    if (!text.empty()) text += ",";
    text += endpoint.ToString();
  }
  return text;
}

}  // namespace net
