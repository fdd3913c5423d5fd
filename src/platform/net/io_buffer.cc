/*
 * Allocates the zeroed block behind a plain buffer; sizes of 0 or less allocate nothing.
 */
#include "platform/net/io_buffer.h"

namespace net {

IOBuffer::IOBuffer() = default;

IOBuffer::IOBuffer(int size) {
  if (size <= 0) return;
  owned_ = std::make_unique<char[]>(static_cast<std::size_t>(size));
  data_ = owned_.get();
  size_ = size;
}

IOBuffer::~IOBuffer() = default;

}  // namespace net
