/*
 * Wraps system calls on a raw descriptor and turns their failures into net errors. Connecting is
 * the exception: it hands back the bare errno, so that the caller picks the mapping. Addresses
 * pass through a sockaddr_storage, which has room for IPv4 and IPv6 alike.
 */
#include "platform/net/socket_options.h"

#include <fcntl.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/net/net_errors.h"

namespace net::internal {
namespace {

int SetIntOption(int fd, int level, int name, int value) {
  if (setsockopt(fd, level, name, &value, sizeof(value)) != 0) return MapSystemError(errno);
  return OK;
}

}  // namespace

int SetReceiveBufferSize(int fd, int32_t size) {
  if (size < 0) return ERR_INVALID_ARGUMENT;
  return SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, size);
}

int SetSendBufferSize(int fd, int32_t size) {
  if (size < 0) return ERR_INVALID_ARGUMENT;
  return SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, size);
}

int PrepareDescriptor(int fd) {
  int flags = fcntl(fd, F_GETFL);
  // F_SETFL replaces the status flags as a set, so the current ones are read first and O_NONBLOCK
  // is added. On a blocking descriptor a read with no data would stall the whole thread instead of
  // giving EAGAIN.
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return MapSystemError(errno);
  int fd_flags = fcntl(fd, F_GETFD);
  if (fd_flags < 0 || fcntl(fd, F_SETFD, fd_flags | FD_CLOEXEC) != 0) return MapSystemError(errno);
  return OK;
}

bool IsValidInterfaceName(const std::string& interface_name) {
  // IFNAMSIZ counts the closing NUL: 16 on Linux leaves 15 bytes for the name. A NUL inside would
  // make the system see a shorter name than the one checked.
  return !interface_name.empty() && interface_name.size() < IFNAMSIZ &&
         interface_name.find('\0') == std::string::npos && interface_name.find('/') == std::string::npos;
}

int BindToDevice(int fd, const std::string& interface_name) {
  if (!IsValidInterfaceName(interface_name)) return ERR_INVALID_ARGUMENT;
  // The extra byte is the closing NUL that c_str() provides.
  if (setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, interface_name.c_str(),
                 static_cast<socklen_t>(interface_name.size() + 1)) != 0) {
    // ENODEV: no such interface.
    return errno == ENODEV ? ERR_ADDRESS_INVALID : MapSystemError(errno);
  }
  return OK;
}

int BindToAddress(int fd, const IPEndPoint& address) {
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  if (!address.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length)) return ERR_ADDRESS_INVALID;
  if (bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0) {
    // EADDRNOTAVAIL at bind time means the address is not one of ours.
    return errno == EADDRNOTAVAIL ? ERR_ADDRESS_INVALID : MapSystemError(errno);
  }
  return OK;
}

int ConnectToAddress(int fd, const IPEndPoint& address) {
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  // This is an errno value, not a net error, to match the other returns; MapConnectError turns it
  // into ERR_ADDRESS_UNREACHABLE.
  if (!address.ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length)) return EAFNOSUPPORT;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) return 0;
  // A signal does not stop a non-blocking connect; it goes on as if pending.
  return errno == EINTR ? EINPROGRESS : errno;
}

int GetLocalAddress(int fd, IPEndPoint* address) {
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  // The length goes in as the room available and comes back as the size of the address written,
  // which FromSockAddr then receives.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return MapSystemError(errno);
  if (!address->FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length)) return ERR_ADDRESS_INVALID;
  return OK;
}

int GetPeerAddress(int fd, IPEndPoint* address) {
  sockaddr_storage storage;
  socklen_t length = sizeof(storage);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return MapSystemError(errno);
  if (!address->FromSockAddr(reinterpret_cast<sockaddr*>(&storage), length)) return ERR_ADDRESS_INVALID;
  return OK;
}

}  // namespace net::internal
