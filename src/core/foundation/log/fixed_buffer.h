// FixedBuffer: a view over a fixed memory area that the caller owns (the
// mapped cache file or a heap area): data, write position, length, capacity.
// A write never fills the last 16 bytes of the area. Not thread-safe; the
// owner serialises calls.
#ifndef NEROVA_CORE_FOUNDATION_LOG_FIXED_BUFFER_H_
#define NEROVA_CORE_FOUNDATION_LOG_FIXED_BUFFER_H_

#include <cstddef>
#include <cstdint>

class FixedBuffer {
 public:
  static constexpr std::size_t kReserve = 16;

  FixedBuffer(void* data, std::size_t capacity)
      : data_(static_cast<uint8_t*>(data)), capacity_(capacity) {}

  uint8_t* data() const { return data_; }
  std::size_t position() const { return position_; }
  std::size_t length() const { return length_; }
  std::size_t capacity() const { return capacity_; }

  // Copies at most capacity - position - 16 bytes of |bytes| at the position,
  // moves the position past them and raises the length to there if larger.
  // Returns the number of bytes copied.
  std::size_t Write(const void* bytes, std::size_t n);
  // The length clamped to the capacity; the position moves to the length.
  void SetLength(std::size_t length);
  // Zero-fills the whole area (writing only where it is not zero yet);
  // length and position become 0.
  void Clear();

 private:
  uint8_t* data_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  std::size_t capacity_;
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_FIXED_BUFFER_H_
