/*
 * Presents two UDP sockets as one datagram socket, each bound to its own network interface when
 * both names are given. Write sends a copy of the datagram on each connected leg that is not busy,
 * so the peer may receive it twice; QUIC discards the duplicate by its packet number. Read has at
 * most one read in flight per leg: a datagram goes straight to a waiting reader or else into
 * queue_, which later reads empty before they ask the sockets. Connect has to come first, because
 * it opens the sockets and marks the legs that Read and Write may use.
 */
#include "core/quic/socket/dual_network_udp_socket.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/quic/quic_log.h"
#include "platform/base/bind.h"
#include "platform/net/net_errors.h"

namespace quic {

DualNetworkUdpSocket::DualNetworkUdpSocket(std::string wifi_interface, std::string cellular_interface)
    : interface_{std::move(wifi_interface), std::move(cellular_interface)} {}

DualNetworkUdpSocket::~DualNetworkUdpSocket() = default;

// The flags are cleared along with the sockets because one left set would make StartRead and Write
// report ERR_IO_PENDING after a later Connect without asking the new socket.
void DualNetworkUdpSocket::Close() {
  for (Leg& leg : legs_) {
    leg.socket.Close();
    leg.connected = false;
    leg.read_in_flight = false;
    leg.write_in_flight = false;
  }
}

int DualNetworkUdpSocket::GetPeerAddress(net::IPEndPoint* address) const {
  return legs_[kWifi].socket.GetPeerAddress(address);
}

int DualNetworkUdpSocket::GetLocalAddress(net::IPEndPoint* address) const {
  return legs_[kWifi].socket.GetLocalAddress(address);
}

int DualNetworkUdpSocket::SetDoNotFragment() { return net::ERR_NOT_IMPLEMENTED; }

int DualNetworkUdpSocket::BindToInterface(Side side, const std::string& name) {
  if (name.empty()) {
    QUIC_LOG_ERROR("network_interface is invalid");
    return net::ERR_INVALID_ARGUMENT;
  }
  if (!legs_[side].socket.is_open()) {
    QUIC_LOG_ERROR("socket is invalid");
    return net::ERR_INVALID_HANDLE;
  }
  const int rv = legs_[side].socket.BindToDevice(name);
  if (rv != net::OK) {
    QUIC_LOG_ERROR("bind to device failed|network_interface_name:" + name + "|error code:" + std::to_string(rv));
  }
  return rv;
}

// One working leg is enough for success. An error is returned only when neither socket opens or
// neither connects.
int DualNetworkUdpSocket::Connect(const net::IPEndPoint& address) {
  const int wifi_open = legs_[kWifi].socket.Open(address.GetFamily());
  const int cellular_open = legs_[kCellular].socket.Open(address.GetFamily());
  if (wifi_open != net::OK && cellular_open != net::OK) return wifi_open;

  bound_ = false;
  // Binding has to precede the connect below, since connecting a UDP socket already chooses its
  // route and local address. A bind error is recorded and logged but does not end the attempt.
  if (!interface_[kWifi].empty() && !interface_[kCellular].empty()) {
    bound_ = true;
    bind_result_[kWifi] = BindToInterface(kWifi, interface_[kWifi]);
    bind_result_[kCellular] = BindToInterface(kCellular, interface_[kCellular]);
    QUIC_LOG_INFO("bind network|address:" + address.ToString() + "|wifi_network:" + interface_[kWifi] +
                  "|bind_wifi_error_code:" + std::to_string(bind_result_[kWifi]) +
                  "|xg_network:" + interface_[kCellular] +
                  "|bind_xg_error_code:" + std::to_string(bind_result_[kCellular]));
  }

  int first_error = net::OK;
  for (int side = kWifi; side <= kCellular; ++side) {
    Leg& leg = legs_[side];
    if (!leg.socket.is_open()) continue;
    const int rv = leg.socket.Connect(address);
    leg.connected = rv == net::OK;
    if (rv != net::OK && first_error == net::OK) first_error = rv;
  }
  if (!legs_[kWifi].connected && !legs_[kCellular].connected) {
    return first_error != net::OK ? first_error : net::ERR_FAILED;
  }
  return net::OK;
}

// Returns a byte count if either leg sent at once, with kWifi's taking precedence, then
// ERR_IO_PENDING if either leg is pending, and otherwise an error. For example, 1200 from kWifi
// and ERR_IO_PENDING from kCellular give 1200; the callback is not kept, and the later completion
// of kCellular only frees its buffer.
int DualNetworkUdpSocket::Write(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) {
  std::array<int, 2> result{net::ERR_SOCKET_NOT_CONNECTED, net::ERR_SOCKET_NOT_CONNECTED};
  for (int side = kWifi; side <= kCellular; ++side) {
    Leg& leg = legs_[side];
    if (!leg.connected) continue;
    // A leg takes one write at a time; while busy it is passed over for this datagram, which is
    // not queued for it.
    if (leg.write_in_flight) {
      result[side] = net::ERR_IO_PENDING;
      continue;
    }
    // Each leg sends from its own copy, because the caller may refill buf as soon as one leg has
    // succeeded, while the other is still sending.
    auto copy = base::MakeRefCounted<net::IOBuffer>(buf_len);
    std::memcpy(copy->data(), buf->data(), static_cast<size_t>(buf_len));
    const int rv = leg.socket.Write(copy.get(), buf_len,
                                    base::BindOnce(&DualNetworkUdpSocket::OnWriteComplete,
                                                   weak_factory_.GetWeakPtr(), static_cast<Side>(side)));
    if (rv == net::ERR_IO_PENDING) {
      leg.write_in_flight = true;
      leg.write_buffer = std::move(copy);
    }
    result[side] = rv;
  }
  int rv;
  if (result[kWifi] > 0) {
    rv = result[kWifi];
  } else if (result[kCellular] > 0) {
    rv = result[kCellular];
  } else if (result[kWifi] == net::ERR_IO_PENDING || result[kCellular] == net::ERR_IO_PENDING) {
    rv = net::ERR_IO_PENDING;
  } else {
    rv = legs_[kWifi].connected ? result[kWifi] : result[kCellular];
  }
  if (rv == net::ERR_IO_PENDING) waiting_write_ = std::move(callback);
  return rv;
}

void DualNetworkUdpSocket::OnWriteComplete(Side side, int result) {
  // The leg is released before the callback runs, so that a Write made from inside the callback
  // can use it. When both legs were pending, the first completion runs the callback.
  legs_[side].write_in_flight = false;
  legs_[side].write_buffer = nullptr;
  if (!waiting_write_.is_null()) std::move(waiting_write_).Run(result);
}

void DualNetworkUdpSocket::Enqueue(const char* data, int length) {
  // When the queue is full the newest datagram is dropped, which QUIC handles like any loss on the
  // network.
  if (queue_.size() >= kMaxQueuedDatagrams) return;
  queue_.emplace_back(data, static_cast<size_t>(length));
}

// The queue must not be empty. The datagram is removed before its size is checked, so one too big
// for buf is lost and the next read moves on to the one after it.
int DualNetworkUdpSocket::DeliverQueued(net::IOBuffer* buf, int buf_len) {
  std::string datagram = std::move(queue_.front());
  queue_.pop_front();
  if (static_cast<int>(datagram.size()) > buf_len) return net::ERR_MSG_TOO_BIG;
  std::memcpy(buf->data(), datagram.data(), datagram.size());
  return static_cast<int>(datagram.size());
}

// Data that arrives at once goes into queue_, so Read looks there and not at the return value to
// find it. Only a pending read keeps its buffer.
int DualNetworkUdpSocket::StartRead(Side side, int buf_len) {
  Leg& leg = legs_[side];
  if (!leg.connected) return net::ERR_SOCKET_NOT_CONNECTED;
  if (leg.read_in_flight) return net::ERR_IO_PENDING;
  leg.read_buffer = base::MakeRefCounted<net::IOBuffer>(buf_len);
  const int rv = leg.socket.Read(leg.read_buffer.get(), buf_len,
                                 base::BindOnce(&DualNetworkUdpSocket::OnReadComplete, weak_factory_.GetWeakPtr(), side));
  if (rv == net::ERR_IO_PENDING) {
    leg.read_in_flight = true;
    return rv;
  }
  if (rv > 0) Enqueue(leg.read_buffer->data(), rv);
  leg.read_buffer = nullptr;
  return rv;
}

int DualNetworkUdpSocket::Read(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) {
  if (!queue_.empty()) return DeliverQueued(buf, buf_len);
  const int read_length = std::min(buf_len, kMaxDatagramSize);
  // Both legs are asked even if the first has data. If they return 900 and 700 bytes at once, this
  // Read delivers the 900 and the next takes the 700 from the queue.
  const int wifi = StartRead(kWifi, read_length);
  const int cellular = StartRead(kCellular, read_length);
  if (!queue_.empty()) return DeliverQueued(buf, buf_len);
  // An error from one leg is not reported while the other still has a read pending.
  if (wifi != net::ERR_IO_PENDING && cellular != net::ERR_IO_PENDING) {
    return legs_[kWifi].connected ? wifi : cellular;
  }
  waiting_read_buffer_ = buf;
  waiting_read_length_ = buf_len;
  waiting_read_ = std::move(callback);
  return net::ERR_IO_PENDING;
}

// Starts no read on the sockets and registers no callback, so after ERR_IO_PENDING the caller
// needs Read to be told of new data.
int DualNetworkUdpSocket::ReadIfReady(net::IOBuffer* buf, int buf_len) {
  if (queue_.empty()) return net::ERR_IO_PENDING;
  return DeliverQueued(buf, buf_len);
}

void DualNetworkUdpSocket::OnReadComplete(Side side, int result) {
  Leg& leg = legs_[side];
  leg.read_in_flight = false;
  // The buffer and the flag are taken off the leg first, because the callback may call Read, which
  // starts a new read on this same leg.
  scoped_refptr<net::IOBuffer> data = std::move(leg.read_buffer);
  if (result > 0) {
    if (!waiting_read_.is_null()) {
      scoped_refptr<net::IOBuffer> target = std::move(waiting_read_buffer_);
      int rv = net::ERR_MSG_TOO_BIG;
      // The leg's read may have been started by an earlier Read with a larger buffer: 800 bytes
      // arriving for a reader with room for 500 give ERR_MSG_TOO_BIG.
      if (result <= waiting_read_length_) {
        std::memcpy(target->data(), data->data(), static_cast<size_t>(result));
        rv = result;
      }
      std::move(waiting_read_).Run(rv);
    } else {
      Enqueue(data->data(), result);
    }
    return;
  }
  // An error or an empty read reaches a waiting reader only; with nobody
  // waiting there is nothing to deliver it to, and the next Read asks the
  // socket again.
  if (!waiting_read_.is_null()) {
    waiting_read_buffer_ = nullptr;
    std::move(waiting_read_).Run(result);
  }
}

int DualNetworkUdpSocket::SetReceiveBufferSize(int32_t size) {
  const int wifi = legs_[kWifi].socket.is_open() ? legs_[kWifi].socket.SetReceiveBufferSize(size) : net::ERR_FAILED;
  const int cellular =
      legs_[kCellular].socket.is_open() ? legs_[kCellular].socket.SetReceiveBufferSize(size) : net::ERR_FAILED;
  // One leg accepting the size is enough; a leg that is not open counts as failed.
  return (wifi != net::OK && cellular != net::OK) ? wifi : net::OK;
}

int DualNetworkUdpSocket::SetSendBufferSize(int32_t size) {
  const int wifi = legs_[kWifi].socket.is_open() ? legs_[kWifi].socket.SetSendBufferSize(size) : net::ERR_FAILED;
  const int cellular =
      legs_[kCellular].socket.is_open() ? legs_[kCellular].socket.SetSendBufferSize(size) : net::ERR_FAILED;
  return (wifi != net::OK && cellular != net::OK) ? wifi : net::OK;
}

}  // namespace quic
