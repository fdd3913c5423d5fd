// ConversationBlockPool: the memory of the conversations that a read of
// whole rows makes on "db_thread" (ConversationRowReader), taken and freed
// on the logic thread, so that a page's memory comes from and goes back to
// that thread's heap. It keeps the blocks of one page spare: a read takes
// them before it is posted and the pool is filled again while "db_thread"
// reads, so no read waits for its memory to be taken.
//
// Logic thread only; owned by ConversationStorage.
#ifndef NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_
#define NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_

#include <cstddef>
#include <vector>

#include "core/model/conversation/conversation.h"

class ConversationBlockPool {
 public:
  // A conversation with its shared count fits a block (a larger request gets
  // memory of its own).
  static constexpr size_t kBlockSize = sizeof(im::Conversation) + 128;
  // The most blocks a read takes, and the pool keeps.
  static constexpr size_t kMaxBlocks = 200;

  ConversationBlockPool() = default;
  ~ConversationBlockPool();
  ConversationBlockPool(const ConversationBlockPool&) = delete;
  ConversationBlockPool& operator=(const ConversationBlockPool&) = delete;

  // |count| blocks (at most kMaxBlocks): the spare ones first, then new.
  std::vector<void*> Take(size_t count);
  // Makes the spare blocks at least |count| (at most kMaxBlocks).
  void Refill(size_t count);
  // Keeps |blocks|, left unused by a read, as spare up to kMaxBlocks and
  // frees the rest.
  void Return(std::vector<void*> blocks);

  // Blocks are taken with ::operator new(kBlockSize) and freed with
  // ::operator delete.
  static void Free(std::vector<void*>* blocks);

 private:
  std::vector<void*> spare_;
};

#endif  // NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_
