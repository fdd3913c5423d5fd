#include "core/quic/socket/quic_udp_socket.h"

#include "platform/net/net_errors.h"

namespace quic {

// The don't-fragment switch is not offered by the UDP socket of the
// platform layer; the stream factory accepts this answer.
int QuicUdpSocket::SetDoNotFragment() { return net::ERR_NOT_IMPLEMENTED; }

int QuicUdpSocket::Connect(const net::IPEndPoint& address) {
  const int rv = socket_.Open(address.GetFamily());
  if (rv != net::OK) return rv;
  return socket_.Connect(address);
}

}  // namespace quic
