/*
 * Turns conversation-group requests into numbered protobuf fields and reads the answers back into
 * a ConversationGroupAnswer. The encoders fill a local PbFieldWriter, with the caller's tiny ID in
 * field 1, and pass it to IPbCodec::Encode. The decoders start with Parse, which sets the code and
 * text and returns a reader, or null when there is nothing more to read. A non-zero code from the
 * server does not stop them from reading on, so callers must look at the code before they rely on
 * the other members.
 */
#include "core/conversation/group/conversation_group_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

// Writes both IDs whatever the type, while ReadItem picks one of them by type.
void WriteFullItem(PbFieldWriter* writer, const im::ConversationItem& item) {
  writer->AddUint32(1, static_cast<uint32_t>(item.conversation_type));
  writer->AddUint64(2, item.tiny_id);
  writer->AddString(3, item.group_id);
}

im::ConversationItem ReadItem(PbFieldReader* item) {
  im::ConversationItem out;
  out.conversation_type = static_cast<int32_t>(item->GetUint32(1));
  // Type 1 takes its ID from field 2 and every other type from field 3; the ID not chosen keeps
  // its default.
  if (out.conversation_type == 1) {
    out.tiny_id = item->GetUint64(2);
  } else {
    out.group_id = item->GetString(3);
  }
  return out;
}

// |entries| field: {item_field: item, code_field, text_field}.
void ReadResults(PbFieldReader* reader, uint32_t entries, uint32_t item_field, uint32_t code_field,
                 uint32_t text_field, ConversationGroupAnswer* answer) {
  const int count = reader->GetRepeatedMessageSize(entries);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(entries, static_cast<uint32_t>(i));
    // A skipped entry makes the results shorter than the server's list, so match them by
    // conversation_item, not by position.
    if (entry == nullptr) continue;
    im::ConversationOperationResult result;
    // An entry without an item is still reported, with a default item beside its code and text.
    if (std::shared_ptr<PbFieldReader> item = entry->GetMessage(item_field)) {
      result.conversation_item = ReadItem(item.get());
    }
    // Widened from unsigned, so a code such as 4294967295 stays positive instead of becoming -1.
    result.result_code = static_cast<int64_t>(entry->GetUint32(code_field));
    result.result_info = entry->GetString(text_field);
    answer->results.push_back(std::move(result));
  }
}

std::unique_ptr<PbFieldReader> Parse(const im::basic::NQCopyOnWriteBuffer& body, ConversationGroupAnswer* answer) {
  // Zero bytes are a valid protobuf message with no fields, so the size is tested first to report
  // an empty body as a failure.
  std::unique_ptr<PbFieldReader> reader = body.size() == 0 ? nullptr : IPbCodec::Decode(body);
  if (reader == nullptr) {
    answer->code = ConversationGroupCodec::kDecodeFailedCode;
    answer->error_message = "decode pb failed";
    return nullptr;
  }
  answer->code = reader->GetUint32(1001);
  answer->error_message = reader->GetString(1002);
  return reader;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationGroupCodec::EncodeCreate(
    uint64_t self_tiny_id, const std::string& name, const std::vector<im::ConversationItem>& items) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  std::shared_ptr<PbFieldWriter> group = writer.AddMessage(2);
  group->AddString(1, name);
  // Each AddMessage(2) on the group appends one more entry; with no items the group carries only
  // its name.
  for (const auto& item : items) WriteFullItem(group->AddMessage(2).get(), item);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationGroupCodec::EncodeDelete(uint64_t self_tiny_id,
                                                                                     const std::string& name) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddString(2, name);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationGroupCodec::EncodeUpdateMembers(
    uint64_t self_tiny_id, const std::string& name, uint32_t operation,
    const std::vector<im::ConversationItem>& items) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint32(2, 1);
  std::shared_ptr<PbFieldWriter> update = writer.AddMessage(3);
  // This field is 2 for member changes and 1 in EncodeRename, which otherwise builds the same
  // outer message.
  update->AddUint32(1, 2);
  update->AddString(2, name);
  for (const auto& item : items) {
    std::shared_ptr<PbFieldWriter> entry = update->AddMessage(4);
    WriteFullItem(entry->AddMessage(1).get(), item);
    // The operation is repeated in every entry but is one value per call, so adding and removing
    // take separate requests.
    entry->AddUint32(2, operation);
  }
  return IPbCodec::Encode(&writer);
}

ConversationGroupAnswer ConversationGroupCodec::DecodeCreate(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationGroupAnswer answer;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &answer);
  // Only the first entry of field 1 is read. Without one, the answer keeps the code and text from
  // Parse and a group ID of 0.
  if (reader == nullptr || reader->GetRepeatedMessageSize(1) == 0) return answer;
  std::shared_ptr<PbFieldReader> first = reader->GetRepeatedMessage(1, 0);
  if (first == nullptr) return answer;
  if (std::shared_ptr<PbFieldReader> group = first->GetMessage(1)) {
    answer.group_name = group->GetString(1);
    answer.group_id = group->GetUint64(2);
  }
  // Read outside the group check, so per-conversation results survive an answer that lacks the
  // group message.
  ReadResults(first.get(), 2, 1, 2, 3, &answer);
  return answer;
}

ConversationGroupAnswer ConversationGroupCodec::DecodeDelete(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationGroupAnswer answer;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &answer);
  if (reader == nullptr || reader->GetRepeatedMessageSize(1) == 0) return answer;
  // The group ID sits directly in the entry here, not in a nested group message as in
  // DecodeCreate.
  if (std::shared_ptr<PbFieldReader> first = reader->GetRepeatedMessage(1, 0)) answer.group_id = first->GetUint64(2);
  return answer;
}

ConversationGroupAnswer ConversationGroupCodec::DecodeUpdateMembers(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationGroupAnswer answer;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &answer);
  if (reader == nullptr) return answer;
  if (std::shared_ptr<PbFieldReader> group = reader->GetMessage(2)) {
    answer.group_id = group->GetUint64(3);
    // Item, code and text are fields 2, 3 and 4 here, one higher than in DecodeCreate.
    ReadResults(group.get(), 5, 2, 3, 4, &answer);
  }
  return answer;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationGroupCodec::EncodeRename(uint64_t self_tiny_id,
                                                                                     const std::string& old_name,
                                                                                     const std::string& new_name) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint32(2, 1);
  std::shared_ptr<PbFieldWriter> update = writer.AddMessage(3);
  update->AddUint32(1, 1);
  update->AddString(2, old_name);
  update->AddString(3, new_name);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationGroupCodec::EncodeSetOrderData(
    uint64_t self_tiny_id, const std::string& order_data) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddString(2, order_data);
  return IPbCodec::Encode(&writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationGroupCodec::EncodeGetOrderData(uint64_t self_tiny_id) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  return IPbCodec::Encode(&writer);
}

ConversationGroupAnswer ConversationGroupCodec::DecodeRename(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationGroupAnswer answer;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &answer);
  if (reader == nullptr || !reader->HasField(2)) return answer;
  if (std::shared_ptr<PbFieldReader> group = reader->GetMessage(2)) {
    answer.group_id = group->GetUint64(3);
    // Replaces what Parse stored: with 5 in field 1001 and 7 here, the answer's code is 7.
    answer.code = group->GetUint32(6);
    answer.error_message = group->GetString(7);
  }
  return answer;
}

ConversationGroupAnswer ConversationGroupCodec::DecodeOrderData(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationGroupAnswer answer;
  std::unique_ptr<PbFieldReader> reader = Parse(body, &answer);
  // After a failed parse the order data stays empty, so only the code tells that apart from empty
  // stored data.
  if (reader != nullptr) answer.order_data = reader->GetString(2);
  return answer;
}
