// A window over the first |size| bytes of another I/O buffer that is used up
// from the front: a writer sends BytesRemaining() bytes from data() and calls
// DidConsume() with what the socket took, until nothing remains. Keeps a
// reference to the underlying buffer. Threading as IOBuffer.
#ifndef NEROVA_PLATFORM_NET_DRAINABLE_IO_BUFFER_H_
#define NEROVA_PLATFORM_NET_DRAINABLE_IO_BUFFER_H_

#include "platform/base/scoped_refptr.h"
#include "platform/net/io_buffer.h"

namespace net {

class DrainableIOBuffer : public IOBuffer {
 public:
  // |size| is clamped to [0, base->size()]; a null |base| gives an empty
  // buffer.
  DrainableIOBuffer(base::scoped_refptr<IOBuffer> base, int size);

  // Marks |bytes| more as used; data() moves forward. Clamped so that the
  // consumed count stays within [0, size].
  void DidConsume(int bytes);
  int BytesRemaining() const { return total_ - used_; }
  int BytesConsumed() const { return used_; }
  // Sets the consumed count directly (clamped to [0, size]).
  void SetOffset(int bytes);
  // The whole window, consumed or not.
  int total_size() const { return total_; }

 protected:
  ~DrainableIOBuffer() override = default;

 private:
  base::scoped_refptr<IOBuffer> base_;
  int total_ = 0;
  int used_ = 0;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_DRAINABLE_IO_BUFFER_H_
