/*
 * Builds and frees the shared record as one heap block, with the object first and the ID's bytes
 * right after it, where msg_id() looks for them.
 */
#include "api/cpp/values/message_record.h"

#include <new>
#include <utility>

MessageRecord* MessageRecord::Make(std::shared_ptr<const im::Message> message) {
  if (!message) return nullptr;
  // One block: the record, then the ID and its NUL.
  const size_t capacity = message->MessageUniqueIDCapacity();
  // For a capacity of 30 and an ID of 20 bytes, the block has 31 bytes after the object, and
  // msg_id_size is 20.
  void* block = ::operator new(sizeof(MessageRecord) + capacity + 1);
  char* id = reinterpret_cast<char*>(static_cast<MessageRecord*>(block) + 1);
  // The ID must be written before the constructor call below, which moves the message pointer
  // away.
  const size_t size = message->WriteMessageUniqueID(id);
  id[size] = '\0';
  return new (block) MessageRecord(std::move(message), size);
}

MessageRecord::MessageRecord(std::shared_ptr<const im::Message> message, size_t msg_id_size)
    : message_(std::move(message)),
      msg_id_size_(msg_id_size),
      self_read_(message_->is_self_read),
      peer_read_(message_->is_peer_read) {}

MessageRecord::~MessageRecord() = default;

MessageRecord* MessageRecord::Ref() {
  // Relaxed order is enough, as the caller already holds a reference and the count cannot reach
  // zero meanwhile.
  refs_.fetch_add(1, std::memory_order_relaxed);
  return this;
}

void MessageRecord::Unref(MessageRecord* record) {
  if (record == nullptr) return;
  // The last release sees every write of the other holders before freeing.
  if (record->refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The block came from plain operator new with extra bytes, so the destructor is run by hand
  // before the memory is returned.
  record->~MessageRecord();
  ::operator delete(record);
}
