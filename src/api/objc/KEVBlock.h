// KEVBlock: an app block held by a C++ value, for the result functions that
// the manager hands to the engine. Construction from a block takes a copy of
// it (Block_copy, which also retains what the block captured); the values
// copied from that one share it through one count of their own, and the last
// of them to go releases it (Block_release), on whatever thread that is. A
// NULL block stays NULL. The block is never sent a message. Any thread; a
// value type.
//
// The shared count, rather than a Block_copy per value, makes the order of
// the release plain to the thread checker: the blocks runtime's own count is
// an atomic inside a library built without it, so a block run on the main
// queue and released last by the thread that sent it would read as freed
// while in use.
#ifndef NEROVA_API_OBJC_KEV_BLOCK_H_
#define NEROVA_API_OBJC_KEV_BLOCK_H_

#include <Block.h>

#include <memory>

template <typename Block>
class KEVBlock {
 public:
  explicit KEVBlock(Block block) : block_(Copy(block)), owner_(Own(block_)) {}

  Block get() const { return block_; }

 private:
  static Block Copy(Block block) {
    if (block == nullptr) return nullptr;
    return Block_copy(block);
  }

  static std::shared_ptr<const void> Own(Block block) {
    if (block == nullptr) return nullptr;
    return std::shared_ptr<const void>(static_cast<const void*>(block), [](const void* held) { _Block_release(held); });
  }

  Block block_;
  std::shared_ptr<const void> owner_;
};

#endif  // NEROVA_API_OBJC_KEV_BLOCK_H_
