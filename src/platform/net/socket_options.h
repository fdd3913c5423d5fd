// Small helpers over a socket's file descriptor that the TCP and UDP sockets
// share: options, binding, and reading back addresses. Each returns OK or a
// net error; none blocks. Safe on any thread for a descriptor that the caller
// owns.
#ifndef NEROVA_PLATFORM_NET_SOCKET_OPTIONS_H_
#define NEROVA_PLATFORM_NET_SOCKET_OPTIONS_H_

#include <cstdint>
#include <string>

#include "platform/net/ip_endpoint.h"

namespace net::internal {

int SetReceiveBufferSize(int fd, int32_t size);
int SetSendBufferSize(int fd, int32_t size);
// Non-blocking and close-on-exec.
int PrepareDescriptor(int fd);
// SO_BINDTODEVICE: traffic leaves and arrives only through |interface_name|.
// The system may refuse it to an unprivileged process (ERR_ACCESS_DENIED).
int BindToDevice(int fd, const std::string& interface_name);
// An interface name the system can take: 1 to IFNAMSIZ-1 bytes, no NUL or '/'.
bool IsValidInterfaceName(const std::string& interface_name);
int BindToAddress(int fd, const IPEndPoint& address);
// Starts connect() on a non-blocking descriptor. Returns 0 or the errno value
// (EINPROGRESS while a TCP connect goes on), for the caller to map: the
// errors of a connect read differently for TCP (MapConnectError) and UDP.
// EAFNOSUPPORT for an empty end point.
int ConnectToAddress(int fd, const IPEndPoint& address);
int GetLocalAddress(int fd, IPEndPoint* address);
int GetPeerAddress(int fd, IPEndPoint* address);

}  // namespace net::internal

#endif  // NEROVA_PLATFORM_NET_SOCKET_OPTIONS_H_
