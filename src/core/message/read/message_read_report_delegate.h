// MessageReadReportDelegate: how MessageReadReport hands the C2C read
// receipts of a receipt notify to its owner, which reports them to the
// app. Implemented by MessageCenter; called on the logic thread.
#ifndef NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_DELEGATE_H_
#define NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_DELEGATE_H_

#include <vector>

#include "core/model/receipt/c2c_message_receipt_info.h"

class MessageReadReportDelegate {
 public:
  virtual ~MessageReadReportDelegate() = default;
  virtual void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) = 0;
};

#endif  // NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_DELEGATE_H_
