#include "core/conversation/store/conversation_block_pool.h"

#include <algorithm>
#include <new>

namespace {

// Takes the allocation of a shared conversation (the conversation with its
// count, one request of at most kBlockSize) from |taken|, blocks taken from
// the pool beforehand, or else from the pool; gives it back to the pool.
// |taken| is read only while the conversation is made.
template <typename T>
struct BlockAllocator {
  using value_type = T;
  explicit BlockAllocator(std::vector<void*>* taken) : taken(taken) {}
  template <typename U>
  BlockAllocator(const BlockAllocator<U>& other) : taken(other.taken) {}  // NOLINT: rebinding

  T* allocate(size_t n) {
    static_assert(sizeof(T) <= ConversationBlockPool::kBlockSize, "a shared conversation must fit a block");
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    if (taken && !taken->empty()) {
      void* block = taken->back();
      taken->pop_back();
      return static_cast<T*>(block);
    }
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

  std::vector<void*>* taken;
};

}  // namespace

ConversationBlockPool* ConversationBlockPool::GetInstance() {
  // Never destroyed: conversations of a read may be freed while the process
  // runs its exit handlers.
  static ConversationBlockPool* const pool = new ConversationBlockPool();
  return pool;
}

std::shared_ptr<im::Conversation> ConversationBlockPool::MakeConversation() {
  return std::allocate_shared<im::Conversation>(BlockAllocator<im::Conversation>(nullptr));
}

void ConversationBlockPool::MakeConversations(size_t count, std::vector<std::shared_ptr<im::Conversation>>* out) {
  // The blocks are taken under one lock, not one per conversation.
  std::vector<void*> taken;
  taken.reserve(count);
  {
    std::lock_guard<std::mutex> hold(lock_);
    const size_t from_spare = std::min(count, spare_.size());
    taken.assign(spare_.end() - static_cast<std::ptrdiff_t>(from_spare), spare_.end());
    spare_.resize(spare_.size() - from_spare);
  }
  while (taken.size() < count) taken.push_back(::operator new(kBlockSize));
  out->reserve(out->size() + count);
  for (size_t i = 0; i < count; ++i) {
    out->push_back(std::allocate_shared<im::Conversation>(BlockAllocator<im::Conversation>(&taken)));
  }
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
