// An I/O buffer that is allocated with, and remembers, its size. The same as
// IOBuffer(size); kept as its own name because callers spell out that they
// rely on size(). Threading as IOBuffer.
#ifndef NEROVA_PLATFORM_NET_IO_BUFFER_WITH_SIZE_H_
#define NEROVA_PLATFORM_NET_IO_BUFFER_WITH_SIZE_H_

#include "platform/net/io_buffer.h"

namespace net {

class IOBufferWithSize : public IOBuffer {
 public:
  explicit IOBufferWithSize(int size) : IOBuffer(size) {}

 protected:
  ~IOBufferWithSize() override = default;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_IO_BUFFER_WITH_SIZE_H_
