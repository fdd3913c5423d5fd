/*
 * Reallocates or repositions a growable buffer and, after either change, republishes the window
 * that the base class reports through data() and size().
 */
#include "platform/net/growable_io_buffer.h"

#include <algorithm>
#include <cstring>

namespace net {

void GrowableIOBuffer::SetCapacity(int capacity) {
  capacity = std::max(capacity, 0);
  if (capacity == capacity_) return;
  std::unique_ptr<char[]> data;
  if (capacity > 0) {
    data = std::make_unique<char[]>(static_cast<std::size_t>(capacity));
    if (real_data_) std::memcpy(data.get(), real_data_.get(), static_cast<std::size_t>(std::min(capacity, capacity_)));
  }
  // The old block is freed here, so pointers taken from data() or StartOfBuffer() before a
  // capacity change dangle.
  real_data_ = std::move(data);
  capacity_ = capacity;
  offset_ = std::min(offset_, capacity_);
  UpdateWindow();
}

void GrowableIOBuffer::set_offset(int offset) {
  offset_ = std::clamp(offset, 0, capacity_);
  UpdateWindow();
}

void GrowableIOBuffer::UpdateWindow() {
  SetWindow(real_data_ ? real_data_.get() + offset_ : nullptr, capacity_ - offset_);
}

}  // namespace net
