// ByteBuffer: a growable byte array with a size and a capacity. It is the
// storage behind im::basic::NQCopyOnWriteBuffer and is rarely used alone.
// Not thread-safe; owned by whoever holds it (normally one copy-on-write
// storage block). The storage always has one spare byte beyond the capacity,
// never counted in the size.
#ifndef NEROVA_CORE_FOUNDATION_BUFFER_BYTE_BUFFER_H_
#define NEROVA_CORE_FOUNDATION_BUFFER_BYTE_BUFFER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace im::basic {

class ByteBuffer {
 public:
  // size = capacity = |size|; the bytes are not cleared (the caller fills them).
  explicit ByteBuffer(size_t size);
  // size = |size|, capacity = max(size, capacity); the storage is zero-filled.
  ByteBuffer(size_t size, size_t capacity);
  // size = capacity = |size|; |size| bytes copied from |data|.
  ByteBuffer(const void* data, size_t size);
  // size = |size|, capacity = max(size, capacity); |size| bytes copied from
  // |data|; the rest of the storage is not cleared.
  ByteBuffer(const void* data, size_t size, size_t capacity);

  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  uint8_t* data() { return storage_.get(); }
  const uint8_t* data() const { return storage_.get(); }

  // Replaces the content by |n| bytes of |data|.
  void SetData(const void* data, size_t n);
  // Appends |n| bytes of |data|, growing with headroom. A null |data| appends
  // nothing.
  void AppendData(const void* data, size_t n);
  // Sets the size, growing with headroom. Bytes beyond the old size are what
  // the storage holds: zero after a growth, otherwise unspecified.
  void SetSize(size_t n);
  // Makes room for |n| bytes without headroom; the size does not change.
  void EnsureCapacity(size_t n);
  // size := 0; storage and capacity are kept.
  void Clear() { size_ = 0; }

 private:
  // Grows the storage to hold at least |wanted| bytes: to capacity * 1.5 when
  // |headroom| is set and that is enough, else to exactly |wanted|. The new
  // storage is zero-filled before the content is copied in.
  void EnsureCapacityWithHeadroom(size_t wanted, bool headroom);

  size_t size_;
  size_t capacity_;
  std::unique_ptr<uint8_t[]> storage_;
};

}  // namespace im::basic

#endif  // NEROVA_CORE_FOUNDATION_BUFFER_BYTE_BUFFER_H_
