// An I/O buffer whose capacity can change, with a movable offset: data()
// points at the offset, so a socket can read into the free space behind the
// bytes already received. Used for replies that are collected over several
// reads. Threading as IOBuffer.
#ifndef NEROVA_PLATFORM_NET_GROWABLE_IO_BUFFER_H_
#define NEROVA_PLATFORM_NET_GROWABLE_IO_BUFFER_H_

#include <memory>
#include <span>

#include "platform/net/io_buffer.h"

namespace net {

class GrowableIOBuffer : public IOBuffer {
 public:
  // Capacity 0, offset 0.
  GrowableIOBuffer() = default;

  // Changes the capacity (negative is taken as 0). The first min(old, new)
  // bytes are kept; the rest of a larger buffer is zero. An offset beyond the
  // new capacity is moved back to it.
  void SetCapacity(int capacity);
  int capacity() const { return capacity_; }

  // Moves data() to |offset| bytes from the start, clamped to [0, capacity].
  void set_offset(int offset);
  int offset() const { return offset_; }

  // Bytes from the offset to the end; the same as size().
  int RemainingCapacity() const { return capacity_ - offset_; }
  char* StartOfBuffer() const { return real_data_.get(); }
  // The bytes before the offset (what has been filled so far).
  std::span<char> span_before_offset() const { return {real_data_.get(), static_cast<std::size_t>(offset_)}; }

 protected:
  ~GrowableIOBuffer() override = default;

 private:
  void UpdateWindow();

  std::unique_ptr<char[]> real_data_;
  int capacity_ = 0;
  int offset_ = 0;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_GROWABLE_IO_BUFFER_H_
