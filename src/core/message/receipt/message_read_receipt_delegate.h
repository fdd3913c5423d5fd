// MessageReadReceiptDelegate: how MessageReadReceipt reports the receipts
// that reached the user's own messages. MessageCenter implements it and
// passes non-empty lists to the app's message observer. Logic thread.
#ifndef NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_DELEGATE_H_

#include <vector>

#include "core/model/receipt/c2c_message_receipt_info.h"
#include "core/model/receipt/group_message_receipt_info.h"

class MessageReadReceiptDelegate {
 public:
  virtual ~MessageReadReceiptDelegate() = default;
  virtual void OnReceiveGroupReadReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) = 0;
  virtual void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_DELEGATE_H_
