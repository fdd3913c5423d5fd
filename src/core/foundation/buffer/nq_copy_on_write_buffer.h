// im::basic::NQCopyOnWriteBuffer: a cheap-to-copy handle on a shared
// ByteBuffer. Copies share one storage (one atomic increment, no byte copy)
// until a holder changes it through SetData, AppendData, SetSize,
// EnsureCapacity (when it grows) or Clear; that holder then gets a private
// storage first. A handle without storage behaves as an empty buffer.
//
// Slice() makes a handle on part of the bytes that shares the storage, so a
// packet's body can be handed on without copying it out of the packet. A
// slice is read like any buffer; changing it first copies its bytes into a
// storage of its own.
//
// Threads: copies may live and be read on different threads. One handle
// object is not used by two threads at once, and nobody writes through data()
// while the storage is shared: data() does NOT make the storage private. Write
// through data() only on a buffer you have just created, SetSize'd or
// EnsureCapacity'd; readers of shared buffers use cdata() and size().
#ifndef NEROVA_CORE_FOUNDATION_BUFFER_NQ_COPY_ON_WRITE_BUFFER_H_
#define NEROVA_CORE_FOUNDATION_BUFFER_NQ_COPY_ON_WRITE_BUFFER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/foundation/buffer/byte_buffer.h"

namespace im::basic {

class NQCopyOnWriteBuffer {
 public:
  // No storage.
  NQCopyOnWriteBuffer() = default;
  // Shares |other|'s storage.
  NQCopyOnWriteBuffer(const NQCopyOnWriteBuffer& other);
  NQCopyOnWriteBuffer& operator=(const NQCopyOnWriteBuffer& other);
  // Takes over |other|'s storage; |other| is left without storage.
  NQCopyOnWriteBuffer(NQCopyOnWriteBuffer&& other) noexcept;
  NQCopyOnWriteBuffer& operator=(NQCopyOnWriteBuffer&& other) noexcept;

  // |size| bytes that the caller then writes through data() (not cleared);
  // size 0 makes no storage.
  explicit NQCopyOnWriteBuffer(size_t size);
  // A zero-filled storage of |size| bytes and capacity max(size, capacity);
  // both 0 make no storage.
  NQCopyOnWriteBuffer(size_t size, size_t capacity);
  // A copy of |size| bytes of |data|; size 0 makes no storage.
  NQCopyOnWriteBuffer(const void* data, size_t size);
  // A copy of |size| bytes of |data| in a zero-filled storage of capacity
  // max(size, capacity); size and capacity both 0 make no storage.
  NQCopyOnWriteBuffer(const void* data, size_t size, size_t capacity);

  ~NQCopyOnWriteBuffer();

  // |size| bytes from |offset| (both clamped to the content), sharing this
  // buffer's storage: nothing is copied. The storage lives as long as any
  // handle on it, so a small slice keeps a large storage alive.
  NQCopyOnWriteBuffer Slice(size_t offset, size_t size) const;

  // The bytes, null without storage. Neither call makes the storage private.
  const uint8_t* cdata() const { return storage_ ? storage_->buffer.data() + offset_ : nullptr; }
  uint8_t* data() { return storage_ ? storage_->buffer.data() + offset_ : nullptr; }
  const uint8_t* data() const { return cdata(); }

  size_t size() const {
    if (!storage_) return 0;
    return IsSlice() ? slice_size_ : storage_->buffer.size();
  }
  // A slice's capacity is its size: it cannot grow in place.
  size_t capacity() const {
    if (!storage_) return 0;
    return IsSlice() ? slice_size_ : storage_->buffer.capacity();
  }
  bool empty() const { return size() == 0; }
  // True when this handle holds a whole storage that no other handle
  // shares: nobody else sees its bytes, so it may be reused for new ones.
  bool IsSoleOwner() const { return storage_ != nullptr && !IsSlice() && HasOneRef(); }

  // Replaces the content by a copy of |size| bytes of |data|.
  void SetData(const void* data, size_t size);
  // Appends a copy of |size| bytes of |data|; a null |data| appends nothing.
  void AppendData(const void* data, size_t size);
  // Sets the size (the content is kept; new bytes are zero after a growth).
  void SetSize(size_t size);
  // Makes room for |capacity| bytes in a private storage; the size is kept.
  void EnsureCapacity(size_t capacity);
  // size := 0 for this holder only; other holders keep their content.
  void Clear();

  // True when both hold the same bytes (storage identity does not matter).
  bool operator==(const NQCopyOnWriteBuffer& other) const;

 private:
  struct Storage {
    template <typename... Args>
    explicit Storage(Args&&... args) : buffer(static_cast<Args&&>(args)...) {}
    std::atomic<int> refs{1};
    ByteBuffer buffer;
  };

  static constexpr size_t kWhole = static_cast<size_t>(-1);

  bool IsSlice() const { return slice_size_ != kWhole; }
  bool HasOneRef() const { return storage_->refs.load(std::memory_order_acquire) == 1; }
  void Release();
  // Makes the storage this handle's alone, holding all of it, with a
  // capacity of at least |capacity|. Without storage and |capacity| > 0,
  // creates an empty one.
  void UnshareAndEnsureCapacity(size_t capacity);

  Storage* storage_ = nullptr;
  // A slice holds |slice_size_| bytes from |offset_|; a handle on the whole
  // storage has offset 0 and size kWhole.
  size_t offset_ = 0;
  size_t slice_size_ = kWhole;
};

}  // namespace im::basic

#endif  // NEROVA_CORE_FOUNDATION_BUFFER_NQ_COPY_ON_WRITE_BUFFER_H_
