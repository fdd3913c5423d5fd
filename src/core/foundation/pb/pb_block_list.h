// PbBlockList: an append-only list kept in fixed blocks of kBlockBytes, for
// the stores of the field codec. Elements never move (so they need not be
// movable and pointers to them stay valid), indexing is O(1), and growing
// never copies the list or asks for one large block.
//
// Blocks come from and go back to a small per-thread cache, so encoding or
// decoding one message after another reuses the same memory instead of
// handing it back and forth to the allocator (which, for a few hundred KB
// freed at once, returns it to the system and takes it again page by page).
//
// Not thread-safe; owned by the store that holds it, and used on one thread.
#ifndef NEROVA_CORE_FOUNDATION_PB_PB_BLOCK_LIST_H_
#define NEROVA_CORE_FOUNDATION_PB_PB_BLOCK_LIST_H_

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace pb_block {

inline constexpr std::size_t kBlockBytes = 4096;

// A block of kBlockBytes (aligned for any fundamental type), from this
// thread's cache when it has one.
void* Take();
// Hands a block back; the cache keeps a bounded number, the rest is freed.
void Give(void* block);

}  // namespace pb_block

template <typename T>
class PbBlockList {
 public:
  static constexpr std::size_t kPerBlock = pb_block::kBlockBytes / sizeof(T);
  static_assert(kPerBlock >= 1 && alignof(T) <= alignof(std::max_align_t));

  PbBlockList() = default;
  PbBlockList(const PbBlockList&) = delete;
  PbBlockList& operator=(const PbBlockList&) = delete;
  ~PbBlockList() {
    Truncate(0);
    for (T* block : blocks_) pb_block::Give(block);
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == blocks_.size() * kPerBlock) blocks_.push_back(static_cast<T*>(pb_block::Take()));
    T* slot = blocks_[size_ / kPerBlock] + size_ % kPerBlock;
    std::construct_at(slot, std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }

  // Destroys the elements from |size| on; the blocks stay for reuse.
  void Truncate(std::size_t size) {
    while (size_ > size) std::destroy_at(&(*this)[--size_]);
  }

  T& operator[](std::size_t index) { return blocks_[index / kPerBlock][index % kPerBlock]; }
  const T& operator[](std::size_t index) const { return blocks_[index / kPerBlock][index % kPerBlock]; }
  std::size_t size() const { return size_; }

 private:
  std::vector<T*> blocks_;
  std::size_t size_ = 0;
};

#endif  // NEROVA_CORE_FOUNDATION_PB_PB_BLOCK_LIST_H_
