#include "core/conversation/store/conversation_block_pool.h"

#include <algorithm>
#include <new>
#include <utility>

ConversationBlockPool::~ConversationBlockPool() { Free(&spare_); }

std::vector<void*> ConversationBlockPool::Take(size_t count) {
  count = std::min(count, kMaxBlocks);
  std::vector<void*> blocks;
  blocks.reserve(count);
  while (blocks.size() < count && !spare_.empty()) {
    blocks.push_back(spare_.back());
    spare_.pop_back();
  }
  while (blocks.size() < count) blocks.push_back(::operator new(kBlockSize));
  return blocks;
}

void ConversationBlockPool::Refill(size_t count) {
  count = std::min(count, kMaxBlocks);
  spare_.reserve(count);
  while (spare_.size() < count) spare_.push_back(::operator new(kBlockSize));
}

void ConversationBlockPool::Return(std::vector<void*> blocks) {
  while (!blocks.empty() && spare_.size() < kMaxBlocks) {
    spare_.push_back(blocks.back());
    blocks.pop_back();
  }
  Free(&blocks);
}

void ConversationBlockPool::Free(std::vector<void*>* blocks) {
  for (void* block : *blocks) ::operator delete(block);
  blocks->clear();
}
