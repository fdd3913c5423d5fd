/*
 * Turns reaction requests into protobuf bodies and turns answers and notifications back into plain
 * structs, keeping nothing between calls. The encoders write the message key first, then the
 * command's own fields, and hand the caller a new buffer. The answer decoders share one path:
 * parse, read the head, and read the remaining fields only when the head has no error. A
 * notification has no head, so its decoder goes from parsing straight to the entries. Failures
 * come back as a code and text in the result, so a caller must check the code before using the
 * data.
 */
#include "core/message/reaction/message_reaction_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/extension/ext_message_key_codec.h"

namespace {

constexpr char kDecodeResponseFailed[] = "decode response failed";

// The size test comes first, so an empty body never reaches the parser. The reader then stays as
// constructed, no head is found, and the answer counts as a success without data.
bool Parse(const void* data, size_t size, PbFieldReader* reader) {
  return size == 0 || reader->ParseFromArray(data, size);
}

// False when the head carries an error (|code| and |message| set).
bool ReadHead(PbFieldReader* reader, int32_t* code, std::string* message) {
  std::shared_ptr<PbFieldReader> head = reader->GetMessage(1);
  // Returning here leaves the caller's defaults, 0 and "OK", in place. A head with code 0 and some
  // text therefore still gives "OK"; its text is not read.
  if (head == nullptr || head->GetUint32(1) == 0) return true;
  *code = static_cast<int32_t>(head->GetUint32(1));
  *message = head->GetString(2);
  return false;
}

// Appends to the list and does not clear it, so the caller must pass an empty one to get just this
// entry's reactions.
void ReadReactions(PbFieldReader* reader, uint32_t field, std::vector<im::MessageReactionItem>* items) {
  const int count = reader->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> raw = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    if (raw == nullptr) continue;
    im::MessageReactionItem item;
    item.reaction_id = raw->GetString(1);
    // The total is the server's own count and may exceed the IDs listed, for example 50 users with
    // 10 tiny IDs. It must not be derived from the list's size.
    item.total_user_count = raw->GetUint32(2);
    // Only tiny IDs are filled in here. The user IDs stay empty until the reaction component has
    // converted them.
    const uint32_t users = raw->GetRepeatedUint64Size(3);
    for (uint32_t u = 0; u < users; ++u) item.user_tiny_id_list.push_back(raw->GetRepeatedUint64(3, u));
    items->push_back(std::move(item));
  }
}

// The key of an entry from its C2C and group fields. The group key is read
// last and wins when both are there; neither gives a default key.
im::MessageKey ReadKey(PbFieldReader* entry, uint32_t c2c_field, uint32_t group_field, uint64_t self_tiny_id) {
  // The field numbers are parameters because the entries differ: a statistics entry has its keys
  // in fields 2 and 3, a notification entry in 1 and 2.
  im::MessageKey key;
  if (std::shared_ptr<PbFieldReader> c2c = entry->GetMessage(c2c_field)) {
    key = ExtMessageKeyCodec::ReadC2C(c2c.get(), self_tiny_id);
  }
  if (std::shared_ptr<PbFieldReader> group = entry->GetMessage(group_field)) {
    key = ExtMessageKeyCodec::ReadGroup(group.get(), self_tiny_id);
  }
  return key;
}

// Works for any result struct with a code and a message. It builds a new one, so nothing read
// before the failure can reach the caller.
template <typename Result>
Result DecodeFailed(const char* message) {
  NEROVA_LOG(kLogError, "prase response failed");
  Result result;
  result.code = MessageReactionCodec::kDecodeFailedCode;
  result.message = message;
  return result;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReactionCodec::EncodeReactionRequest(
    const im::MessageKey& key, const std::string& reaction_id, uint64_t self_tiny_id) {
  PbFieldWriter writer;
  ExtMessageKeyCodec::Write(&writer, key);
  writer.AddString(3, reaction_id);
  writer.AddUint64(4, self_tiny_id);
  return IPbCodec::Encode(&writer);
}

MessageReactionHead MessageReactionCodec::DecodeReactionResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  MessageReactionHead head;
  PbFieldReader reader;
  if (!Parse(body.data(), body.size(), &reader)) return DecodeFailed<MessageReactionHead>(kDecodeResponseFailed);
  // The return value is not needed: no fields follow the head, and an error is already in the
  // result.
  ReadHead(&reader, &head.code, &head.message);
  return head;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReactionCodec::EncodeGetReactionsRequest(
    const std::vector<im::MessageKey>& keys, uint32_t max_user_count) {
  PbFieldWriter writer;
  for (const im::MessageKey& key : keys) {
    // Order is kept only within a field. Keys C2C a, group b, C2C c are written as a, c in field 1
    // and b in field 2.
    if (key.message_type == 1) {
      ExtMessageKeyCodec::WriteC2C(&writer, 1, key);
    } else {
      ExtMessageKeyCodec::WriteGroup(&writer, 2, key);
    }
  }
  writer.AddUint32(3, max_user_count);
  return IPbCodec::Encode(&writer);
}

MessageReactionStatistics MessageReactionCodec::DecodeGetReactionsResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                           uint64_t self_tiny_id) {
  MessageReactionStatistics result;
  PbFieldReader reader;
  if (!Parse(body.data(), body.size(), &reader)) {
    return DecodeFailed<MessageReactionStatistics>(kDecodeResponseFailed);
  }
  // An error in the head covers the whole answer, so the entries stay empty.
  if (!ReadHead(&reader, &result.code, &result.message)) return result;
  const int count = reader.GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> raw = reader.GetRepeatedMessage(2, static_cast<uint32_t>(i));
    if (raw == nullptr) continue;
    im::MessageReactionResultItem entry;
    if (std::shared_ptr<PbFieldReader> head = raw->GetMessage(1)) {
      // One message can fail while the others succeed. The entry is kept with its own code, so the
      // caller has to check each entry as well as the head.
      entry.error_code = head->GetUint32(1);
      entry.error_message = head->GetString(2);
    }
    entry.message_key = ReadKey(raw.get(), 2, 3, self_tiny_id);
    ReadReactions(raw.get(), 4, &entry.reaction_item_list);
    result.entries.push_back(std::move(entry));
  }
  return result;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageReactionCodec::EncodeGetReactionUsersRequest(
    const im::MessageKey& key, const std::string& reaction_id, uint32_t next_seq, uint32_t count) {
  PbFieldWriter writer;
  ExtMessageKeyCodec::Write(&writer, key);
  writer.AddString(3, reaction_id);
  writer.AddUint32(4, next_seq);
  writer.AddUint32(5, count);
  return IPbCodec::Encode(&writer);
}

MessageReactionUserPage MessageReactionCodec::DecodeGetReactionUsersResponse(
    const im::basic::NQCopyOnWriteBuffer& body) {
  MessageReactionUserPage page;
  PbFieldReader reader;
  if (!Parse(body.data(), body.size(), &reader)) return DecodeFailed<MessageReactionUserPage>(kDecodeResponseFailed);
  if (!ReadHead(&reader, &page.code, &page.message)) return page;
  page.next_seq = reader.GetUint32(2);
  const uint32_t users = reader.GetRepeatedUint64Size(3);
  for (uint32_t u = 0; u < users; ++u) page.tiny_ids.push_back(reader.GetRepeatedUint64(3, u));
  return page;
}

MessageReactionNotify MessageReactionCodec::DecodeMessageReactionsNotify(const std::string& content,
                                                                         uint64_t self_tiny_id) {
  MessageReactionNotify notify;
  PbFieldReader reader;
  if (!Parse(content.data(), content.size(), &reader)) {
    notify.code = kDecodeFailedCode;
    notify.message = "decode pb failed";
    return notify;
  }
  const int count = reader.GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> raw = reader.GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (raw == nullptr) continue;
    // An entry without a key is kept under the default key, as any other:
    // the reaction component drops every key outside the user's
    // conversations.
    const im::MessageKey key = ReadKey(raw.get(), 1, 2, self_tiny_id);
    // This test must come before the reactions are read: operator[] returns the list already
    // there, and ReadReactions would append to it. Entries K with [A] and K with [B] give K with
    // [A]. A first entry without reactions also claims its key.
    if (notify.reactions.count(key) != 0) continue;
    ReadReactions(raw.get(), 3, &notify.reactions[key]);
  }
  return notify;
}
