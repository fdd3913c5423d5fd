// MessageExtensionCodec: the bodies of the extension commands and of the
// extension change notification (sub type 104). Keys are written by
// ExtMessageKeyCodec (field 1 C2C, field 2 group).
//
//   "bravik_msg_ext.set_key_values": key; 3 uint32 operation (1 set,
//     2 delete, 3 clear); 4 repeated item {1 string key, 2 string value
//     (set only), 3 uint32 sequence} (none for clear).
//     Answer: 1 head {1 uint32 code, 2 string text}; 2 repeated {1 uint32
//     code, 2 item}; 3 uint32 the message's extension sequence after it.
//   "bravik_msg_ext.get_key_values": key; 3 uint32 first sequence wanted.
//     Answer: 1 head; 2 uint32 1 when the page completes the list; 3 uint32
//     the global sequence reached; 4 uint32 clear sequence; 5 repeated item.
//   "bravik_msg_ext.get_key_values_by_seq": key; 3 uint32 per sequence.
//     Answer: 1 head; 2 repeated {1 uint32 global sequence, 2 repeated item}.
//   Notification: 1 C2C key or 2 group key (the group key when both); 4 uint32 type (1 update,
//     2 delete, 3 clear); 5 update entries {1 sequence, 3 uint32 1 when the
//     items are not carried, 4 repeated item}; 6 delete entries {1 sequence,
//     3 repeated item {1 key, 3 sequence}}; 7 clear entries {1 sequence}.
//
// The fields after an answer's head are read only when its code is 0 (a
// missing head is success, "OK"). An answer that does not parse gives 6001
// "decode response failed" (logged "prase response failed"); a notification that does not parse 6001
// "decode pb failed". An empty body is an empty message. Stateless; used
// on the logic thread by MessageExtension.
#ifndef NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_CODEC_H_
#define NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/extension/message_extension_item.h"
#include "core/model/extension/message_extension_result_item.h"
#include "core/model/message/message_key.h"

// One notified change of a message's extensions at one global sequence.
struct MessageExtensionNotifyEntry {
  // The entry's items were not carried and must be fetched by sequence.
  bool needs_fetch = false;
  // In body order; deletes carry empty values, clears none.
  std::vector<im::MessageExtensionItem> items;
};

struct MessageExtensionSetResult {
  int32_t code = 0;
  std::string message;
  std::vector<im::MessageExtensionResultItem> results;
  uint32_t sequence = 0;
};

struct MessageExtensionPage {
  int32_t code = 0;
  std::string message;
  bool complete = false;
  uint32_t sequence = 0;
  uint32_t clear_sequence = 0;
  std::vector<im::MessageExtensionItem> items;
};

struct MessageExtensionBySequence {
  int32_t code = 0;
  std::string message;
  // Global sequence to its items; entries without items are left out, and
  // of two entries of one sequence the first is kept.
  std::map<uint32_t, std::vector<im::MessageExtensionItem>> entries;
};

struct MessageExtensionNotify {
  int32_t code = 0;
  std::string message;
  im::MessageKey key;
  uint32_t notify_type = 0;
  // By global sequence, ascending; a repeated sequence replaces the earlier.
  std::map<uint32_t, MessageExtensionNotifyEntry> entries;
};

class MessageExtensionCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;
  static constexpr uint32_t kOperationSet = 1;
  static constexpr uint32_t kOperationDelete = 2;
  static constexpr uint32_t kOperationClear = 3;

  // Set writes key, value and sequence of each item; delete key and
  // sequence; clear no items.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetRequest(
      const im::MessageKey& key, uint32_t operation, const std::vector<im::MessageExtensionItem>& items);
  static MessageExtensionSetResult DecodeSetResponse(const im::basic::NQCopyOnWriteBuffer& body);

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetRequest(const im::MessageKey& key,
                                                                         uint32_t first_sequence);
  static MessageExtensionPage DecodeGetResponse(const im::basic::NQCopyOnWriteBuffer& body);

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetBySequenceRequest(
      const im::MessageKey& key, const std::vector<uint32_t>& sequences);
  static MessageExtensionBySequence DecodeGetBySequenceResponse(const im::basic::NQCopyOnWriteBuffer& body);

  // Only the entries of the notification's own type are read.
  static MessageExtensionNotify DecodeMessageExtensionsNotify(const std::string& content, uint64_t self_tiny_id);
};

#endif  // NEROVA_CORE_MESSAGE_EXTENSION_MESSAGE_EXTENSION_CODEC_H_
