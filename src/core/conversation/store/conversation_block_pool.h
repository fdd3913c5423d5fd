// ConversationBlockPool: the memory of the conversations that the
// conversation storage's reads of whole rows make. Each is made in a block
// of one size, and gives its block back here when it is freed, on whatever
// thread that happens, instead of to the heap: a page freed by the app and
// the next page read reuse the same memory, with no heap work on either
// side.
//
// One per process, never destroyed (a conversation may outlive every
// storage); every method may be called on any thread (one lock, held for a
// few pointer moves).
#ifndef NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_
#define NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "core/model/conversation/conversation.h"

class ConversationBlockPool {
 public:
  // A conversation with its shared count fits a block.
  static constexpr size_t kBlockSize = sizeof(im::Conversation) + 128;
  // The most conversations a read prepares.
  static constexpr size_t kMaxBlocks = 200;
  // The most spare blocks kept: a page the app still holds and the next
  // one read; blocks given back beyond it go to the heap.
  static constexpr size_t kMaxSpare = 2 * kMaxBlocks;

  static ConversationBlockPool* GetInstance();

  ConversationBlockPool(const ConversationBlockPool&) = delete;
  ConversationBlockPool& operator=(const ConversationBlockPool&) = delete;

  // A default conversation in a spare block (or a new one); freeing it
  // gives the block back.
  std::shared_ptr<im::Conversation> MakeConversation();
  // |count| such conversations appended to |out|.
  void MakeConversations(size_t count, std::vector<std::shared_ptr<im::Conversation>>* out);

  // One block of kBlockSize bytes: a spare one, or a new one from
  // ::operator new. MakeConversation's memory.
  void* TakeBlock();
  // Keeps |block| (one of kBlockSize bytes from ::operator new) as spare up
  // to kMaxSpare, or frees it.
  void Give(void* block);

  // For tests: the spare blocks now.
  size_t spare_count();

 private:
  ConversationBlockPool() = default;
  ~ConversationBlockPool() = default;

  std::mutex lock_;
  std::vector<void*> spare_;
};

#endif  // NEROVA_CORE_CONVERSATION_STORE_CONVERSATION_BLOCK_POOL_H_
