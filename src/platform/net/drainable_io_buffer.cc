#include "platform/net/drainable_io_buffer.h"

#include <algorithm>
#include <utility>

namespace net {

DrainableIOBuffer::DrainableIOBuffer(base::scoped_refptr<IOBuffer> base, int size) : base_(std::move(base)) {
  total_ = base_ ? std::clamp(size, 0, base_->size()) : 0;
  SetOffset(0);
}

void DrainableIOBuffer::DidConsume(int bytes) {
  // Checked in 64 bits so that a huge |bytes| cannot wrap the sum.
  SetOffset(static_cast<int>(std::clamp<long long>(static_cast<long long>(used_) + bytes, 0, total_)));
}

void DrainableIOBuffer::SetOffset(int bytes) {
  used_ = std::clamp(bytes, 0, total_);
  SetWindow(base_ && base_->data() ? base_->data() + used_ : nullptr, total_ - used_);
}

}  // namespace net
