// KEVBlock: an app block held by a C++ value, for the result functions that
// the manager hands to the engine. Construction and copying take a copy of
// the block (Block_copy, which also retains what the block captured) and
// destruction releases it (Block_release); a NULL block stays NULL. The
// block is never sent a message. Any thread; a value type.
#ifndef NEROVA_API_OBJC_KEV_BLOCK_H_
#define NEROVA_API_OBJC_KEV_BLOCK_H_

#include <Block.h>

template <typename Block>
class KEVBlock {
 public:
  explicit KEVBlock(Block block) : block_(Copy(block)) {}
  KEVBlock(const KEVBlock& other) : block_(Copy(other.block_)) {}
  KEVBlock& operator=(const KEVBlock&) = delete;
  ~KEVBlock() {
    if (block_ != nullptr) Block_release(block_);
  }

  Block get() const { return block_; }

 private:
  static Block Copy(Block block) {
    if (block == nullptr) return nullptr;
    return Block_copy(block);
  }

  Block block_;
};

#endif  // NEROVA_API_OBJC_KEV_BLOCK_H_
