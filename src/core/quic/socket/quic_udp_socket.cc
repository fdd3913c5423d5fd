#include "core/quic/socket/quic_udp_socket.h"

#include "platform/net/net_errors.h"

namespace quic {

// The don't-fragment switch is not offered by the UDP socket of the
// platform layer; the stream factory accepts this answer.
int QuicUdpSocket::SetDoNotFragment() { return net::ERR_NOT_IMPLEMENTED; }

int QuicUdpSocket::Connect(const net::IPEndPoint& address) {
  int rv = socket_.Open(address.GetFamily());
  if (rv != net::OK) return rv;
  rv = socket_.Connect(address);
  if (rv != net::OK) return rv;
  net::IPEndPoint local;
  net::IPEndPoint peer;
  if (socket_.GetLocalAddress(&local) == net::OK) local_ = local;
  if (socket_.GetPeerAddress(&peer) == net::OK) peer_ = peer;
  return net::OK;
}

void QuicUdpSocket::Close() {
  socket_.Close();
  local_.reset();
  peer_.reset();
}

int QuicUdpSocket::GetPeerAddress(net::IPEndPoint* address) const {
  if (!peer_) return socket_.GetPeerAddress(address);
  *address = *peer_;
  return net::OK;
}

int QuicUdpSocket::GetLocalAddress(net::IPEndPoint* address) const {
  if (!local_) return socket_.GetLocalAddress(address);
  *address = *local_;
  return net::OK;
}

}  // namespace quic
