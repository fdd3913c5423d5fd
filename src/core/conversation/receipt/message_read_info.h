// MessageReadInfo: the read positions of one conversation as the C2C
// read-receipt cache keeps them: how far the user has read (C2C time or
// group sequence) and how far the C2C peer has read the user's messages.
// A plain record owned by the cache's map and guarded by its mutex.
#ifndef NEROVA_CORE_CONVERSATION_RECEIPT_MESSAGE_READ_INFO_H_
#define NEROVA_CORE_CONVERSATION_RECEIPT_MESSAGE_READ_INFO_H_

#include <cstdint>

struct MessageReadInfo {
  // Seconds up to which the user has read the C2C conversation.
  uint64_t c2c_read_time = 0;
  // Seconds up to which the peer has read the user's C2C messages.
  uint64_t c2c_receipt_time = 0;
  uint64_t group_read_sequence = 0;
  // The cache's access counter at the last insert or hit; the lowest go
  // first when the cache shrinks.
  uint64_t access_stamp = 0;
};

#endif  // NEROVA_CORE_CONVERSATION_RECEIPT_MESSAGE_READ_INFO_H_
