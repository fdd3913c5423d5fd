// ConversationOperatorCodec: the bodies of the server's conversation
// operations in the field codec: "Recentcontact.Top_PB" (pin and unpin),
// "Recentcontact.BatchDelete_PB" (delete) and "Recentcontact.MarkContact_PB"
// (marks and custom data), and their answers with the per-conversation
// results. Stateless; used on the logic thread by ConversationOperator.
#ifndef NEROVA_CORE_CONVERSATION_OPERATION_CONVERSATION_OPERATOR_CODEC_H_
#define NEROVA_CORE_CONVERSATION_OPERATION_CONVERSATION_OPERATOR_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation_change/conversation_item.h"
#include "core/model/conversation_change/conversation_operation_result.h"

// A decoded answer: the command's code and text and its per-conversation
// results (user IDs not filled).
struct ConversationOperationAnswer {
  uint64_t code = 0;
  std::string error_message;
  std::vector<im::ConversationOperationResult> results;
};

class ConversationOperatorCodec {
 public:
  static constexpr uint64_t kDecodeFailedCode = 6001;
  static constexpr uint32_t kPin = 1;
  static constexpr uint32_t kUnpin = 2;
  static constexpr uint32_t kMarkOperation = 1;
  static constexpr uint32_t kCustomDataOperation = 2;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodePin(uint64_t self_tiny_id, uint32_t operation,
                                                                   const im::ConversationItem& item);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDelete(uint64_t self_tiny_id, bool clear_message,
                                                                      const std::vector<im::ConversationItem>& items);
  // Marks: the bit indexes of |mark| go to field 3 (enable) or 4 (disable).
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeMark(uint64_t self_tiny_id,
                                                                    const std::vector<im::ConversationItem>& items,
                                                                    uint64_t mark, bool enable_mark);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeCustomData(
      uint64_t self_tiny_id, const std::vector<im::ConversationItem>& items, const std::string& custom_data);

  // Bodies that do not parse (empty ones included): 6001 "decode pb failed".
  static ConversationOperationAnswer DecodePin(const im::basic::NQCopyOnWriteBuffer& body);
  static ConversationOperationAnswer DecodeDelete(const im::basic::NQCopyOnWriteBuffer& body);
  static ConversationOperationAnswer DecodeMark(const im::basic::NQCopyOnWriteBuffer& body);
};

#endif  // NEROVA_CORE_CONVERSATION_OPERATION_CONVERSATION_OPERATOR_CODEC_H_
