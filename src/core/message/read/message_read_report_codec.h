// MessageReadReportCodec: the bodies with which the client tells the server
// how far the user has read a conversation, and the two notifies with which
// the server tells the client about reads made elsewhere.
//
//   "im_open_msg.msg_report" request: 2 {1 uint64 peer tiny ID, 2 uint32
//     read time (low 32 bits), 3 uint32 1 when read receipts are on}.
//   "group_open_svc.group_msg_report" / "million_group_open_svc.
//     group_msg_report" request: 1 string group ID (a topic's community ID),
//     2 uint64 read sequence, 3 string topic ID (topics only).
//   Both answers: 1 {1 uint32 code, 2 string error text}; an empty one,
//     or one without field 1, is success.
//   Read notify (sub type 92): 4 repeated {1 uint64 peer tiny ID, 2 uint32
//     read time}; 5 repeated {1 string group ID, 2 uint32 read sequence,
//     3 string topic ID, used as the group ID when not empty}.
//   Receipt notify (sub type 93): 1 uint64 peer tiny ID; 4 repeated {2
//     uint32 receipt time}.
//
// Stateless; used on the logic thread by MessageReadReport.
#ifndef NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_CODEC_H_
#define NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/receipt/c2c_message_receipt_info.h"

// The result of an answer or a notify: 0 and empty when it was good.
struct ReadReportResult {
  uint32_t code = 0;
  std::string message;
};

class MessageReadReportCodec {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeC2CReadReportRequest(uint64_t peer_tiny_id,
                                                                                    uint64_t read_time,
                                                                                    bool receipt_enabled);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGroupReadReportRequest(const std::string& group_id,
                                                                                      uint64_t read_sequence);
  // Both report answers have one form: an empty body is success, one that
  // does not parse 6001 "decode pb failed".
  static ReadReportResult DecodeC2CMessageReadResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static ReadReportResult DecodeGroupMessageReadResponse(const im::basic::NQCopyOnWriteBuffer& body);
  // Appends the C2C records (tiny ID and read time) and the group records
  // (group ID and read sequence).
  static ReadReportResult DecodeReadNotify(const std::string& content, std::vector<C2CUnreadInfo>* c2c,
                                           std::vector<GroupUnreadInfo>* groups);
  // Appends one receipt (tiny ID and time) per entry.
  static ReadReportResult DecodeReceiptNotify(const std::string& content,
                                              std::vector<im::C2CMessageReceiptInfo>* receipts);
};

#endif  // NEROVA_CORE_MESSAGE_READ_MESSAGE_READ_REPORT_CODEC_H_
