#include "api/objc/KEVMainQueue.h"

#import <Foundation/Foundation.h>
#include <Block.h>

#include <memory>

#include "platform/system/main_queue_poster.h"

namespace {

// Owns one copied block; the copy is released with the holder, so a task
// that the queue destroys without running it does not leak the block.
class BlockHolder {
 public:
  explicit BlockHolder(KEVMainBlock block) : block_(Block_copy(block)) {}
  ~BlockHolder() { Block_release(block_); }
  BlockHolder(const BlockHolder&) = delete;
  BlockHolder& operator=(const BlockHolder&) = delete;
  void Run() const { block_(); }

 private:
  KEVMainBlock block_;
};

}  // namespace

uint64_t KEVDispatchMain(KEVMainBlock block) {
  if (block == NULL) return 0;
  auto holder = std::make_shared<BlockHolder>(block);
  return platform::MainQueuePoster::GetInstance()->PostServedTask([holder] {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    holder->Run();
    [pool release];
  });
}
