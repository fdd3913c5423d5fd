// An I/O buffer over bytes that someone else owns, for handing existing bytes
// to a write without copying them. The owner keeps the bytes alive and
// unchanged until every operation using the buffer has completed. Threading
// as IOBuffer.
#ifndef NEROVA_PLATFORM_NET_WRAPPED_IO_BUFFER_H_
#define NEROVA_PLATFORM_NET_WRAPPED_IO_BUFFER_H_

#include "platform/net/io_buffer.h"

namespace net {

class WrappedIOBuffer : public IOBuffer {
 public:
  WrappedIOBuffer(const char* data, int size) : IOBuffer(const_cast<char*>(data), size < 0 ? 0 : size) {}

 protected:
  ~WrappedIOBuffer() override = default;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_WRAPPED_IO_BUFFER_H_
