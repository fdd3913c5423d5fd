/*
 * Runs a proxy handshake as a state machine on top of the base TCP socket: connect, write one
 * message, read its answer, and go round again until the subclass reports that the tunnel stands
 * or a step fails. DoLoop carries on while steps finish at once; a step that has to wait leaves in
 * next_state_ the step with which OnIOComplete resumes. An immediate result is returned by Connect
 * itself, a late one goes through FinishHandshake to the stored callback. After that established_
 * opens Read and Write to the TCP connection.
 */
#include "core/network/proxy/proxy_client_socket.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/time_delta.h"
#include "platform/net/net_errors.h"
#include "platform/net/string_io_buffer.h"

// The base socket gets the proxy's address, so its Connect reaches the proxy; the destination is
// only kept for the subclass to put into its messages.
ProxyClientSocket::ProxyClientSocket(std::string destination_host, uint16_t destination_port,
                                     const std::string& proxy_host, uint16_t proxy_port, std::string user_name,
                                     std::string password, int initial_read_capacity, int max_read_capacity)
    : net::TCPClientSocket(CommonUtil::MakeAddressList(proxy_host, proxy_port)),
      destination_host_(std::move(destination_host)),
      destination_port_(destination_port),
      user_name_(std::move(user_name)),
      password_(std::move(password)),
      initial_read_capacity_(initial_read_capacity),
      max_read_capacity_(max_read_capacity),
      read_buffer_(base::MakeRefCounted<net::GrowableIOBuffer>()) {}

ProxyClientSocket::~ProxyClientSocket() = default;

int ProxyClientSocket::Connect(net::CompletionOnceCallback callback) {
  // The checks answer at once; the socket contract keeps the callback for a
  // pending result only.
  if (user_name_.size() > kMaxCredentialSize) {
    // The length must fit one byte: 255 passes, 256 is refused.
    NEROVA_LOG(kLogError, "invalid username size:%zu, must less than 255", user_name_.size());
    return net::ERR_MALFORMED_IDENTITY;
  }
  if (password_.size() > kMaxCredentialSize) {
    NEROVA_LOG(kLogError, "invalid password size:%zu, must less than 255", password_.size());
    return net::ERR_MALFORMED_IDENTITY;
  }
  if (destination_host_.empty()) {
    NEROVA_LOG(kLogError, "destination host is empty");
    return net::ERR_INVALID_ARGUMENT;
  }
  if (established_) {
    NEROVA_LOG(kLogWarn, "proxy connection has been established");
    return net::OK;
  }
  // While a handshake waits, next_state_ holds its completion step. A second Connect going further
  // would reset the buffers and the phase under the pending operation.
  if (next_state_ != State::kNone) return net::ERR_UNEXPECTED;
  const int checked = CheckDestination();
  if (checked != net::OK) return checked;

  // The same object can connect again after a failure or Disconnect, so whatever an earlier
  // attempt left behind is cleared before the first step.
  write_buffer_ = nullptr;
  tunnel_bytes_.clear();
  read_buffer_->SetCapacity(initial_read_capacity_);
  read_buffer_->set_offset(0);
  ResetHandshake();
  next_state_ = State::kTcpConnect;
  const int result = DoLoop(net::OK);
  if (result == net::ERR_IO_PENDING) {
    // Only a pending handshake needs the callback and the timer. The timer is started once, so its
    // 10 seconds cover all the remaining steps together, not each one.
    connect_callback_ = std::move(callback);
    handshake_timer_.Start(FROM_HERE, base::Seconds(kHandshakeTimeoutSeconds),
                           base::BindOnce(&ProxyClientSocket::OnHandshakeTimeout, weak_factory_.GetWeakPtr()));
  } else if (result != net::OK) {
    net::TCPClientSocket::Disconnect();
  }
  return result;
}

// The callback is dropped without being run. Invalidating the weak pointers keeps a completion or
// timeout bound earlier from entering the state machine afterwards; a later Connect binds new
// ones.
void ProxyClientSocket::Disconnect() {
  established_ = false;
  net::TCPClientSocket::Disconnect();
  next_state_ = State::kNone;
  connect_callback_.Reset();
  handshake_timer_.Stop();
  write_buffer_ = nullptr;
  tunnel_bytes_.clear();
  weak_factory_.InvalidateWeakPtrs();
}

bool ProxyClientSocket::IsConnected() const {
  if (!established_) return false;
  // Tunnel bytes still held count as data waiting, as unread bytes would.
  return !tunnel_bytes_.empty() || net::TCPClientSocket::IsConnected();
}

// Held tunnel bytes are unread data, so a socket that has them is not idle even when the TCP
// connection is.
bool ProxyClientSocket::IsConnectedAndIdle() const {
  return established_ && tunnel_bytes_.empty() && net::TCPClientSocket::IsConnectedAndIdle();
}

int ProxyClientSocket::Read(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) {
  if (!established_) return net::ERR_SOCKET_NOT_CONNECTED;
  // Held bytes precede anything still in the TCP connection, so they are handed out first and at
  // once, without using the callback. With 10 held and a buf_len of 4, this returns 4 and keeps 6;
  // with a buf_len of 20 it returns 10 rather than waiting for more.
  if (!tunnel_bytes_.empty()) {
    if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return net::ERR_INVALID_ARGUMENT;
    const size_t count = std::min(tunnel_bytes_.size(), static_cast<size_t>(buf_len));
    std::memcpy(buf->data(), tunnel_bytes_.data(), count);
    tunnel_bytes_.erase(0, count);
    return static_cast<int>(count);
  }
  return net::TCPClientSocket::Read(buf, buf_len, std::move(callback));
}

int ProxyClientSocket::Write(net::IOBuffer* buf, int buf_len, net::CompletionOnceCallback callback) {
  // Before the tunnel stands, bytes would reach the proxy, not the server.
  if (!established_) return net::ERR_SOCKET_NOT_CONNECTED;
  return net::TCPClientSocket::Write(buf, buf_len, std::move(callback));
}

void ProxyClientSocket::KeepTunnelBytes(std::span<const uint8_t> bytes) {
  tunnel_bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Each result feeds the next step. next_state_ is cleared before a step runs, so a step that sets
// no successor ends the loop; failures and the established tunnel both end it this way.
int ProxyClientSocket::DoLoop(int result) {
  do {
    const State state = next_state_;
    next_state_ = State::kNone;
    switch (state) {
      case State::kTcpConnect:
        result = DoTcpConnect();
        break;
      case State::kTcpConnectComplete:
        result = DoTcpConnectComplete(result);
        break;
      case State::kWrite:
        result = DoWrite();
        break;
      case State::kWriteComplete:
        result = DoWriteComplete(result);
        break;
      case State::kRead:
        result = DoRead();
        break;
      case State::kReadComplete:
        result = DoReadComplete(result);
        break;
      case State::kNone:
        NEROVA_LOG(kLogError, "bad state");
        result = net::ERR_UNEXPECTED;
        break;
    }
  } while (result != net::ERR_IO_PENDING && next_state_ != State::kNone);
  return result;
}

int ProxyClientSocket::DoTcpConnect() {
  // Set before the call, so that an immediate result and a later OnIOComplete both continue with
  // the same step.
  next_state_ = State::kTcpConnectComplete;
  return net::TCPClientSocket::Connect(
      base::BindOnce(&ProxyClientSocket::OnIOComplete, weak_factory_.GetWeakPtr()));
}

int ProxyClientSocket::DoTcpConnectComplete(int result) {
  if (result < 0) return result;
  next_state_ = State::kWrite;
  return net::OK;
}

int ProxyClientSocket::DoWrite() {
  // A buffer still present means that the last write was partial, and its rest goes out without
  // calling BuildMessage again. Of a 20-byte message with 12 bytes taken, the next write offers 8.
  if (write_buffer_ == nullptr) {
    std::string message;
    const int built = BuildMessage(&message);
    if (built != net::OK) return built;
    // Read before the message is moved into its buffer, which leaves the string without its
    // contents.
    const int size = static_cast<int>(message.size());
    write_buffer_ = base::MakeRefCounted<net::DrainableIOBuffer>(
        base::MakeRefCounted<net::StringIOBuffer>(std::move(message)), size);
  }
  next_state_ = State::kWriteComplete;
  return net::TCPClientSocket::Write(write_buffer_.get(), write_buffer_->BytesRemaining(),
                                     base::BindOnce(&ProxyClientSocket::OnIOComplete, weak_factory_.GetWeakPtr()));
}

int ProxyClientSocket::DoWriteComplete(int result) {
  if (result < 0) return result;
  // Nothing moved: the connection cannot take the message.
  if (result == 0) return net::ERR_CONNECTION_CLOSED;
  write_buffer_->DidConsume(result);
  if (write_buffer_->BytesRemaining() > 0) {
    next_state_ = State::kWrite;
    return net::OK;
  }
  // Without a buffer the next DoWrite builds a new message; with the offset at 0 the coming answer
  // starts at the front of the read buffer.
  write_buffer_ = nullptr;
  read_buffer_->set_offset(0);
  next_state_ = State::kRead;
  return net::OK;
}

int ProxyClientSocket::DoRead() {
  const int received = read_buffer_->offset();
  const int limit = std::min(read_buffer_->RemainingCapacity(), ReadLimit(received));
  // A read of no bytes could not be told from a closed connection, so it is never issued.
  if (limit <= 0) {
    NEROVA_LOG(kLogError, "bad state");
    return net::ERR_UNEXPECTED;
  }
  next_state_ = State::kReadComplete;
  return net::TCPClientSocket::Read(read_buffer_.get(), limit,
                                    base::BindOnce(&ProxyClientSocket::OnIOComplete, weak_factory_.GetWeakPtr()));
}

int ProxyClientSocket::DoReadComplete(int result) {
  if (result < 0) return result;
  if (result == 0) {
    NEROVA_LOG_LIMITED(kLogError,
                       "receive 0-length datagram because of disconnected by operator system or router or server");
    return net::ERR_SOCKS_CONNECTION_FAILED;
  }
  if (result > read_buffer_->RemainingCapacity()) {
    NEROVA_LOG(kLogError, "receive datagram size:%d large than read buffer size:%d", result,
               read_buffer_->RemainingCapacity());
    return net::ERR_UNEXPECTED;
  }
  // The offset counts the bytes of this answer, so the span covers all of it so far, not just the
  // last read. The subclass therefore sees the answer from its first byte each time.
  read_buffer_->set_offset(read_buffer_->offset() + result);
  const std::span<char> filled = read_buffer_->span_before_offset();
  int error = net::ERR_SOCKS_CONNECTION_FAILED;
  switch (OnReplyBytes({reinterpret_cast<const uint8_t*>(filled.data()), filled.size()}, &error)) {
    case ReplyStep::kReadMore:
      if (read_buffer_->RemainingCapacity() == 0) {
        // The subclass bounds its answers below max_read_capacity_.
        read_buffer_->SetCapacity(std::min(read_buffer_->capacity() * 2, max_read_capacity_));
        if (read_buffer_->RemainingCapacity() == 0) return net::ERR_SOCKS_CONNECTION_FAILED;
      }
      next_state_ = State::kRead;
      return net::OK;
    case ReplyStep::kWriteNext:
      next_state_ = State::kWrite;
      return net::OK;
    case ReplyStep::kEstablished:
      // next_state_ stays kNone, so the loop ends with OK and Connect or FinishHandshake reports
      // it.
      established_ = true;
      return net::OK;
    case ReplyStep::kFailed:
      return error;
  }
  return net::ERR_UNEXPECTED;
}

// FinishHandshake may run a callback that destroys the socket, so no member may be touched after
// it.
void ProxyClientSocket::OnIOComplete(int result) {
  result = DoLoop(result);
  if (result != net::ERR_IO_PENDING) FinishHandshake(result);
}

void ProxyClientSocket::OnHandshakeTimeout() {
  if (next_state_ == State::kNone || established_) return;
  NEROVA_LOG_LIMITED(kLogError, "proxy handshake timeout|timeout:%ds|destination:%s:%hu", kHandshakeTimeoutSeconds,
                     destination_host_.c_str(), destination_port_);
  // Drops the pending read, write or connect of the handshake.
  net::TCPClientSocket::Disconnect();
  next_state_ = State::kNone;
  FinishHandshake(net::ERR_TIMED_OUT);
}

void ProxyClientSocket::FinishHandshake(int result) {
  handshake_timer_.Stop();
  write_buffer_ = nullptr;
  if (result != net::OK) {
    established_ = false;
    next_state_ = State::kNone;
    net::TCPClientSocket::Disconnect();
  }
  // The callback may destroy this socket: nothing follows it.
  if (connect_callback_.is_null()) return;
  // Moved out first, so that the member is free if the callback calls Connect again and the
  // callable survives if it destroys the socket.
  net::CompletionOnceCallback callback = std::move(connect_callback_);
  std::move(callback).Run(result);
}
