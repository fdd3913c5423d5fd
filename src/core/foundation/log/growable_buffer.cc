/*
 * Appends bytes to a vector, rounding any growth up to whole units: with unit 128, needing 130
 * reserves 256.
 */
#include "core/foundation/log/growable_buffer.h"

void GrowableBuffer::Append(const void* bytes, std::size_t n) {
  if (bytes == nullptr || n == 0) return;
  const std::size_t needed = bytes_.size() + n;
  if (needed > bytes_.capacity()) bytes_.reserve((needed + unit_ - 1) / unit_ * unit_);
  const auto* p = static_cast<const uint8_t*>(bytes);
  bytes_.insert(bytes_.end(), p, p + n);
}
