// MessageReadReceiptCodec: the bodies of the read-receipt commands and of
// the C2C receipt notify. Every body is a protocol-buffer message written
// field by field in ascending field order; a 64-bit value sent as uint32
// carries its low 32 bits.
//
//   "im_open_msg.c2c_msg_read_receipt" request: 1 uint64 peer tiny ID;
//     2 repeated {1 uint64 sender tiny ID, 2 uint64 receiver tiny ID,
//     3 uint32 sequence, 4 uint32 random, 5 uint32 server time, 6 uint32
//     client time}.
//   "group_open_svc.group_msg_receipt" and "group_open_svc.
//     get_group_msg_receipt" request: 1 string group ID; 2 repeated uint32
//     sequences.
//   Receipt answers: 1 {1 uint32 code, 2 string error text}; without field
//     1 it is success.
//   "group_open_svc.get_group_msg_receipt" answer: 1 result; 2 repeated
//     {2 uint32 sequence, 3 uint32 read count, 4 uint32 unread count}.
//   "group_open_svc.get_group_msg_receipt_detail" request: 1 string group
//     ID; 2 uint32 sequence; 3 uint32 filter; 4 uint64 next sequence;
//     5 uint32 count. Answer: 1 result; 3 repeated uint64 read tiny IDs;
//     4 repeated uint64 unread tiny IDs; 5 uint64 next sequence; 6 uint32
//     finished (non-zero).
//   C2C receipt notify (sub type 101): 2 repeated, one per message read by
//     the peer, laid out as the entries of the C2C request.
//
// Answer decoders give (0, "OK") on success, the server's code and text
// (logged) on a refusal and 6001 "decode response failed" for a body that
// does not parse; the notify decoder gives 6001 "decode pb failed".
// Stateless; used on the logic thread by MessageReadReceipt.
#ifndef NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_CODEC_H_
#define NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/message/message_key.h"
#include "core/model/receipt/group_message_read_members.h"
#include "core/model/receipt/group_message_receipt_info.h"

// A decoded answer or notify.
struct ReceiptResult {
  int32_t code = 0;
  std::string message;
};

class MessageReadReceiptCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;

  // |peer_tiny_id| first, then one entry per key in the given order.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSendC2CReceiptsRequest(
      uint64_t peer_tiny_id, const std::vector<im::MessageKey>& keys);
  static ReceiptResult DecodeSendC2CReceiptsResponse(const im::basic::NQCopyOnWriteBuffer& body);
  // Also the body of the group receipt-count request.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeSendGroupReceiptsRequest(
      const std::string& group_id, const std::vector<uint64_t>& sequences);
  static ReceiptResult DecodeSendGroupReceiptsResponse(const im::basic::NQCopyOnWriteBuffer& body);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetGroupReceiptsRequest(
      const std::string& group_id, const std::vector<uint64_t>& sequences);
  // Appends one entry per message, each with |group_id| and no message ID.
  static ReceiptResult DecodeGetGroupReceiptsResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                      const std::string& group_id,
                                                      std::vector<im::GroupMessageReceiptInfo>* receipts);
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeGetGroupReadMembersRequest(
      const std::string& group_id, uint64_t sequence, uint32_t filter, uint64_t next_sequence, uint32_t count);
  // Appends one member (tiny ID only) per ID to the page's read and unread
  // lists and sets its next sequence and finished flag.
  static ReceiptResult DecodeGetGroupReadMembersResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                         im::GroupMessageReadMembers* page);
  // Appends one C2C key (message type 1) per entry; is_message_sender is
  // set when the sender is |self_tiny_id|.
  static ReceiptResult DecodeC2CMessageReceiptNotify(const std::string& content, uint64_t self_tiny_id,
                                                     std::vector<im::MessageKey>* keys);
};

#endif  // NEROVA_CORE_MESSAGE_RECEIPT_MESSAGE_READ_RECEIPT_CODEC_H_
