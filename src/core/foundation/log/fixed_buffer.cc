#include "core/foundation/log/fixed_buffer.h"

#include <algorithm>
#include <cstring>

std::size_t FixedBuffer::Write(const void* bytes, std::size_t n) {
  if (bytes == nullptr || position_ + kReserve >= capacity_) return 0;
  const std::size_t room = capacity_ - position_ - kReserve;
  const std::size_t copied = std::min(n, room);
  std::memcpy(data_ + position_, bytes, copied);
  position_ += copied;
  length_ = std::max(length_, position_);
  return copied;
}

void FixedBuffer::SetLength(std::size_t length) {
  length_ = std::min(length, capacity_);
  position_ = length_;
}

void FixedBuffer::Clear() {
  std::memset(data_, 0, capacity_);
  length_ = 0;
  position_ = 0;
}
