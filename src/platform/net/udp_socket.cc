#include "platform/net/udp_socket.h"

#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include <asio/error.hpp>

#include "platform/base/thread_task_runner_handle.h"
#include "platform/net/net_errors.h"
#include "platform/net/socket_options.h"

namespace net {

UDPSocket::UDPSocket() : socket_(base::ThreadTaskRunnerHandle::Get()->io_context()) {}

UDPSocket::~UDPSocket() { Close(); }

int UDPSocket::Open(AddressFamily family) {
  if (socket_.is_open()) return ERR_UNEXPECTED;
  if (family != ADDRESS_FAMILY_IPV4 && family != ADDRESS_FAMILY_IPV6) return ERR_ADDRESS_INVALID;
  std::error_code ec;
  socket_.open(family == ADDRESS_FAMILY_IPV6 ? asio::ip::udp::v6() : asio::ip::udp::v4(), ec);
  if (ec) return MapSystemError(ec);
  int rv = internal::PrepareDescriptor(NativeHandle());
  if (rv != OK) Close();
  return rv;
}

int UDPSocket::BindToDevice(const std::string& interface_name) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::BindToDevice(NativeHandle(), interface_name);
}

int UDPSocket::AllowAddressReuse() {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  int on = 1;
  if (setsockopt(NativeHandle(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) return MapSystemError(errno);
  return OK;
}

int UDPSocket::Bind(const IPEndPoint& address) {
  if (!address.address().IsValid()) return ERR_ADDRESS_INVALID;
  if (!socket_.is_open()) {
    int rv = Open(address.GetFamily());
    if (rv != OK) return rv;
  }
  return internal::BindToAddress(NativeHandle(), address);
}

int UDPSocket::Connect(const IPEndPoint& address) {
  if (connected_) return ERR_SOCKET_IS_CONNECTED;
  if (!address.address().IsValid() || address.address().IsZero()) return ERR_ADDRESS_INVALID;
  if (!socket_.is_open()) {
    int rv = Open(address.GetFamily());
    if (rv != OK) return rv;
  }
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  if (!address.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length)) return ERR_ADDRESS_INVALID;
  int result;
  do {
    result = ::connect(NativeHandle(), reinterpret_cast<sockaddr*>(&storage), length);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return MapSystemError(errno);
  connected_ = true;
  return OK;
}

void UDPSocket::Close() {
  weak_factory_.InvalidateWeakPtrs();
  std::error_code ignored;
  socket_.close(ignored);
  connected_ = false;
  receive_callback_.Reset();
  send_callback_.Reset();
  receive_buf_ = nullptr;
  send_buf_ = nullptr;
  receive_address_ = nullptr;
  send_address_.reset();
}

int UDPSocket::GetPeerAddress(IPEndPoint* address) const {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  return internal::GetPeerAddress(NativeHandle(), address);
}

int UDPSocket::GetLocalAddress(IPEndPoint* address) const {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::GetLocalAddress(NativeHandle(), address);
}

int UDPSocket::Read(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  return RecvFrom(buf, buf_len, nullptr, std::move(callback));
}

int UDPSocket::RecvFrom(IOBuffer* buf, int buf_len, IPEndPoint* address, CompletionOnceCallback callback) {
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (receive_callback_) return ERR_UNEXPECTED;
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  receive_buf_ = buf;
  receive_buf_len_ = buf_len;
  receive_address_ = address;
  int rv = DoReceive();
  if (rv != ERR_IO_PENDING) {
    receive_buf_ = nullptr;
    receive_address_ = nullptr;
    return rv;
  }
  receive_callback_ = std::move(callback);
  WaitForReceive();
  return ERR_IO_PENDING;
}

int UDPSocket::DoReceive() {
  sockaddr_storage storage;
  iovec iov{receive_buf_->data(), static_cast<std::size_t>(receive_buf_len_)};
  msghdr msg{};
  msg.msg_name = &storage;
  msg.msg_namelen = sizeof(storage);
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  ssize_t n;
  do {
    n = ::recvmsg(NativeHandle(), &msg, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return MapSystemError(errno);
  if (msg.msg_flags & MSG_TRUNC) return ERR_MSG_TOO_BIG;
  if (receive_address_ != nullptr &&
      !receive_address_->FromSockAddr(reinterpret_cast<sockaddr*>(&storage), msg.msg_namelen)) {
    return ERR_ADDRESS_INVALID;
  }
  return static_cast<int>(n);
}

void UDPSocket::WaitForReceive() {
  socket_.async_wait(asio::socket_base::wait_read, [weak = weak_factory_.GetWeakPtr()](const std::error_code& error) {
    if (UDPSocket* self = weak.get()) self->OnReceiveReady(error);
  });
}

void UDPSocket::OnReceiveReady(const std::error_code& error) {
  if (error == asio::error::operation_aborted || !receive_callback_) return;
  int rv = error ? MapSystemError(error) : DoReceive();
  if (rv == ERR_IO_PENDING) {
    WaitForReceive();
    return;
  }
  receive_buf_ = nullptr;
  receive_address_ = nullptr;
  std::move(receive_callback_).Run(rv);
}

int UDPSocket::Write(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (send_callback_) return ERR_UNEXPECTED;
  send_buf_ = buf;
  send_buf_len_ = buf_len;
  send_address_.reset();
  int rv = DoSend();
  if (rv != ERR_IO_PENDING) {
    send_buf_ = nullptr;
    return rv;
  }
  send_callback_ = std::move(callback);
  WaitForSend();
  return ERR_IO_PENDING;
}

int UDPSocket::SendTo(IOBuffer* buf, int buf_len, const IPEndPoint& address, CompletionOnceCallback callback) {
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (!address.address().IsValid()) return ERR_ADDRESS_INVALID;
  if (connected_) return ERR_SOCKET_IS_CONNECTED;
  if (send_callback_) return ERR_UNEXPECTED;
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  send_buf_ = buf;
  send_buf_len_ = buf_len;
  send_address_ = address;
  int rv = DoSend();
  if (rv != ERR_IO_PENDING) {
    send_buf_ = nullptr;
    send_address_.reset();
    return rv;
  }
  send_callback_ = std::move(callback);
  WaitForSend();
  return ERR_IO_PENDING;
}

int UDPSocket::DoSend() {
  sockaddr_storage storage;
  socklen_t length = 0;
  if (send_address_) {
    length = sizeof(storage);
    if (!send_address_->ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length)) return ERR_ADDRESS_INVALID;
  }
  ssize_t n;
  do {
    n = ::sendto(NativeHandle(), send_buf_->data(), static_cast<std::size_t>(send_buf_len_), MSG_NOSIGNAL,
                 send_address_ ? reinterpret_cast<sockaddr*>(&storage) : nullptr, length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return MapSystemError(errno);
  return static_cast<int>(n);
}

void UDPSocket::WaitForSend() {
  socket_.async_wait(asio::socket_base::wait_write, [weak = weak_factory_.GetWeakPtr()](const std::error_code& error) {
    if (UDPSocket* self = weak.get()) self->OnSendReady(error);
  });
}

void UDPSocket::OnSendReady(const std::error_code& error) {
  if (error == asio::error::operation_aborted || !send_callback_) return;
  int rv = error ? MapSystemError(error) : DoSend();
  if (rv == ERR_IO_PENDING) {
    WaitForSend();
    return;
  }
  send_buf_ = nullptr;
  send_address_.reset();
  std::move(send_callback_).Run(rv);
}

int UDPSocket::SetReceiveBufferSize(int32_t size) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::SetReceiveBufferSize(NativeHandle(), size);
}

int UDPSocket::SetSendBufferSize(int32_t size) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::SetSendBufferSize(NativeHandle(), size);
}

int UDPSocket::NativeHandle() const { return const_cast<asio::ip::udp::socket&>(socket_).native_handle(); }

}  // namespace net
