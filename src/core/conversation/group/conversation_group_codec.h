// ConversationGroupCodec: the bodies of the conversation-group commands
// ("Recentcontact.CreateContactGroup_PB", "Recentcontact.DelContactGroup_PB",
// "Recentcontact.UpdateContactGroup_PB" in its rename, add and remove forms,
// "Recentcontact.SetCustomData_PB" and "Recentcontact.GetCustomData_PB" for
// the order data) and their answers with the group ID, the per-conversation
// results or the order data. Stateless; used on the logic thread by
// ConversationGroupLogic.
#ifndef NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_CODEC_H_
#define NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/conversation_change/conversation_item.h"
#include "core/model/conversation_change/conversation_operation_result.h"

struct ConversationGroupAnswer {
  uint32_t code = 0;
  std::string error_message;
  std::string group_name;
  uint64_t group_id = 0;
  std::vector<im::ConversationOperationResult> results;  // user IDs not filled
  std::string order_data;
};

class ConversationGroupCodec {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;
  static constexpr uint32_t kAdd = 1;
  static constexpr uint32_t kRemove = 2;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeCreate(uint64_t self_tiny_id, const std::string& name,
                                                                      const std::vector<im::ConversationItem>& items);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeDelete(uint64_t self_tiny_id, const std::string& name);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeUpdateMembers(
      uint64_t self_tiny_id, const std::string& name, uint32_t operation,
      const std::vector<im::ConversationItem>& items);

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeRename(uint64_t self_tiny_id,
                                                                      const std::string& old_name,
                                                                      const std::string& new_name);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSetOrderData(uint64_t self_tiny_id,
                                                                            const std::string& order_data);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetOrderData(uint64_t self_tiny_id);

  // Bodies that do not parse (empty ones included): 6001 "decode pb failed".
  static ConversationGroupAnswer DecodeCreate(const im::basic::NQCopyOnWriteBuffer& body);
  static ConversationGroupAnswer DecodeDelete(const im::basic::NQCopyOnWriteBuffer& body);
  static ConversationGroupAnswer DecodeUpdateMembers(const im::basic::NQCopyOnWriteBuffer& body);
  // The code and text of field 2 when the answer carries it, else of 1001
  // and 1002; the group ID from field 2.
  static ConversationGroupAnswer DecodeRename(const im::basic::NQCopyOnWriteBuffer& body);
  // The set answer's code and text; the get answer's also the data (field 2).
  static ConversationGroupAnswer DecodeOrderData(const im::basic::NQCopyOnWriteBuffer& body);
};

#endif  // NEROVA_CORE_CONVERSATION_GROUP_CONVERSATION_GROUP_CODEC_H_
