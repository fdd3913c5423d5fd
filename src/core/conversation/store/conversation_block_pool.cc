#include "core/conversation/store/conversation_block_pool.h"

#include <new>

namespace {

// Takes every allocation of the shared conversation (the conversation with
// its count, one request of at most kBlockSize) from the pool, and gives
// it back there.
template <typename T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <typename U>
  BlockAllocator(const BlockAllocator<U>&) {}  // NOLINT: rebinding

  T* allocate(size_t n) {
    static_assert(sizeof(T) <= ConversationBlockPool::kBlockSize, "a shared conversation must fit a block");
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(ConversationBlockPool::GetInstance()->TakeBlock());
  }
  void deallocate(T* p, size_t n) {
    if (n != 1) return ::operator delete(p);
    ConversationBlockPool::GetInstance()->Give(p);
  }

  template <typename U>
  bool operator==(const BlockAllocator<U>&) const {
    return true;
  }
};

}  // namespace

ConversationBlockPool* ConversationBlockPool::GetInstance() {
  // Never destroyed: conversations of a read may be freed while the process
  // runs its exit handlers.
  static ConversationBlockPool* const pool = new ConversationBlockPool();
  return pool;
}

std::shared_ptr<im::Conversation> ConversationBlockPool::MakeConversation() {
  return std::allocate_shared<im::Conversation>(BlockAllocator<im::Conversation>());
}

void* ConversationBlockPool::TakeBlock() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (!spare_.empty()) {
      void* block = spare_.back();
      spare_.pop_back();
      return block;
    }
  }
  return ::operator new(kBlockSize);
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

size_t ConversationBlockPool::spare_count() {
  std::lock_guard<std::mutex> hold(lock_);
  return spare_.size();
}
