// QuicUdpSocket: a QuicClientSocket over one connected net::UDPSocket, the
// plain kind used when no per-network binding is asked for. Lives on
// "quic_network", owned by its session.
#ifndef NEROVA_CORE_QUIC_SOCKET_QUIC_UDP_SOCKET_H_
#define NEROVA_CORE_QUIC_SOCKET_QUIC_UDP_SOCKET_H_

#include <optional>

#include "core/quic/socket/quic_client_socket.h"
#include "platform/net/udp_socket.h"

namespace quic {

class QuicUdpSocket : public QuicClientSocket {
 public:
  QuicUdpSocket() = default;
  QuicUdpSocket(const QuicUdpSocket&) = delete;
  QuicUdpSocket& operator=(const QuicUdpSocket&) = delete;
  ~QuicUdpSocket() override = default;

  void Close() override;
  // From the connect: the packet reader asks for both with every datagram.
  int GetPeerAddress(net::IPEndPoint* address) const override;
  int GetLocalAddress(net::IPEndPoint* address) const override;
  int SetDoNotFragment() override;
  // Opens the socket for the address's family and connects it.
  int Connect(const net::IPEndPoint& address) override;
  bool IsBoundToNetworks() const override { return false; }
  int GetWifiBindResult() const override { return 0; }
  int GetCellularBindResult() const override { return 0; }
  int Read(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) override {
    return socket_.Read(buf, buf_len, std::move(callback));
  }
  int Write(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) override {
    return socket_.Write(buf, buf_len, std::move(callback));
  }
  int SetReceiveBufferSize(int32_t size) override { return socket_.SetReceiveBufferSize(size); }
  int SetSendBufferSize(int32_t size) override { return socket_.SetSendBufferSize(size); }
  int SetSegmentSize(int size) override { return socket_.SetSegmentSize(size); }
  int EnableReceiveCoalescing() override { return socket_.EnableReceiveCoalescing(); }
  int ReadIfReady(net::IOBuffer* buf, int buf_len) override { return socket_.ReadIfReady(buf, buf_len); }
  int ReadIfReadyInPlace(const char** data) override { return socket_.ReadIfReadyInPlace(data); }

 private:
  net::UDPSocket socket_;
  // Both ends of the connected socket; unset before Connect and after Close.
  std::optional<net::IPEndPoint> local_;
  std::optional<net::IPEndPoint> peer_;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_SOCKET_QUIC_UDP_SOCKET_H_
