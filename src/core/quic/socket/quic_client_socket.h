// QuicClientSocket: the datagram socket under one QUIC connection, as the
// session, the packet reader and the packet writer see it. Two kinds:
// QuicUdpSocket (one connected UDP socket) and DualNetworkUdpSocket (one
// socket per network, every datagram sent on both). Made by
// QuicSocketFactory, owned by the session, used on "quic_network" only.
// Read and Write keep the contract of net::UDPSocket: a result at once, or
// ERR_IO_PENDING and the callback later on this thread.
#ifndef NEROVA_CORE_QUIC_SOCKET_QUIC_CLIENT_SOCKET_H_
#define NEROVA_CORE_QUIC_SOCKET_QUIC_CLIENT_SOCKET_H_

#include <cstdint>

#include "platform/net/completion_once_callback.h"
#include "platform/net/io_buffer.h"
#include "platform/net/ip_endpoint.h"
#include "platform/net/net_errors.h"

namespace quic {

class QuicClientSocket {
 public:
  virtual ~QuicClientSocket() = default;

  virtual void Close() = 0;
  virtual int GetPeerAddress(net::IPEndPoint* address) const = 0;
  virtual int GetLocalAddress(net::IPEndPoint* address) const = 0;
  // ERR_NOT_IMPLEMENTED where the platform has no such option.
  virtual int SetDoNotFragment() = 0;
  virtual int Connect(const net::IPEndPoint& address) = 0;
  virtual bool IsBoundToNetworks() const = 0;
  virtual int GetWifiBindResult() const = 0;
  virtual int GetCellularBindResult() const = 0;
  virtual int Read(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) = 0;
  virtual int Write(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) = 0;
  virtual int SetReceiveBufferSize(int32_t size) = 0;
  virtual int SetSendBufferSize(int32_t size) = 0;
  // Lets each later Write longer than |size| carry several datagrams of
  // |size| bytes (the last may be shorter); 0 makes every Write one datagram
  // again. ERR_NOT_IMPLEMENTED where the socket cannot.
  virtual int SetSegmentSize(int size) {
    (void)size;
    return net::ERR_NOT_IMPLEMENTED;
  }
  // Lets the socket take a burst of datagrams from the system at once; Read
  // still hands out one datagram per call. ERR_NOT_IMPLEMENTED where the
  // socket cannot.
  virtual int EnableReceiveCoalescing() { return net::ERR_NOT_IMPLEMENTED; }
  // A datagram the socket already holds (taken from the system with an
  // earlier one), handed out without waiting or a callback; ERR_IO_PENDING
  // when it holds none, and Read then asks the system.
  virtual int ReadIfReady(net::IOBuffer* buf, int buf_len) {
    (void)buf;
    (void)buf_len;
    return net::ERR_IO_PENDING;
  }
  // As ReadIfReady, without the copy: |*data| points at the datagram inside
  // the socket, valid until the socket's next read or its close.
  // ERR_NOT_IMPLEMENTED where the socket cannot (ReadIfReady then copies).
  virtual int ReadIfReadyInPlace(const char** data) {
    (void)data;
    return net::ERR_NOT_IMPLEMENTED;
  }
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_SOCKET_QUIC_CLIENT_SOCKET_H_
