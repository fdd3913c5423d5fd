/*
 * Builds the protobuf bodies of the read-receipt requests and turns answers and notifies back into
 * model objects. Request encoders fill a local PbFieldWriter and finish in IPbCodec::Encode.
 * Answer decoders run Parse and then ReadResult, so a body that does not parse or a refusal
 * returns before the caller's output is touched. The notify decoder parses a string directly and
 * has no result head to check. Nothing is kept between calls; the field numbers are the contract,
 * so a number changed on one side must change on the other.
 */
#include "core/message/receipt/message_read_receipt_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

constexpr int32_t kReadReceiptCodecC2C = 1;

ReceiptResult ResponseDecodeFailed() {
  return {MessageReadReceiptCodec::kDecodeFailedCode, "decode response failed"};
}

// DecodeC2CMessageReceiptNotify reads entries by these same six numbers, so the two must stay in
// step. The casts drop the high half of a wider value: 4294967301 (2^32 + 5) goes out as 5.
void WriteKey(PbFieldWriter* entry, const im::MessageKey& key) {
  entry->AddUint64(1, key.sender_tiny_id);
  entry->AddUint64(2, key.receiver_tiny_id);
  entry->AddUint32(3, static_cast<uint32_t>(key.sequence));
  entry->AddUint32(4, static_cast<uint32_t>(key.random));
  entry->AddUint32(5, static_cast<uint32_t>(key.server_time));
  entry->AddUint32(6, static_cast<uint32_t>(key.client_time));
}

// The result head (field 1) of |reader|: absent or code 0 is (0, "OK"); a
// refusal is logged.
ReceiptResult ReadResult(PbFieldReader* reader) {
  std::shared_ptr<PbFieldReader> result = reader->GetMessage(1);
  // The null test has to come first, since the second operand reads through the pointer.
  if (result == nullptr || result->GetUint32(1) == 0) return {0, "OK"};
  // The code travels unsigned and is kept signed, so 4294967295 on the wire becomes -1 here.
  ReceiptResult refused{static_cast<int32_t>(result->GetUint32(1)), result->GetString(2)};
  NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", refused.code, refused.message.c_str());
  return refused;
}

// An empty body is an empty message: success with nothing in it.
std::unique_ptr<PbFieldReader> Parse(const im::basic::NQCopyOnWriteBuffer& body) {
  // Decoding is skipped for a zero-length body, so a null return means one thing to callers: there
  // were bytes and they did not decode.
  if (body.size() == 0) return std::make_unique<PbFieldReader>();
  return IPbCodec::Decode(body);
}

ReceiptResult DecodeResultOnly(const im::basic::NQCopyOnWriteBuffer& body) {
  std::unique_ptr<PbFieldReader> reader = Parse(body);
  if (reader == nullptr) return ResponseDecodeFailed();
  return ReadResult(reader.get());
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReadReceiptCodec::EncodeSendC2CReceiptsRequest(
    uint64_t peer_tiny_id, const std::vector<im::MessageKey>& keys) {
  PbFieldWriter writer;
  writer.AddUint64(1, peer_tiny_id);
  // The entry handle is a temporary that lives until the end of this statement, long enough for
  // WriteKey to fill it. No keys means no field 2 entries, and duplicate keys are written twice.
  for (const im::MessageKey& key : keys) WriteKey(writer.AddMessage(2).get(), key);
  return IPbCodec::Encode(&writer);
}

ReceiptResult MessageReadReceiptCodec::DecodeSendC2CReceiptsResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  return DecodeResultOnly(body);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReadReceiptCodec::EncodeSendGroupReceiptsRequest(
    const std::string& group_id, const std::vector<uint64_t>& sequences) {
  PbFieldWriter writer;
  writer.AddString(1, group_id);
  for (uint64_t sequence : sequences) writer.AddUint32(2, static_cast<uint32_t>(sequence));
  return IPbCodec::Encode(&writer);
}

ReceiptResult MessageReadReceiptCodec::DecodeSendGroupReceiptsResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  return DecodeResultOnly(body);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReadReceiptCodec::EncodeGetGroupReceiptsRequest(
    const std::string& group_id, const std::vector<uint64_t>& sequences) {
  // Both group requests share one layout, so a field added to the send request also appears in
  // this one.
  return EncodeSendGroupReceiptsRequest(group_id, sequences);
}

ReceiptResult MessageReadReceiptCodec::DecodeGetGroupReceiptsResponse(
    const im::basic::NQCopyOnWriteBuffer& body, const std::string& group_id,
    std::vector<im::GroupMessageReceiptInfo>* receipts) {
  std::unique_ptr<PbFieldReader> reader = Parse(body);
  if (reader == nullptr) return ResponseDecodeFailed();
  ReceiptResult result = ReadResult(reader.get());
  // Returning here leaves the receipts list exactly as the caller passed it; entries are read only
  // after code 0.
  if (result.code != 0) return result;
  const int count = reader->GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    im::GroupMessageReceiptInfo receipt;
    // The answer's entries are read for sequence and counts only, so the group comes from the
    // caller, who must pass the ID used in the request.
    receipt.group_id = group_id;
    receipt.message_sequence = entry->GetUint32(2);
    receipt.read_count = entry->GetUint32(3);
    receipt.unread_count = entry->GetUint32(4);
    receipts->push_back(std::move(receipt));
  }
  return result;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReadReceiptCodec::EncodeGetGroupReadMembersRequest(
    const std::string& group_id, uint64_t sequence, uint32_t filter, uint64_t next_sequence, uint32_t count) {
  PbFieldWriter writer;
  writer.AddString(1, group_id);
  writer.AddUint32(2, static_cast<uint32_t>(sequence));
  writer.AddUint32(3, filter);
  writer.AddUint64(4, next_sequence);
  writer.AddUint32(5, count);
  return IPbCodec::Encode(&writer);
}

ReceiptResult MessageReadReceiptCodec::DecodeGetGroupReadMembersResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                         im::GroupMessageReadMembers* page) {
  std::unique_ptr<PbFieldReader> reader = Parse(body);
  if (reader == nullptr) return ResponseDecodeFailed();
  ReceiptResult result = ReadResult(reader.get());
  if (result.code != 0) return result;
  // Both loops append without clearing, so a page that already holds members keeps them in front
  // of the new ones. The two lists are read whatever filter was requested.
  const uint32_t read = reader->GetRepeatedUint64Size(3);
  for (uint32_t i = 0; i < read; ++i) {
    im::GroupMemberInfo member;
    member.tiny_id = reader->GetRepeatedUint64(3, i);
    page->read_member_list.push_back(std::move(member));
  }
  const uint32_t unread = reader->GetRepeatedUint64Size(4);
  for (uint32_t i = 0; i < unread; ++i) {
    im::GroupMemberInfo member;
    member.tiny_id = reader->GetRepeatedUint64(4, i);
    page->unread_member_list.push_back(std::move(member));
  }
  page->next_sequence = reader->GetUint64(5);
  page->is_finished = reader->GetUint32(6) != 0;
  return result;
}

ReceiptResult MessageReadReceiptCodec::DecodeC2CMessageReceiptNotify(const std::string& content,
                                                                     uint64_t self_tiny_id,
                                                                     std::vector<im::MessageKey>* keys) {
  PbFieldReader reader;
  // The content is a string rather than a buffer, so Parse and its rule for empty bodies do not
  // apply here; ParseFromArray alone decides.
  if (!reader.ParseFromArray(content.data(), content.size())) return {kDecodeFailedCode, "decode pb failed"};
  const int count = reader.GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader.GetRepeatedMessage(2, static_cast<uint32_t>(i));
    im::MessageKey key;
    key.message_type = kReadReceiptCodecC2C;
    key.sender_tiny_id = entry->GetUint64(1);
    key.receiver_tiny_id = entry->GetUint64(2);
    key.sequence = entry->GetUint32(3);
    key.random = entry->GetUint32(4);
    key.server_time = entry->GetUint32(5);
    key.client_time = entry->GetUint32(6);
    // With self_tiny_id 7, an entry sent by 7 to 9 gets true and one sent by 9 to 7 gets false.
    // Both are appended, so telling them apart is left to the caller.
    key.is_message_sender = key.sender_tiny_id == self_tiny_id;
    keys->push_back(std::move(key));
  }
  // Success here is code 0 with an empty text, not the "OK" of the answer decoders.
  return {};
}
