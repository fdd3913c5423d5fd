// ConversationBlockPool: the memory of the conversations that a read of
// whole rows makes on "db_thread" (ConversationRowReader). A read takes its
// blocks on the logic thread before it is posted, and the pool is filled
// again while "db_thread" reads, so no read waits for its memory. A
// conversation made in a block gives the block back here when it is freed,
// on whatever thread that happens, instead of to the heap: a page freed by
// the app and the next page read reuse the same memory, with no heap work
// on either side.
//
// One per process, never destroyed (a conversation may outlive every
// storage); every method may be called on any thread (one lock, held for a
// few pointer moves).
#ifndef NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_
#define NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_

#include <cstddef>
#include <mutex>
#include <vector>

#include "core/model/conversation/conversation.h"

class ConversationBlockPool {
 public:
  // A conversation with its shared count fits a block (a larger request gets
  // memory of its own).
  static constexpr size_t kBlockSize = sizeof(im::Conversation) + 128;
  // The most blocks a read takes.
  static constexpr size_t kMaxBlocks = 200;
  // The most spare blocks kept: a page the app still holds and the next
  // one read; blocks given back beyond it go to the heap.
  static constexpr size_t kMaxSpare = 2 * kMaxBlocks;

  static ConversationBlockPool* GetInstance();

  ConversationBlockPool(const ConversationBlockPool&) = delete;
  ConversationBlockPool& operator=(const ConversationBlockPool&) = delete;

  // |count| blocks (at most kMaxBlocks): the spare ones first, then new.
  std::vector<void*> Take(size_t count);
  // Makes the spare blocks at least |count| (at most kMaxBlocks).
  void Refill(size_t count);
  // Keeps |block| (one of kBlockSize bytes from ::operator new) as spare up
  // to kMaxSpare, or frees it.
  void Give(void* block);
  // Give for each of |blocks|; empties it.
  void Give(std::vector<void*>* blocks);

  // For tests: the spare blocks now.
  size_t spare_count();

 private:
  ConversationBlockPool() = default;
  ~ConversationBlockPool() = default;

  std::mutex lock_;
  std::vector<void*> spare_;
};

#endif  // NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_
