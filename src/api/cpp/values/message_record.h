// MessageRecord: the engine message a V2KEVMessage keeps in |obj_ptr|, with
// the message's unique ID written once beside it. The message is read-only
// and the record is shared, by reference count, by every copy of the value
// (and by the text elements converted from it): nothing writes a kept
// message, since turning a value back into an engine message starts from a
// clone of it. So a value's copy shares the record instead of cloning it,
// and the value's strings may read the record's bytes instead of copying
// them (KEVStringBorrow), as long as the value holds the record.
//
// The record also keeps the message's two read marks, which start as the
// message has them and are raised once the library answers that the user or
// the peer has read it (V2KEVMessage::IsRead, IsPeerRead), so every copy of
// the value asks at most until the answer is "read".
//
// Thread safety: the count and the marks are atomic, so copies of a value may
// live on different threads; the rest never changes after Make. Ownership: each
// reference is released with Unref; the last one frees the record (one
// block) and lets go of the message.
#ifndef NEROVA_API_CPP_VALUES_MESSAGE_RECORD_H_
#define NEROVA_API_CPP_VALUES_MESSAGE_RECORD_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/model/message/message.h"
#include "nerova/V2KEVMessage.h"

class MessageRecord {
 public:
  // A record of |message| holding one reference, or null for no message.
  static MessageRecord* Make(std::shared_ptr<const im::Message> message);

  MessageRecord(const MessageRecord&) = delete;
  MessageRecord& operator=(const MessageRecord&) = delete;

  // Takes another reference and answers this record.
  MessageRecord* Ref();
  // Releases one reference of |record| (null is ignored).
  static void Unref(MessageRecord* record);

  const im::Message& message() const { return *message_; }
  // GetMessageUniqueID of the message, followed by a NUL.
  const char* msg_id() const { return reinterpret_cast<const char*>(this + 1); }
  size_t msg_id_size() const { return msg_id_size_; }

  bool self_read() const { return self_read_.load(std::memory_order_relaxed); }
  bool peer_read() const { return peer_read_.load(std::memory_order_relaxed); }
  void MarkSelfRead() { self_read_.store(true, std::memory_order_relaxed); }
  void MarkPeerRead() { peer_read_.store(true, std::memory_order_relaxed); }

 private:
  MessageRecord(std::shared_ptr<const im::Message> message, size_t msg_id_size);
  ~MessageRecord();

  std::atomic<uint32_t> refs_{1};
  const std::shared_ptr<const im::Message> message_;
  const size_t msg_id_size_;
  std::atomic<bool> self_read_;
  std::atomic<bool> peer_read_;
  // The ID's bytes and a NUL follow the object in the same block.
};

// The message of the record |message| keeps, or null.
const im::Message* MessageRecordOf(const V2KEVMessage& message);
// The record |message| keeps, or null.
MessageRecord* KeptMessageRecord(const V2KEVMessage& message);
// Makes |message|, which keeps no record yet, keep a record of |record| and
// answers it (null for no record).
MessageRecord* KeepMessageRecord(V2KEVMessage* message, std::shared_ptr<const im::Message> record);

#endif  // NEROVA_API_CPP_VALUES_MESSAGE_RECORD_H_
