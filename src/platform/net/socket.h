// The byte-moving half of a socket: Read and Write with the asynchronous
// contract that every socket of this layer keeps. Implementations live on the
// thread that created them and are used only there.
//
// The contract of Read and Write:
// - The call returns a result at once (a byte count, OK, or an error < 0) or
//   ERR_IO_PENDING. Only in the pending case is |callback| kept; it then runs
//   exactly once, later, on the socket's thread, with the result. It never
//   runs from within the call itself.
// - A Read result of 0 means the peer closed its side (end of stream).
// - The socket keeps a reference to |buf| while the operation is pending.
// - Once the socket is disconnected, closed or destroyed, pending callbacks
//   are dropped without running.
// - One Read and one Write may be pending at the same time, but not two of
//   either (the second returns ERR_UNEXPECTED).
#ifndef NEROVA_PLATFORM_NET_SOCKET_H_
#define NEROVA_PLATFORM_NET_SOCKET_H_

#include <cstdint>

#include "platform/net/completion_once_callback.h"
#include "platform/net/io_buffer.h"

namespace net {

class Socket {
 public:
  virtual ~Socket() = default;

  // Reads up to |buf_len| bytes into |buf|. |buf_len| must be > 0 and at most
  // buf->size(), else ERR_INVALID_ARGUMENT.
  virtual int Read(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) = 0;
  // Writes up to |buf_len| bytes from |buf|; the result may be smaller than
  // |buf_len| (the caller writes the rest). Limits as for Read.
  virtual int Write(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) = 0;

  // The kernel buffer sizes in bytes. OK or a net error.
  virtual int SetReceiveBufferSize(int32_t size) = 0;
  virtual int SetSendBufferSize(int32_t size) = 0;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_SOCKET_H_
