// ChannelDelegate: how a channel speaks back to its owner (the packet
// processor of the long connection, or a short connection). Called on the
// logic thread, from inside the channel's own socket completions; the
// delegate outlives its attachment (owners clear it before they go).
#ifndef NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_DELEGATE_H_
#define NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_DELEGATE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/scoped_refptr.h"
#include "platform/net/io_buffer.h"

class ChannelDelegate {
 public:
  virtual ~ChannelDelegate() = default;

  // The next bytes to write, or null when nothing waits. The channel keeps
  // the buffer until every byte of it is written.
  virtual scoped_refptr<net::IOBuffer> OnCanWrite(int* size) = 0;
  // |bytes| more bytes of the current buffer reached the socket.
  virtual void OnWriteComplete(int bytes) = 0;
  // Where the next read may go when the delegate wants the bytes in memory
  // of its own (the rest of a large packet, read in place instead of being
  // copied there): a buffer and at most *size bytes. Null, the default,
  // reads into the channel's own buffer.
  virtual scoped_refptr<net::IOBuffer> GetReadBuffer(int* size) {
    (void)size;
    return nullptr;
  }
  // |length| bytes arrived; they are valid only during the call. They lie
  // in the buffer of GetReadBuffer when it gave one.
  virtual void OnRead(const char* bytes, size_t length) = 0;
  // A read or write failed; the channel does not close itself.
  virtual void OnChannelError(int32_t code, const std::string& message) = 0;
};

#endif  // NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_DELEGATE_H_
