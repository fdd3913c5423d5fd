/*
 * Lets copies and slices of a buffer share one reference-counted storage block, and gives a holder
 * its own block before it changes the bytes. Copying and slicing only raise the count; the
 * changing methods test for a slice or a second holder and then switch to a fresh block. A slice
 * is an offset and a size over the shared block, while kWhole as the slice size stands for the
 * whole of it. An empty buffer may have no block at all, so methods must allow for a null
 * storage_.
 */
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace im::basic {

NQCopyOnWriteBuffer::NQCopyOnWriteBuffer(const NQCopyOnWriteBuffer& other)
    : storage_(other.storage_), offset_(other.offset_), slice_size_(other.slice_size_) {
  // Relaxed order is enough: |other| already holds a reference, so the count cannot drop to zero
  // meanwhile.
  if (storage_) storage_->refs.fetch_add(1, std::memory_order_relaxed);
}

NQCopyOnWriteBuffer& NQCopyOnWriteBuffer::operator=(const NQCopyOnWriteBuffer& other) {
  // With the same block on both sides, self-assignment included, the count stays as it is and only
  // the view is copied. Release resets the view, so the view is assigned after it.
  if (storage_ != other.storage_) {
    if (other.storage_) other.storage_->refs.fetch_add(1, std::memory_order_relaxed);
    Release();
    storage_ = other.storage_;
  }
  offset_ = other.offset_;
  slice_size_ = other.slice_size_;
  return *this;
}

NQCopyOnWriteBuffer::NQCopyOnWriteBuffer(NQCopyOnWriteBuffer&& other) noexcept
    : storage_(std::exchange(other.storage_, nullptr)),
      offset_(std::exchange(other.offset_, 0)),
      slice_size_(std::exchange(other.slice_size_, kWhole)) {}

NQCopyOnWriteBuffer& NQCopyOnWriteBuffer::operator=(NQCopyOnWriteBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    storage_ = std::exchange(other.storage_, nullptr);
    offset_ = std::exchange(other.offset_, 0);
    slice_size_ = std::exchange(other.slice_size_, kWhole);
  }
  return *this;
}

NQCopyOnWriteBuffer NQCopyOnWriteBuffer::Slice(size_t offset, size_t size) const {
  const size_t total = this->size();
  if (offset >= total) return NQCopyOnWriteBuffer();
  size = std::min(size, total - offset);
  if (size == 0) return NQCopyOnWriteBuffer();
  NQCopyOnWriteBuffer slice(*this);
  if (offset == 0 && size == total) return slice;
  // Offsets add up when a slice is sliced again. For a slice at offset 10 with size 20, Slice(5,
  // 100) is cut to 15 bytes and starts at offset 15 of the block.
  slice.offset_ = offset_ + offset;
  slice.slice_size_ = size;
  return slice;
}

NQCopyOnWriteBuffer::NQCopyOnWriteBuffer(size_t size)
    : storage_(size == 0 ? nullptr : new Storage(size)) {}

NQCopyOnWriteBuffer::NQCopyOnWriteBuffer(size_t size, size_t capacity)
    : storage_(size == 0 && capacity == 0 ? nullptr : new Storage(size, capacity)) {}

NQCopyOnWriteBuffer::NQCopyOnWriteBuffer(const void* data, size_t size)
    : NQCopyOnWriteBuffer(data, size, size) {}

NQCopyOnWriteBuffer::NQCopyOnWriteBuffer(const void* data, size_t size, size_t capacity)
    : NQCopyOnWriteBuffer(size, capacity) {
  if (size > 0 && data != nullptr) std::memcpy(storage_->buffer.data(), data, size);
}

NQCopyOnWriteBuffer::~NQCopyOnWriteBuffer() { Release(); }

void NQCopyOnWriteBuffer::Release() {
  // The acquire-release order makes the other holders' earlier accesses happen before the delete
  // by the last one.
  if (storage_ && storage_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete storage_;
  storage_ = nullptr;
  offset_ = 0;
  slice_size_ = kWhole;
}

void NQCopyOnWriteBuffer::SetData(const void* data, size_t size) {
  if (data == nullptr) size = 0;
  if (!storage_ || IsSlice()) {
    // |data| may lie in the slice: the copy is made before it is released.
    *this = NQCopyOnWriteBuffer(data, size);
  } else if (!HasOneRef()) {
    *this = NQCopyOnWriteBuffer(data, size, storage_->buffer.capacity());
  } else {
    storage_->buffer.SetData(data, size);
  }
}

void NQCopyOnWriteBuffer::AppendData(const void* data, size_t size) {
  if (data == nullptr || size == 0) return;
  if (!storage_) {
    *this = NQCopyOnWriteBuffer(data, size);
    return;
  }
  if (IsSlice()) {
    // |data| may lie in the slice: both are copied before it is released.
    NQCopyOnWriteBuffer whole(cdata(), this->size(), this->size() + size);
    whole.storage_->buffer.AppendData(data, size);
    *this = std::move(whole);
    return;
  }
  // A sole owner grows inside ByteBuffer::AppendData, with headroom, so that
  // a run of appends stays amortised linear; only a shared storage is copied
  // here, straight to the size it needs.
  if (!HasOneRef()) {
    // With capacity 16 and size 10, appending 4 bytes copies into a block of 16, appending 20 into
    // one of 30.
    UnshareAndEnsureCapacity(std::max(storage_->buffer.capacity(), storage_->buffer.size() + size));
  }
  storage_->buffer.AppendData(data, size);
}

void NQCopyOnWriteBuffer::SetSize(size_t size) {
  if (!storage_) {
    if (size > 0) storage_ = new Storage(size);
    return;
  }
  // The size is kept in the shared block, so changing it without a block of one's own would resize
  // the other holders' content too.
  UnshareAndEnsureCapacity(capacity());
  storage_->buffer.SetSize(size);
}

void NQCopyOnWriteBuffer::EnsureCapacity(size_t capacity) {
  if (!storage_) {
    if (capacity > 0) storage_ = new Storage(size_t{0}, capacity);
    return;
  }
  // A shared block that is large enough stays shared, since no byte changes. A slice is copied out
  // even then.
  if (!IsSlice() && storage_->buffer.capacity() >= capacity) return;
  UnshareAndEnsureCapacity(capacity);
}

void NQCopyOnWriteBuffer::Clear() {
  if (!storage_) return;
  if (IsSlice()) {
    *this = NQCopyOnWriteBuffer();
  } else if (HasOneRef()) {
    storage_->buffer.Clear();
  } else {
    // The other holders keep the content; this one only needs an empty
    // storage of the same capacity, so nothing is copied.
    *this = NQCopyOnWriteBuffer(size_t{0}, storage_->buffer.capacity());
  }
}

void NQCopyOnWriteBuffer::UnshareAndEnsureCapacity(size_t capacity) {
  if (!storage_) {
    if (capacity > 0) storage_ = new Storage(size_t{0}, capacity);
    return;
  }
  if (IsSlice()) {
    *this = NQCopyOnWriteBuffer(cdata(), size(), std::max(size(), capacity));
    return;
  }
  if (HasOneRef()) {
    storage_->buffer.EnsureCapacity(capacity);
    return;
  }
  const ByteBuffer& shared = storage_->buffer;
  // The copy must be complete before Release, which may free the shared block if the other holders
  // have let go meanwhile.
  Storage* copy = new Storage(static_cast<const void*>(shared.data()), shared.size(), capacity);
  Release();
  storage_ = copy;
}

bool NQCopyOnWriteBuffer::operator==(const NQCopyOnWriteBuffer& other) const {
  // The size test keeps memcmp away from the null data of buffers without storage; two empty
  // buffers are equal whatever their capacity.
  return size() == other.size() && (size() == 0 || std::memcmp(cdata(), other.cdata(), size()) == 0);
}

}  // namespace im::basic
