// DualNetworkUdpSocket: a QuicClientSocket made of two UDP sockets, one bound
// to the Wi-Fi interface and one to the cellular interface (SO_BINDTODEVICE),
// both connected to the same server. Every datagram is sent on both; a write
// succeeds as soon as one socket takes it. Datagrams from either socket are
// delivered in arrival order; those that arrive while no read waits are kept
// in a queue of at most kMaxQueuedDatagrams (the newest beyond it are
// dropped, as a full socket buffer would).
//
// A socket that did not connect, or whose descriptor failed, is left out:
// when the other one also fails the call reports that error instead of
// waiting for a completion that never comes. An error or an empty read on
// one socket while no read waits is dropped (the next Read asks again).
//
// Lives on "quic_network", owned by its session; completions are bound to a
// weak pointer and dropped after destruction.
#ifndef NEROVA_CORE_QUIC_SOCKET_DUAL_NETWORK_UDP_SOCKET_H_
#define NEROVA_CORE_QUIC_SOCKET_DUAL_NETWORK_UDP_SOCKET_H_

#include <array>
#include <deque>
#include <string>

#include "core/quic/socket/quic_client_socket.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/udp_socket.h"

namespace quic {

class DualNetworkUdpSocket : public QuicClientSocket {
 public:
  static constexpr size_t kMaxQueuedDatagrams = 256;
  static constexpr int kMaxDatagramSize = 65535;

  DualNetworkUdpSocket(std::string wifi_interface, std::string cellular_interface);
  DualNetworkUdpSocket(const DualNetworkUdpSocket&) = delete;
  DualNetworkUdpSocket& operator=(const DualNetworkUdpSocket&) = delete;
  ~DualNetworkUdpSocket() override;

  void Close() override;
  int GetPeerAddress(net::IPEndPoint* address) const override;
  int GetLocalAddress(net::IPEndPoint* address) const override;
  int SetDoNotFragment() override;
  int Connect(const net::IPEndPoint& address) override;
  bool IsBoundToNetworks() const override { return bound_; }
  int GetWifiBindResult() const override { return bind_result_[kWifi]; }
  int GetCellularBindResult() const override { return bind_result_[kCellular]; }
  int Read(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) override;
  // A datagram already queued from either leg; ERR_IO_PENDING when none is.
  int ReadIfReady(net::IOBuffer* buf, int buf_len) override;
  int Write(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) override;
  int SetReceiveBufferSize(int32_t size) override;
  int SetSendBufferSize(int32_t size) override;

  size_t queued_datagrams() const { return queue_.size(); }

 private:
  enum Side { kWifi = 0, kCellular = 1 };
  struct Leg {
    net::UDPSocket socket;
    bool connected = false;
    bool read_in_flight = false;
    scoped_refptr<net::IOBuffer> read_buffer;
    bool write_in_flight = false;
    scoped_refptr<net::IOBuffer> write_buffer;
  };

  // Binds one socket to the named interface: 0 or a net error.
  int BindToInterface(Side side, const std::string& name);
  // Starts a read on |side| when it is connected and idle: the result, or
  // ERR_IO_PENDING when it waits (or was not started).
  int StartRead(Side side, int buf_len);
  void OnReadComplete(Side side, int result);
  void OnWriteComplete(Side side, int result);
  void Enqueue(const char* data, int length);
  int DeliverQueued(net::IOBuffer* buf, int buf_len);

  const std::array<std::string, 2> interface_;
  std::array<Leg, 2> legs_;
  bool bound_ = false;
  std::array<int, 2> bind_result_{0, 0};
  std::deque<std::string> queue_;

  scoped_refptr<net::IOBuffer> waiting_read_buffer_;
  int waiting_read_length_ = 0;
  net::CompletionOnceCallback waiting_read_;
  net::CompletionOnceCallback waiting_write_;

  base::WeakPtrFactory<DualNetworkUdpSocket> weak_factory_{this};
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_SOCKET_DUAL_NETWORK_UDP_SOCKET_H_
