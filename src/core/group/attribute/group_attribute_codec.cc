/*
 * Turns group attribute requests into protobuf bodies, and their answers into a sequence, items
 * and a result value. The write encoders put a kind number in field 1 and the request itself in
 * the field that goes with that kind, so two operations can share one command. Decoding starts in
 * ReadHead, which turns an unparsable body or a refusal into a non-zero code; the payload is read
 * only when the code is 0. Nothing is kept between calls, so a caller must decode an answer with
 * the counterpart of the encoder it used.
 */
#include "core/group/attribute/group_attribute_codec.h"

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/group/codec/group_response_head.h"

namespace {

constexpr char kAttributeCodecFile[] = "group_attribute_codec";

// Each call adds one more message under |field|, so calling it in a loop builds a repeated field
// in the order of the calls.
void WriteItem(PbFieldWriter* out, uint32_t field, const im::GroupAttributeItem& item) {
  std::shared_ptr<PbFieldWriter> message = out->AddMessage(field);
  message->AddString(1, item.key);
  message->AddString(2, item.value);
  message->AddInt64(3, item.sequence);
}

// |kind| and |inner_field| must change together: initialise passes 1 and 2, update passes 2 and 3.
// A mixed pair would announce one operation and carry the fields of the other.
GroupAttributeCodec::Body EncodeSet(uint32_t kind, uint32_t inner_field, const std::string& group_id,
                                    const std::vector<im::GroupAttributeItem>& items, const std::string& member_key,
                                    uint64_t local_sequence) {
  PbFieldWriter writer;
  writer.AddUint32(1, kind);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(inner_field);
  request->AddString(1, group_id);
  for (const im::GroupAttributeItem& item : items) WriteItem(request.get(), 2, item);
  request->AddString(3, member_key);
  request->AddUint32(4, 1);
  request->AddUint64(5, local_sequence);
  return IPbCodec::Encode(&writer);
}

// Parses |body| and reads its result; on success |*reader| holds the body.
base::Value ReadHead(const im::basic::NQCopyOnWriteBuffer& body, const char* function,
                     std::unique_ptr<PbFieldReader>* reader) {
  *reader = body.size() == 0 ? nullptr : IPbCodec::Decode(body);
  // An empty body is never handed to Decode and counts as a parse failure, like a null reader.
  // Callers may therefore use the reader without a null check once the code is 0.
  if (*reader == nullptr) {
    Logger::Log(kLogError, kAttributeCodecFile, function, __LINE__, GroupAttributeCodec::kParseFailedMessage);
    return GroupResult(GroupAttributeCodec::kParseFailedCode, GroupAttributeCodec::kParseFailedMessage);
  }
  // The head is optional. With field 1 absent, or present with code 0, control falls through to
  // the OK result, and a message sent along with code 0 is dropped.
  if (std::shared_ptr<PbFieldReader> head = (*reader)->GetMessage(1)) {
    const uint32_t code = head->GetUint32(1);
    if (code != 0) {
      const std::string& message = head->GetString(2);
      Logger::Log(kLogInfo, kAttributeCodecFile, function, __LINE__,
                  FormatString("error_code:%u|error_message:%s", code, message.c_str()));
      return GroupResult(code, message);
    }
  }
  return GroupResult(0, "OK");
}

// The items of |field| in |message|; |keep_first| keeps the first of two
// items with one key and skips items without a key.
void ReadItems(PbFieldReader* message, uint32_t field, bool keep_first, GroupAttributeCodec::Items* items) {
  const int count = message->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = message->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    // Skips only this entry, so one unreadable item does not hide the ones after it.
    if (entry == nullptr) continue;
    im::GroupAttributeItem item;
    item.key = entry->GetString(1);
    item.value = entry->GetString(2);
    item.sequence = entry->GetInt64(3);
    if (keep_first) {
      if (item.key.empty()) continue;
      // emplace leaves an existing key alone, which is what keeps the first item. For a=1 followed
      // by a=2 this branch ends with a=1, while the assignment in the other branch ends with a=2.
      items->emplace(item.key, std::move(item));
    } else {
      (*items)[item.key] = std::move(item);
    }
  }
}

// The answers whose sequence message holds 1 sequence and 2 items.
base::Value DecodeSetAnswer(const im::basic::NQCopyOnWriteBuffer& body, const char* function, uint32_t field,
                            uint64_t* sequence, GroupAttributeCodec::Items* items) {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadHead(body, function, &reader);
  if (GroupResultCode(result) != 0) return result;
  // An accepted answer may lack |field|. The result is then still 0 and |*sequence| keeps the
  // caller's value, so callers must initialise it; GroupAttributeLogic starts from 0.
  if (std::shared_ptr<PbFieldReader> answer = reader->GetMessage(field)) {
    *sequence = answer->GetUint64(1);
    if (items != nullptr) ReadItems(answer.get(), 2, false, items);
  }
  return result;
}

}  // namespace

GroupAttributeCodec::Body GroupAttributeCodec::EncodeInitRequest(const std::string& group_id,
                                                                 const std::vector<im::GroupAttributeItem>& items,
                                                                 const std::string& member_key,
                                                                 uint64_t local_sequence) const {
  return EncodeSet(1, 2, group_id, items, member_key, local_sequence);
}

GroupAttributeCodec::Body GroupAttributeCodec::EncodeUpdateRequest(const std::string& group_id,
                                                                   const std::vector<im::GroupAttributeItem>& items,
                                                                   const std::string& member_key,
                                                                   uint64_t local_sequence) const {
  return EncodeSet(2, 3, group_id, items, member_key, local_sequence);
}

GroupAttributeCodec::Body GroupAttributeCodec::EncodeDeleteRequest(const std::string& group_id,
                                                                   const std::vector<im::GroupAttributeItem>& items,
                                                                   const std::string& member_key,
                                                                   uint64_t local_sequence) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddString(1, group_id);
  // The keys go out twice: bare in this field, and in field 4 as items that also carry each key's
  // sequence. Both loops walk |items| in the same order, so the two lists line up.
  for (const im::GroupAttributeItem& item : items) request->AddString(2, item.key);
  request->AddString(3, member_key);
  for (const im::GroupAttributeItem& item : items) {
    // Works on a copy because |items| is const; clearing the value keeps anything the caller left
    // there out of the request.
    im::GroupAttributeItem without_value = item;
    without_value.value.clear();
    WriteItem(request.get(), 4, without_value);
  }
  request->AddUint32(5, 1);
  request->AddUint64(6, local_sequence);
  return IPbCodec::Encode(&writer);
}

GroupAttributeCodec::Body GroupAttributeCodec::EncodeClearRequest(const std::string& group_id,
                                                                  const std::string& member_key,
                                                                  uint64_t local_sequence) const {
  PbFieldWriter writer;
  // Delete is kind 1 in field 2, clear is kind 2 in field 3. GroupAttributeLogic sends both with
  // the same command, so these numbers are what tells them apart.
  writer.AddUint32(1, 2);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(3);
  request->AddString(1, group_id);
  request->AddString(2, member_key);
  request->AddUint32(3, 1);
  request->AddUint64(4, local_sequence);
  return IPbCodec::Encode(&writer);
}

GroupAttributeCodec::Body GroupAttributeCodec::EncodeGetAllAttributeRequest(const std::string& group_id,
                                                                            uint64_t cloud_sequence,
                                                                            const std::string& member_key) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddString(1, group_id);
  request->AddUint64(2, cloud_sequence);
  request->AddString(3, member_key);
  // Derived from the key itself, so the flag cannot disagree with field 3.
  request->AddUint32(4, member_key.empty() ? 0 : 1);
  return IPbCodec::Encode(&writer);
}

base::Value GroupAttributeCodec::DecodeInitResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t* sequence,
                                                    Items* items) const {
  // The answer's field is one above the request's: initialise is sent in 2 and answered in 3,
  // update is sent in 3 and answered in 4. Looking in the wrong one would find no message and
  // report success without a sequence.
  return DecodeSetAnswer(body, "DecodeInitResponse", 3, sequence, items);
}

base::Value GroupAttributeCodec::DecodeUpdateResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t* sequence,
                                                      Items* items) const {
  return DecodeSetAnswer(body, "DecodeUpdateResponse", 4, sequence, items);
}

base::Value GroupAttributeCodec::DecodeDeleteResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                      uint64_t* sequence) const {
  // The null items pointer makes DecodeSetAnswer stop after the sequence.
  return DecodeSetAnswer(body, "DecodeDeleteResponse", 3, sequence, nullptr);
}

base::Value GroupAttributeCodec::DecodeClearResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                     uint64_t* sequence) const {
  return DecodeSetAnswer(body, "DecodeClearResponse", 4, sequence, nullptr);
}

base::Value GroupAttributeCodec::DecodeGetAllAttributeResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                               uint64_t* sequence, Items* items) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadHead(body, "DecodeGetAllAttributeResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  if (std::shared_ptr<PbFieldReader> answer = reader->GetMessage(3)) {
    // The numbering is the reverse of the set answers: here the items are field 1 and the sequence
    // is field 2, which is why DecodeSetAnswer cannot be reused.
    ReadItems(answer.get(), 1, true, items);
    *sequence = answer->GetUint64(2);
  }
  return result;
}
