/*
 * Copies a byte range of a request whose bytes lie in two buffers, as if the second followed the
 * first without a gap.
 */
#include "core/network/packet/pending_request.h"

#include <algorithm>
#include <cstring>

void PendingRequest::CopyPacked(size_t offset, size_t size, char* out) const {
  if (offset < packed.size()) {
    const size_t head = std::min(size, packed.size() - offset);
    std::memcpy(out, packed.cdata() + offset, head);
    out += head;
    size -= head;
    // With 10 bytes in |packed|, offset 8 and size 5, the head gives 2; the other 3 start at tail
    // offset 0.
    offset = packed.size();
  }
  if (size > 0) std::memcpy(out, packed_tail.cdata() + (offset - packed.size()), size);
}
