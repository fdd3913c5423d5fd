// im::GroupMessageReceiptInfo: read and unread counts of one group message.
// A plain value type.
#ifndef NEROVA_CORE_MODEL_RECEIPT_GROUP_MESSAGE_RECEIPT_INFO_H_
#define NEROVA_CORE_MODEL_RECEIPT_GROUP_MESSAGE_RECEIPT_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

// The declared constructors rule out aggregate initialisation, so callers create a default object
// and then set the fields.
class NEROVA_CORE_API GroupMessageReceiptInfo {
 public:
  GroupMessageReceiptInfo();
  GroupMessageReceiptInfo(const GroupMessageReceiptInfo&);
  GroupMessageReceiptInfo(GroupMessageReceiptInfo&&) noexcept;
  GroupMessageReceiptInfo& operator=(const GroupMessageReceiptInfo&);
  GroupMessageReceiptInfo& operator=(GroupMessageReceiptInfo&&) noexcept;
  virtual ~GroupMessageReceiptInfo();

  // "group_id:%s|message_sequence:%u|message_id:%s|read_count:%u|unread_count:%u".
  std::string ToString() const;

  std::string group_id;
  // 32 bits wide here, whereas GroupMessageReadMembers::message_sequence has 64, so copying from
  // there to here narrows the value.
  uint32_t message_sequence = 0;
  std::string message_id;
  // Both counts are unsigned and start at 0; the class does not tie one to the other.
  uint32_t read_count = 0;
  uint32_t unread_count = 0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_RECEIPT_GROUP_MESSAGE_RECEIPT_INFO_H_
