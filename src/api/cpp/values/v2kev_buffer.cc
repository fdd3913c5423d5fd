// V2KEVBuffer owns one zero-filled calloc block.
#include "nerova/V2KEVBuffer.h"

#include <cstdlib>
#include <cstring>

// Null data or a zero size leaves the buffer empty, with a null pointer and size 0.
V2KEVBuffer::V2KEVBuffer(const unsigned char* data, unsigned long size) : data_(nullptr), size_(0) {
  if (data != nullptr && size > 0) {
    data_ = static_cast<unsigned char*>(std::calloc(size, 1));
    if (data_ != nullptr) {
      std::memcpy(data_, data, size);
      // The size is set only once the bytes are in place, so a nonzero size always comes with a
      // block; a failed allocation leaves the buffer empty.
      size_ = size;
    }
  }
}

V2KEVBuffer::V2KEVBuffer(const V2KEVBuffer& other) : V2KEVBuffer(other.data_, other.size_) {}

V2KEVBuffer::~V2KEVBuffer() { std::free(data_); }

V2KEVBuffer& V2KEVBuffer::operator=(const V2KEVBuffer& other) {
  // Without this check, self-assignment would free the very bytes it is about to copy.
  if (this == &other) return *this;
  std::free(data_);
  // Cleared before the new allocation, so that if it fails no pointer to the freed block remains.
  data_ = nullptr;
  size_ = 0;
  if (other.size_ > 0) {
    data_ = static_cast<unsigned char*>(std::calloc(other.size_, 1));
    if (data_ != nullptr) {
      std::memcpy(data_, other.data_, other.size_);
      size_ = other.size_;
    }
  }
  return *this;
}

const unsigned char* V2KEVBuffer::Data() const { return data_; }

size_t V2KEVBuffer::Size() const { return size_; }
