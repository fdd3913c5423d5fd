// GrowableBuffer: a heap buffer that receives flushed log blocks. It grows to
// the next multiple of its unit (128 bytes by default). Not thread-safe; one
// owner at a time (the writer thread or a flushing caller).
#ifndef NEROVA_CORE_FOUNDATION_LOG_GROWABLE_BUFFER_H_
#define NEROVA_CORE_FOUNDATION_LOG_GROWABLE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

class GrowableBuffer {
 public:
  explicit GrowableBuffer(std::size_t unit = 128) : unit_(unit == 0 ? 1 : unit) {}

  const uint8_t* data() const { return bytes_.data(); }
  std::size_t length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  void Append(const void* bytes, std::size_t n);
  void Clear() { bytes_.clear(); }

 private:
  std::size_t unit_;
  std::vector<uint8_t> bytes_;
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_GROWABLE_BUFFER_H_
