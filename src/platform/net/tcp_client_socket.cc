/*
 * Connects through a list of end points one at a time, then moves bytes over the descriptor that
 * succeeded. Settings are remembered, and each attempt opens a fresh descriptor and applies them
 * to it. A pending attempt resumes in OnConnectReady, which finishes the connect or carries on
 * with the next end point. Read and Write each hand a non-blocking attempt to their own
 * PendingSocketOperation, which repeats it until it stops answering ERR_IO_PENDING. Disconnect
 * returns the socket to idle but keeps the settings for a later Connect.
 */
#include "platform/net/tcp_client_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include <asio/error.hpp>

#include "platform/base/thread_task_runner_handle.h"
#include "platform/net/net_errors.h"
#include "platform/net/socket_options.h"

namespace net {

TCPClientSocket::TCPClientSocket(const AddressList& addresses)
    : addresses_(addresses), socket_(base::ThreadTaskRunnerHandle::Get()->io_context()) {}

TCPClientSocket::~TCPClientSocket() { TCPClientSocket::Disconnect(); }

int TCPClientSocket::Bind(const IPEndPoint& address) {
  if (state_ != State::kIdle) return ERR_SOCKET_IS_CONNECTED;
  if (!address.address().IsValid()) return ERR_ADDRESS_INVALID;
  bind_address_ = address;
  return OK;
}

int TCPClientSocket::BindToDevice(const std::string& interface_name) {
  if (state_ != State::kIdle) return ERR_SOCKET_IS_CONNECTED;
  if (!internal::IsValidInterfaceName(interface_name)) return ERR_INVALID_ARGUMENT;
  bind_device_ = interface_name;
  return OK;
}

int TCPClientSocket::Connect(CompletionOnceCallback callback) {
  if (state_ == State::kConnected) return OK;
  if (state_ == State::kConnecting) return ERR_UNEXPECTED;
  if (addresses_.empty()) return ERR_ADDRESS_INVALID;
  int rv = StartAttempts(0, ERR_ADDRESS_INVALID);
  // Storing the callback after the attempts have started is in time, because Asio never runs a
  // wait handler from within async_wait.
  if (rv == ERR_IO_PENDING) connect_callback_ = std::move(callback);
  return rv;
}

// Connect enters at index 0, OnConnectReady at the index after the failed one, with that attempt's
// error. If no end point is left, the loop does not run and that error is the result.
int TCPClientSocket::StartAttempts(std::size_t index, int last_error) {
  for (; index < addresses_.size(); ++index) {
    int rv = StartAttempt(addresses_[index]);
    if (rv == OK) {
      state_ = State::kConnected;
      return OK;
    }
    if (rv == ERR_IO_PENDING) {
      state_ = State::kConnecting;
      attempt_index_ = index;
      WaitForConnect();
      return ERR_IO_PENDING;
    }
    // The next attempt opens the same socket object again, perhaps for the other address family,
    // and Asio refuses to open one that is still open.
    CloseSocket();
    last_error = rv;
  }
  state_ = State::kIdle;
  return last_error;
}

int TCPClientSocket::StartAttempt(const IPEndPoint& endpoint) {
  // The all-zero address would reach this host on Linux; it is never a
  // server's address, and callers use it as a placeholder for "none".
  if (!endpoint.address().IsValid() || endpoint.address().IsZero()) return ERR_ADDRESS_INVALID;
  int rv = OpenSocket(endpoint);
  if (rv != OK) return rv;
  // Success at once maps to OK; EINPROGRESS maps to ERR_IO_PENDING, which makes StartAttempts
  // wait.
  return MapConnectError(internal::ConnectToAddress(NativeHandle(), endpoint));
}

int TCPClientSocket::OpenSocket(const IPEndPoint& endpoint) {
  if (bind_address_ && bind_address_->GetFamily() != endpoint.GetFamily()) return ERR_ADDRESS_INVALID;
  std::error_code ec;
  socket_.open(endpoint.address().IsIPv6() ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), ec);
  if (ec) return MapSystemError(ec);
  int rv = internal::PrepareDescriptor(NativeHandle());
  if (rv == OK) rv = ApplyOptions();
  return rv;
}

int TCPClientSocket::ApplyOptions() {
  int fd = NativeHandle();
  int rv = OK;
  // The device, buffer sizes and local address are mandatory: the first refusal skips the rest and
  // fails the attempt. They must be set before connect(), which would otherwise pick a local
  // address itself.
  if (!bind_device_.empty()) rv = internal::BindToDevice(fd, bind_device_);
  if (rv == OK && receive_buffer_size_) rv = internal::SetReceiveBufferSize(fd, *receive_buffer_size_);
  if (rv == OK && send_buffer_size_) rv = internal::SetSendBufferSize(fd, *send_buffer_size_);
  if (rv == OK && bind_address_) rv = internal::BindToAddress(fd, *bind_address_);
  if (rv != OK) return rv;
  // No-delay and keep-alive are hints; a refusal does not stop the connect.
  if (no_delay_) SetNoDelay(*no_delay_);
  // Replaying the stored value leaves it unchanged: 30 calls (true, 30) and stores 30, 0 calls
  // (false, 0) and stores 0.
  if (keep_alive_delay_) SetKeepAlive(*keep_alive_delay_ > 0, *keep_alive_delay_);
  return OK;
}

void TCPClientSocket::CloseSocket() {
  std::error_code ignored;
  socket_.close(ignored);
}

void TCPClientSocket::WaitForConnect() {
  // A connecting descriptor becomes writable on failure as well as on success, so this wait only
  // tells that the attempt has ended.
  socket_.async_wait(asio::socket_base::wait_write,
                     [weak = weak_factory_.GetWeakPtr()](const std::error_code& error) {
                       if (TCPClientSocket* self = weak.get()) self->OnConnectReady(error);
                     });
}

void TCPClientSocket::OnConnectReady(const std::error_code& error) {
  if (error == asio::error::operation_aborted) return;
  int rv;
  if (error) {
    rv = MapSystemError(error);
  } else {
    int os_error = 0;
    socklen_t length = sizeof(os_error);
    // SO_ERROR holds the outcome of the connect, and reading it clears it, so it must be read only
    // once per attempt.
    if (getsockopt(NativeHandle(), SOL_SOCKET, SO_ERROR, &os_error, &length) != 0) os_error = errno;
    rv = os_error == 0 ? OK : MapConnectError(os_error);
  }
  if (rv != OK) {
    CloseSocket();
    rv = StartAttempts(attempt_index_ + 1, rv);
    // The stored callback stays in place for the next attempt, so the caller hears only the final
    // result.
    if (rv == ERR_IO_PENDING) return;
  } else {
    state_ = State::kConnected;
  }
  // The state is settled before this call, since the callback may read, reconnect or destroy the
  // socket. No member may be touched after it.
  std::move(connect_callback_).Run(rv);
}

void TCPClientSocket::Disconnect() {
  weak_factory_.InvalidateWeakPtrs();
  CloseSocket();
  state_ = State::kIdle;
  connect_callback_.Reset();
  // Both operations hold weak pointers of their own, so invalidating this class's factory does not
  // reach them; without Cancel they would stay pending and block reads and writes after a
  // reconnect.
  read_.Cancel();
  write_.Cancel();
}

int TCPClientSocket::Peek() const {
  char byte;
  ssize_t n;
  do {
    // MSG_PEEK leaves the byte queued, so a later Read still gets it.
    n = ::recv(NativeHandle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<int>(n);
  return MapSystemError(errno);
}

bool TCPClientSocket::IsConnected() const {
  if (state_ != State::kConnected || !socket_.is_open()) return false;
  int rv = Peek();
  // Unread data hides a close behind it: recv gives 0 only once the queue is drained.
  return rv > 0 || rv == ERR_IO_PENDING;
}

bool TCPClientSocket::IsConnectedAndIdle() const {
  if (state_ != State::kConnected || !socket_.is_open()) return false;
  return Peek() == ERR_IO_PENDING;
}

int TCPClientSocket::GetPeerAddress(IPEndPoint* address) const {
  if (state_ != State::kConnected || !socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::GetPeerAddress(NativeHandle(), address);
}

int TCPClientSocket::GetLocalAddress(IPEndPoint* address) const {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::GetLocalAddress(NativeHandle(), address);
}

int TCPClientSocket::Read(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) {
  // A zero length must be refused, as recv would return 0 for it and look like the end of the
  // stream.
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (read_.is_pending()) return ERR_UNEXPECTED;
  if (state_ != State::kConnected) return ERR_SOCKET_NOT_CONNECTED;
  // The attempt owns a reference to the buffer for as long as it is pending. The plain this
  // pointer suffices because read_ is a member and ends with the socket.
  return read_.Start(
      socket_, asio::socket_base::wait_read,
      [this, keep = base::scoped_refptr<IOBuffer>(buf), buf_len] { return DoRead(keep.get(), buf_len); },
      std::move(callback));
}

int TCPClientSocket::DoRead(IOBuffer* buf, int buf_len) {
  ssize_t n;
  // EINTR is retried here because MapSystemError has no case for it and would report ERR_FAILED.
  do {
    n = ::recv(NativeHandle(), buf->data(), static_cast<std::size_t>(buf_len), 0);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<int>(n);
  return MapSystemError(errno);
}

int TCPClientSocket::Write(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) {
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (write_.is_pending()) return ERR_UNEXPECTED;
  if (state_ != State::kConnected) return ERR_SOCKET_NOT_CONNECTED;
  return write_.Start(
      socket_, asio::socket_base::wait_write,
      [this, keep = base::scoped_refptr<IOBuffer>(buf), buf_len] { return DoWrite(keep.get(), buf_len); },
      std::move(callback));
}

// A short count is a final result: if the kernel takes 4000 of 10000 bytes, 4000 is reported and
// the rest is not retried.
int TCPClientSocket::DoWrite(IOBuffer* buf, int buf_len) {
  ssize_t n;
  do {
    // MSG_NOSIGNAL: a closed peer gives EPIPE instead of killing the process.
    n = ::send(NativeHandle(), buf->data(), static_cast<std::size_t>(buf_len), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<int>(n);
  return MapSystemError(errno);
}

int TCPClientSocket::SetReceiveBufferSize(int32_t size) {
  if (size < 0) return ERR_INVALID_ARGUMENT;
  // The size is kept even if the open socket refuses it, and later attempts will apply it again.
  receive_buffer_size_ = size;
  return socket_.is_open() ? internal::SetReceiveBufferSize(NativeHandle(), size) : OK;
}

int TCPClientSocket::SetSendBufferSize(int32_t size) {
  if (size < 0) return ERR_INVALID_ARGUMENT;
  send_buffer_size_ = size;
  return socket_.is_open() ? internal::SetSendBufferSize(NativeHandle(), size) : OK;
}

bool TCPClientSocket::SetNoDelay(bool no_delay) {
  no_delay_ = no_delay;
  // Without an open socket, true only means that the choice was stored.
  if (!socket_.is_open()) return true;
  int value = no_delay ? 1 : 0;
  return setsockopt(NativeHandle(), IPPROTO_TCP, TCP_NODELAY, &value, sizeof(value)) == 0;
}

bool TCPClientSocket::SetKeepAlive(bool enable, int delay_seconds) {
  // Both arguments fold into one number: (true, 30) stores 30, (true, 0) stores 1 and (false, 30)
  // stores 0. The minimum of 1 keeps an enabled setting distinct from off when ApplyOptions
  // replays it.
  keep_alive_delay_ = enable ? (delay_seconds > 0 ? delay_seconds : 1) : 0;
  if (!socket_.is_open()) return true;
  int fd = NativeHandle();
  int on = enable ? 1 : 0;
  if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof(on)) != 0) return false;
  if (!enable) return true;
  int delay = *keep_alive_delay_;
  // One delay serves twice: with 30, the first probe follows 30 idle seconds and unanswered probes
  // repeat every 30.
  return setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &delay, sizeof(delay)) == 0 &&
         setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &delay, sizeof(delay)) == 0;
}

int TCPClientSocket::NativeHandle() const {
  // Asio's native_handle() is not const; the cast lets const methods such as Peek use the
  // descriptor.
  return const_cast<asio::ip::tcp::socket&>(socket_).native_handle();
}

}  // namespace net
