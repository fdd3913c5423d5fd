#include "core/conversation/store/conversation_block_pool.h"

#include <algorithm>
#include <new>
#include <utility>

ConversationBlockPool* ConversationBlockPool::GetInstance() {
  // Never destroyed: conversations of a read may be freed while the process
  // runs its exit handlers.
  static ConversationBlockPool* const pool = new ConversationBlockPool();
  return pool;
}

std::vector<void*> ConversationBlockPool::Take(size_t count) {
  count = std::min(count, kMaxBlocks);
  std::vector<void*> blocks;
  blocks.reserve(count);
  {
    std::lock_guard<std::mutex> hold(lock_);
    const size_t from_spare = std::min(count, spare_.size());
    blocks.assign(spare_.end() - static_cast<std::ptrdiff_t>(from_spare), spare_.end());
    spare_.resize(spare_.size() - from_spare);
  }
  while (blocks.size() < count) blocks.push_back(::operator new(kBlockSize));
  return blocks;
}

void ConversationBlockPool::Refill(size_t count) {
  count = std::min(count, kMaxBlocks);
  size_t missing = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (spare_.size() >= count) return;
    missing = count - spare_.size();
  }
  // Taken outside the lock; a give meanwhile only makes the pool fuller.
  std::vector<void*> fresh;
  fresh.reserve(missing);
  while (fresh.size() < missing) fresh.push_back(::operator new(kBlockSize));
  Give(&fresh);
}

void ConversationBlockPool::Give(void* block) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (spare_.size() < kMaxSpare) {
      if (spare_.capacity() < kMaxSpare) spare_.reserve(kMaxSpare);
      spare_.push_back(block);
      return;
    }
  }
  ::operator delete(block);
}

void ConversationBlockPool::Give(std::vector<void*>* blocks) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (spare_.capacity() < kMaxSpare) spare_.reserve(kMaxSpare);
    while (!blocks->empty() && spare_.size() < kMaxSpare) {
      spare_.push_back(blocks->back());
      blocks->pop_back();
    }
  }
  for (void* block : *blocks) ::operator delete(block);
  blocks->clear();
}

size_t ConversationBlockPool::spare_count() {
  std::lock_guard<std::mutex> hold(lock_);
  return spare_.size();
}
