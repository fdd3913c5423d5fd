/*
 * Turns conversation operations into request bodies and the server's answers back into a code, a
 * text and per-conversation results. Each encoder fills a writer of its own, so no state passes
 * between calls. The decoders share Parse, which settles the overall code and text first; only
 * then do the delete and mark decoders walk the repeated entries, whose field numbers differ
 * between the two.
 */
#include "core/conversation/operation/conversation_operator_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

// Hands over both IDs whatever the type is, while EncodeDelete adds only the one the type uses.
void OperatorCodecWriteFullItem(PbFieldWriter* writer, const im::ConversationItem& item) {
  writer->AddUint32(1, static_cast<uint32_t>(item.conversation_type));
  writer->AddUint64(2, item.tiny_id);
  writer->AddString(3, item.group_id);
}

// Null means |answer| already holds the failure and the caller returns it as it is. A reader does
// not mean success: field 1001 may still carry the server's own error code.
std::unique_ptr<PbFieldReader> Parse(const im::basic::NQCopyOnWriteBuffer& body, ConversationOperationAnswer* answer) {
  std::unique_ptr<PbFieldReader> reader = body.size() == 0 ? nullptr : IPbCodec::Decode(body);
  if (reader == nullptr) {
    answer->code = ConversationOperatorCodec::kDecodeFailedCode;
    answer->error_message = "decode pb failed";
    return nullptr;
  }
  answer->code = reader->GetUint64(1001);
  answer->error_message = reader->GetString(1002);
  return reader;
}

// Only type 1 is read by tiny ID; every other type value takes the group ID.
im::ConversationItem OperatorCodecReadItem(PbFieldReader* item) {
  im::ConversationItem out;
  out.conversation_type = static_cast<int32_t>(item->GetUint32(1));
  if (out.conversation_type == 1) {
    out.tiny_id = item->GetUint64(2);
  } else {
    out.group_id = item->GetString(3);
  }
  return out;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationOperatorCodec::EncodePin(
    uint64_t self_tiny_id, uint32_t operation, const im::ConversationItem& item) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint32(2, operation);
  // An item of another type leaves field 3 out; the request is still encoded, with just the
  // account and the operation.
  if (item.conversation_type == 1 || item.conversation_type == 2) OperatorCodecWriteFullItem(writer.AddMessage(3).get(), item);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationOperatorCodec::EncodeDelete(
    uint64_t self_tiny_id, bool clear_message, const std::vector<im::ConversationItem>& items) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint32(2, clear_message ? 1 : 0);
  for (const auto& item : items) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(1000);
    entry->AddUint32(1, static_cast<uint32_t>(item.conversation_type));
    if (item.conversation_type == 1) {
      entry->AddUint64(2, item.tiny_id);
    } else {
      entry->AddString(3, item.group_id);
    }
  }
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationOperatorCodec::EncodeMark(
    uint64_t self_tiny_id, const std::vector<im::ConversationItem>& items, uint64_t mark, bool enable_mark) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (const auto& item : items) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(2);
    entry->AddUint32(1, kMarkOperation);
    OperatorCodecWriteFullItem(entry->AddMessage(2).get(), item);
    // Fields 3 and 4 carry bit positions, not the mask: mark 5 (binary 101) adds the values 0 and
    // 2, to field 3 when enabling and to field 4 when disabling. A mark of 0 adds neither field.
    for (uint32_t bit = 0; bit < 64; ++bit) {
      if ((mark >> bit) & 1) entry->AddUint32(enable_mark ? 3 : 4, bit);
    }
  }
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationOperatorCodec::EncodeCustomData(
    uint64_t self_tiny_id, const std::vector<im::ConversationItem>& items, const std::string& custom_data) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (const auto& item : items) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(2);
    entry->AddUint32(1, kCustomDataOperation);
    OperatorCodecWriteFullItem(entry->AddMessage(2).get(), item);
    entry->AddString(5, custom_data);
  }
  return IPbCodec::Encode(&writer);
}

ConversationOperationAnswer ConversationOperatorCodec::DecodePin(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationOperationAnswer answer;
  // The reader is dropped: only the code and text of a pin answer are used, and |results| stays
  // empty.
  Parse(body, &answer);
  return answer;
}

ConversationOperationAnswer ConversationOperatorCodec::DecodeDelete(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationOperationAnswer answer;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &answer);
  if (reader == nullptr) return answer;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    // A skipped entry makes |results| shorter than the server's list, so match results by
    // conversation item, not by position.
    if (entry == nullptr) continue;
    im::ConversationOperationResult result;
    result.conversation_item = OperatorCodecReadItem(entry.get());
    // The delete answer keeps code and text in 1000 and 1001, the mark answer in 3 and 4.
    result.result_code = static_cast<int64_t>(entry->GetUint64(1000));
    result.result_info = entry->GetString(1001);
    answer.results.push_back(std::move(result));
  }
  return answer;
}

ConversationOperationAnswer ConversationOperatorCodec::DecodeMark(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationOperationAnswer answer;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &answer);
  if (reader == nullptr) return answer;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    im::ConversationOperationResult result;
    // An entry without field 2 is still reported, with a default conversation item, so its code is
    // kept.
    if (std::shared_ptr<PbFieldReader> item = entry->GetMessage(2)) result.conversation_item = OperatorCodecReadItem(item.get());
    result.result_code = static_cast<int64_t>(entry->GetUint64(3));
    result.result_info = entry->GetString(4);
    answer.results.push_back(std::move(result));
  }
  return answer;
}
