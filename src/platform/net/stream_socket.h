// A connection-oriented socket: TCP, or a tunnel through a proxy that looks
// like TCP to its user. Read/Write follow the contract in socket.h; Connect
// follows it too (OK, an error, or ERR_IO_PENDING and the callback later).
// Lives on the thread that created it; owned by its user.
#ifndef NEROVA_PLATFORM_NET_STREAM_SOCKET_H_
#define NEROVA_PLATFORM_NET_STREAM_SOCKET_H_

#include "platform/net/ip_endpoint.h"
#include "platform/net/socket.h"

namespace net {

class StreamSocket : public Socket {
 public:
  ~StreamSocket() override = default;

  // Connects. A socket that is already connected answers OK at once.
  virtual int Connect(CompletionOnceCallback callback) = 0;
  // Closes the connection and drops every pending callback. The socket can
  // be connected again afterwards.
  virtual void Disconnect() = 0;
  // True while connected and the peer has not closed its side (data that is
  // still unread counts as connected).
  virtual bool IsConnected() const = 0;
  // As IsConnected, and no unread data is waiting.
  virtual bool IsConnectedAndIdle() const = 0;
  // OK and the address, or ERR_SOCKET_NOT_CONNECTED.
  virtual int GetPeerAddress(IPEndPoint* address) const = 0;
  virtual int GetLocalAddress(IPEndPoint* address) const = 0;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_STREAM_SOCKET_H_
