// MessageReactionCodec: the bodies of the reaction commands and of the
// reaction change notification (sub type 112). Message keys are written and
// read by ExtMessageKeyCodec.
//
//   "bravik_msg_ext.reaction_add" / "bravik_msg_ext.reaction_del": 1 C2C
//     key or 2 group key; 3 string reaction ID; 4 uint64 the user's tiny ID.
//     Answer: the head only.
//   "bravik_msg_ext.reaction_multi_stat": 1 repeated C2C key; 2 repeated
//     group key; 3 uint32 users per reaction.
//     Answer: 1 head; 2 repeated entry {1 {1 uint32 code, 2 string text},
//     2 C2C key or 3 group key, 4 repeated reaction}.
//   "bravik_msg_ext.reaction_iterate": 1 or 2 key; 3 string reaction ID;
//     4 uint32 cursor (0 first page); 5 uint32 users wanted.
//     Answer: 1 head; 2 uint32 next cursor (0: none); 3 repeated uint64
//     tiny IDs.
//   Notification: 1 repeated entry {1 C2C key or 2 group key, 3 repeated
//     reaction}; the first entry of a message is kept, and an entry
//     without a key stands under the default key.
//   Keys read back: the group key when an entry carries both.
//   Reaction: 1 string reaction ID, 2 uint32 total user count, 3 repeated
//     uint64 tiny IDs of some of its users.
//
// Every answer starts with the head {1 uint32 code, 2 string text}; a
// missing head or code 0 is success ("OK") and only then are the other
// fields read. An answer that does not parse gives 6001 "decode response
// failed", a notification 6001 "decode pb failed"; an empty body is an empty
// message. Stateless; used on the logic thread by MessageReaction.
#ifndef NEROVA_CORE_MESSAGE_REACTION_MESSAGE_REACTION_CODEC_H_
#define NEROVA_CORE_MESSAGE_REACTION_MESSAGE_REACTION_CODEC_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/extension/message_reaction_item.h"
#include "core/model/extension/message_reaction_result_item.h"
#include "core/model/message/message_key.h"

using MessageReactionMap = std::map<im::MessageKey, std::vector<im::MessageReactionItem>>;

struct MessageReactionHead {
  int32_t code = 0;
  std::string message = "OK";
};

struct MessageReactionStatistics {
  int32_t code = 0;
  std::string message = "OK";
  // In server order.
  std::vector<im::MessageReactionResultItem> entries;
};

struct MessageReactionUserPage {
  int32_t code = 0;
  std::string message = "OK";
  uint32_t next_seq = 0;
  std::vector<uint64_t> tiny_ids;
};

struct MessageReactionNotify {
  int32_t code = 0;
  std::string message;
  // The first entry of a key wins.
  MessageReactionMap reactions;
};

class MessageReactionCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeReactionRequest(const im::MessageKey& key,
                                                                              const std::string& reaction_id,
                                                                              uint64_t self_tiny_id);
  static MessageReactionHead DecodeReactionResponse(const im::basic::NQCopyOnWriteBuffer& body);

  // C2C keys (message type 1) go to field 1, the others to field 2.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetReactionsRequest(
      const std::vector<im::MessageKey>& keys, uint32_t max_user_count);
  static MessageReactionStatistics DecodeGetReactionsResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                              uint64_t self_tiny_id);

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetReactionUsersRequest(
      const im::MessageKey& key, const std::string& reaction_id, uint32_t next_seq, uint32_t count);
  static MessageReactionUserPage DecodeGetReactionUsersResponse(const im::basic::NQCopyOnWriteBuffer& body);

  static MessageReactionNotify DecodeMessageReactionsNotify(const std::string& content, uint64_t self_tiny_id);
};

#endif  // NEROVA_CORE_MESSAGE_REACTION_MESSAGE_REACTION_CODEC_H_
