#include "core/foundation/pb/pb_block_list.h"

namespace pb_block {
namespace {

// At most this many blocks (256 KB) wait in a thread's cache.
constexpr std::size_t kMaxCached = 64;

struct Cache {
  void* blocks[kMaxCached];
  std::size_t count = 0;
  ~Cache();
};

// Set once the thread's cache is gone, so lists destroyed later in the
// thread's exit free their blocks directly.
thread_local bool t_cache_gone = false;
thread_local Cache t_cache;

Cache::~Cache() {
  t_cache_gone = true;
  while (count > 0) ::operator delete(blocks[--count]);
}

}  // namespace

void* Take() {
  if (t_cache_gone || t_cache.count == 0) return ::operator new(kBlockBytes);
  return t_cache.blocks[--t_cache.count];
}

void Give(void* block) {
  if (t_cache_gone || t_cache.count == kMaxCached) {
    ::operator delete(block);
    return;
  }
  t_cache.blocks[t_cache.count++] = block;
}

}  // namespace pb_block
