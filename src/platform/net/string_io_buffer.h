// An I/O buffer that owns a string and shows its bytes, for writing text or a
// ready message without another copy. Threading as IOBuffer.
#ifndef NEROVA_PLATFORM_NET_STRING_IO_BUFFER_H_
#define NEROVA_PLATFORM_NET_STRING_IO_BUFFER_H_

#include <string>

#include "platform/net/io_buffer.h"

namespace net {

class StringIOBuffer : public IOBuffer {
 public:
  // REQUIRES: s.size() fits in an int (sizes of socket operations are ints);
  // longer strings are cut to INT_MAX bytes in size().
  explicit StringIOBuffer(std::string s);

 protected:
  ~StringIOBuffer() override = default;

 private:
  std::string string_data_;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_STRING_IO_BUFFER_H_
