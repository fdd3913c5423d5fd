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

namespace {

constexpr std::size_t kPageBytes = 4096;

bool IsZero(const uint8_t* bytes, std::size_t n) {
  return n == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, n - 1) == 0);
}

}  // namespace

void FixedBuffer::Clear() {
  // Page by page, and only the pages that are not zero already: over the
  // mapped cache file every page written is faulted in for writing and later
  // written back, while most of the area is zero since the last flush.
  // Reading a page of the file costs far less than dirtying it.
  for (std::size_t at = 0; at < capacity_; at += kPageBytes) {
    const std::size_t n = std::min(kPageBytes, capacity_ - at);
    if (!IsZero(data_ + at, n)) std::memset(data_ + at, 0, n);
  }
  length_ = 0;
  position_ = 0;
}
