// An ordered list of end points, as a name lookup gives them: a TCP client
// socket tries them in order. A plain value type: copy it freely and use it on
// any thread.
#ifndef NEROVA_PLATFORM_NET_ADDRESS_LIST_H_
#define NEROVA_PLATFORM_NET_ADDRESS_LIST_H_

#include <netdb.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/ip_endpoint.h"

namespace net {

class AddressList {
 public:
  using iterator = std::vector<IPEndPoint>::iterator;
  using const_iterator = std::vector<IPEndPoint>::const_iterator;

  AddressList() = default;
  explicit AddressList(const IPEndPoint& endpoint) : endpoints_{endpoint} {}
  explicit AddressList(std::vector<IPEndPoint> endpoints) : endpoints_(std::move(endpoints)) {}

  static AddressList CreateFromIPAddress(const IPAddress& address, uint16_t port) {
    return AddressList(IPEndPoint(address, port));
  }
  // One end point per address, in order, each with |port|.
  static AddressList CreateFromIPAddressList(const std::vector<IPAddress>& addresses, uint16_t port = 0);
  // The AF_INET and AF_INET6 entries of a getaddrinfo() result, in order;
  // entries of other families are skipped. A null |head| gives an empty list.
  static AddressList CreateFromAddrinfo(const addrinfo* head);

  // Sets the port of every end point.
  void SetPort(uint16_t port);

  std::size_t size() const { return endpoints_.size(); }
  bool empty() const { return endpoints_.empty(); }
  void clear() { endpoints_.clear(); }
  void reserve(std::size_t n) { endpoints_.reserve(n); }
  void push_back(const IPEndPoint& endpoint) { endpoints_.push_back(endpoint); }
  // REQUIRES: !empty() for front() and back(), index < size() for [].
  const IPEndPoint& front() const { return endpoints_.front(); }
  const IPEndPoint& back() const { return endpoints_.back(); }
  const IPEndPoint& operator[](std::size_t index) const { return endpoints_[index]; }
  IPEndPoint& operator[](std::size_t index) { return endpoints_[index]; }
  iterator begin() { return endpoints_.begin(); }
  iterator end() { return endpoints_.end(); }
  const_iterator begin() const { return endpoints_.begin(); }
  const_iterator end() const { return endpoints_.end(); }
  const std::vector<IPEndPoint>& endpoints() const { return endpoints_; }

  // The end points' texts joined by ",".
  std::string ToString() const;

  friend bool operator==(const AddressList&, const AddressList&) = default;

 private:
  std::vector<IPEndPoint> endpoints_;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_ADDRESS_LIST_H_
