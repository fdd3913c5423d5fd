// im::C2CMessageReceiptInfo: a C2C peer has read the user's messages (up to a
// time, or one named message). A plain value type.
#ifndef NEROVA_CORE_MODEL_RECEIPT_C2C_MESSAGE_RECEIPT_INFO_H_
#define NEROVA_CORE_MODEL_RECEIPT_C2C_MESSAGE_RECEIPT_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API C2CMessageReceiptInfo {
 public:
  C2CMessageReceiptInfo();
  C2CMessageReceiptInfo(const C2CMessageReceiptInfo&);
  C2CMessageReceiptInfo(C2CMessageReceiptInfo&&) noexcept;
  C2CMessageReceiptInfo& operator=(const C2CMessageReceiptInfo&);
  C2CMessageReceiptInfo& operator=(C2CMessageReceiptInfo&&) noexcept;
  virtual ~C2CMessageReceiptInfo();

  // "user_id:%s|receipt_timestamp:%llu|message_id:%s|is_peer_read:%d".
  std::string ToString() const;

  // The peer who read.
  std::string user_id;
  // As pushed; the read-receipt module fills user_id from it.
  uint64_t tiny_id = 0;
  // Every message up to this time is read.
  uint64_t receipt_timestamp = 0;
  // Unique ID of the message concerned; empty for a whole conversation.
  std::string message_id;
  bool is_peer_read = false;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_RECEIPT_C2C_MESSAGE_RECEIPT_INFO_H_
