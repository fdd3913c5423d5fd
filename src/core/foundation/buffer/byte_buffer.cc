#include "core/foundation/buffer/byte_buffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace im::basic {
namespace {

// Storage of |capacity| + 1 bytes. A capacity that cannot be represented is a
// caller bug that no memory could satisfy; stop rather than wrap around.
std::unique_ptr<uint8_t[]> Allocate(size_t capacity, bool zero) {
  if (capacity == std::numeric_limits<size_t>::max()) std::abort();
  return zero ? std::make_unique<uint8_t[]>(capacity + 1)
              : std::make_unique_for_overwrite<uint8_t[]>(capacity + 1);
}

size_t CheckedAdd(size_t a, size_t b) {
  size_t sum;
  if (__builtin_add_overflow(a, b, &sum)) std::abort();
  return sum;
}

}  // namespace

ByteBuffer::ByteBuffer(size_t size)
    : size_(size), capacity_(size), storage_(Allocate(size, /*zero=*/false)) {}

ByteBuffer::ByteBuffer(size_t size, size_t capacity)
    : size_(size),
      capacity_(std::max(size, capacity)),
      storage_(Allocate(capacity_, /*zero=*/true)) {}

ByteBuffer::ByteBuffer(const void* data, size_t size) : ByteBuffer(data, size, size) {}

ByteBuffer::ByteBuffer(const void* data, size_t size, size_t capacity)
    : size_(size),
      capacity_(std::max(size, capacity)),
      storage_(Allocate(capacity_, /*zero=*/false)) {
  if (data != nullptr && size > 0) {
    std::memcpy(storage_.get(), data, size);
  } else if (size > 0) {
    std::memset(storage_.get(), 0, size);
  }
}

void ByteBuffer::SetData(const void* data, size_t n) {
  size_ = 0;
  AppendData(data, n);
}

void ByteBuffer::AppendData(const void* data, size_t n) {
  if (data == nullptr || n == 0) return;
  const size_t new_size = CheckedAdd(size_, n);
  // |data| may point into our own storage (appending a part of the buffer to
  // itself); a growth frees that storage, so remember where the bytes were.
  const auto src = reinterpret_cast<uintptr_t>(data);
  const auto begin = reinterpret_cast<uintptr_t>(storage_.get());
  const bool inside = src >= begin && src < begin + capacity_ + 1;
  EnsureCapacityWithHeadroom(new_size, /*headroom=*/true);
  const uint8_t* from = inside ? storage_.get() + (src - begin) : static_cast<const uint8_t*>(data);
  std::memmove(storage_.get() + size_, from, n);
  size_ = new_size;
}

void ByteBuffer::SetSize(size_t n) {
  EnsureCapacityWithHeadroom(n, /*headroom=*/true);
  size_ = n;
}

void ByteBuffer::EnsureCapacity(size_t n) { EnsureCapacityWithHeadroom(n, /*headroom=*/false); }

void ByteBuffer::EnsureCapacityWithHeadroom(size_t wanted, bool headroom) {
  if (capacity_ >= wanted) return;
  size_t grown = capacity_ + capacity_ / 2;
  size_t new_capacity = (headroom && grown > wanted) ? grown : wanted;
  std::unique_ptr<uint8_t[]> fresh = Allocate(new_capacity, /*zero=*/true);
  if (size_ > 0) std::memcpy(fresh.get(), storage_.get(), size_);
  storage_ = std::move(fresh);
  capacity_ = new_capacity;
}

}  // namespace im::basic
