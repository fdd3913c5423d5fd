#include "platform/net/udp_socket.h"

#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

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
  int rv = MapSystemError(internal::ConnectToAddress(NativeHandle(), address));
  if (rv != OK) return rv;
  connected_ = true;
  return OK;
}

void UDPSocket::Close() {
  receive_.Cancel();
  send_.Cancel();
  std::error_code ignored;
  socket_.close(ignored);
  connected_ = false;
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
  return Receive(buf, buf_len, nullptr, std::move(callback));
}

int UDPSocket::RecvFrom(IOBuffer* buf, int buf_len, IPEndPoint* address, CompletionOnceCallback callback) {
  return Receive(buf, buf_len, address, std::move(callback));
}

int UDPSocket::Receive(IOBuffer* buf, int buf_len, IPEndPoint* address, CompletionOnceCallback callback) {
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (receive_.is_pending()) return ERR_UNEXPECTED;
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return receive_.Start(
      socket_, asio::socket_base::wait_read,
      [this, keep = base::scoped_refptr<IOBuffer>(buf), buf_len, address] {
        return DoReceive(keep.get(), buf_len, address);
      },
      std::move(callback));
}

int UDPSocket::DoReceive(IOBuffer* buf, int buf_len, IPEndPoint* address) {
  sockaddr_storage storage;
  iovec iov{buf->data(), static_cast<std::size_t>(buf_len)};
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
  if (address != nullptr && !address->FromSockAddr(reinterpret_cast<sockaddr*>(&storage), msg.msg_namelen)) {
    return ERR_ADDRESS_INVALID;
  }
  return static_cast<int>(n);
}

int UDPSocket::Write(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  return Send(buf, buf_len, std::nullopt, std::move(callback));
}

int UDPSocket::SendTo(IOBuffer* buf, int buf_len, const IPEndPoint& address, CompletionOnceCallback callback) {
  if (!address.address().IsValid()) return ERR_ADDRESS_INVALID;
  if (connected_) return ERR_SOCKET_IS_CONNECTED;
  return Send(buf, buf_len, address, std::move(callback));
}

int UDPSocket::Send(IOBuffer* buf, int buf_len, const std::optional<IPEndPoint>& address,
                    CompletionOnceCallback callback) {
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (send_.is_pending()) return ERR_UNEXPECTED;
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return send_.Start(
      socket_, asio::socket_base::wait_write,
      [this, keep = base::scoped_refptr<IOBuffer>(buf), buf_len, address] {
        return DoSend(keep.get(), buf_len, address);
      },
      std::move(callback));
}

int UDPSocket::DoSend(IOBuffer* buf, int buf_len, const std::optional<IPEndPoint>& address) {
  sockaddr_storage storage;
  socklen_t length = 0;
  if (address) {
    length = sizeof(storage);
    if (!address->ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length)) return ERR_ADDRESS_INVALID;
  }
  ssize_t n;
  do {
    n = ::sendto(NativeHandle(), buf->data(), static_cast<std::size_t>(buf_len), MSG_NOSIGNAL,
                 address ? reinterpret_cast<sockaddr*>(&storage) : nullptr, length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return MapSystemError(errno);
  return static_cast<int>(n);
}

int UDPSocket::SetReceiveBufferSize(int32_t size) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::SetReceiveBufferSize(NativeHandle(), size);
}

int UDPSocket::SetSendBufferSize(int32_t size) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::SetSendBufferSize(NativeHandle(), size);
}

int UDPSocket::SetSegmentSize(int size) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
#if defined(UDP_SEGMENT)
  if (setsockopt(NativeHandle(), IPPROTO_UDP, UDP_SEGMENT, &size, sizeof(size)) != 0) return MapSystemError(errno);
  return OK;
#else
  (void)size;
  return ERR_NOT_IMPLEMENTED;
#endif
}

int UDPSocket::NativeHandle() const { return const_cast<asio::ip::udp::socket&>(socket_).native_handle(); }

}  // namespace net
