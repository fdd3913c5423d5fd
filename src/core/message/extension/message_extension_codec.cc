/*
 * Builds the request bodies for setting and reading a message's extensions, and turns the answers
 * and the change notifications into plain result structs. The three answer decoders share one
 * path: ParseResponse, then ReadHead, and then the fields of that command if the head carries no
 * error. Failures travel in the code and message of the returned struct, so a caller must check
 * code before it uses the rest. Items have one layout throughout, read by ReadItem, while the
 * field that holds them differs from body to body.
 */
#include "core/message/extension/message_extension_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/extension/ext_message_key_codec.h"

namespace {

constexpr char kDecodeResponseFailed[] = "decode response failed";

// Parses |size| bytes; an empty body is an empty message.
bool Parse(const void* data, size_t size, PbFieldReader* reader) {
  // The size is tested first, so an empty buffer, whose data pointer may be null, never reaches
  // ParseFromArray and the reader stays as constructed.
  return size == 0 || reader->ParseFromArray(data, size);
}

// Parses an answer body; one that does not parse is logged.
bool ParseResponse(const im::basic::NQCopyOnWriteBuffer& body, PbFieldReader* reader) {
  if (Parse(body.data(), body.size(), reader)) return true;
  NEROVA_LOG(kLogError, "prase response failed");
  return false;
}

// The head of an answer: false when it carries an error (|code|, |message|
// set); a missing head is success.
bool ReadHead(PbFieldReader* reader, int32_t* code, std::string* message) {
  *code = 0;
  *message = "OK";
  std::shared_ptr<PbFieldReader> head = reader->GetMessage(1);
  // A head with code 0 counts as success and its text is not copied, so the message stays "OK"
  // even if the server sent other words.
  if (head == nullptr || head->GetUint32(1) == 0) return true;
  *code = static_cast<int32_t>(head->GetUint32(1));
  *message = head->GetString(2);
  return false;
}

// The set answer, the pages, the by-sequence answer and the notification all read items here, so a
// changed field number changes all four.
im::MessageExtensionItem ReadItem(PbFieldReader* reader) {
  im::MessageExtensionItem item;
  item.key = reader->GetString(1);
  item.value = reader->GetString(2);
  item.sequence = reader->GetUint32(3);
  return item;
}

// Appends to |items| without clearing it. Elements the reader cannot give are skipped, so fewer
// than |count| items may be added.
void ReadItems(PbFieldReader* reader, uint32_t field, std::vector<im::MessageExtensionItem>* items) {
  const int count = reader->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    if (std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i))) {
      items->push_back(ReadItem(item.get()));
    }
  }
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageExtensionCodec::EncodeSetRequest(
    const im::MessageKey& key, uint32_t operation, const std::vector<im::MessageExtensionItem>& items) {
  PbFieldWriter writer;
  ExtMessageKeyCodec::Write(&writer, key);
  writer.AddUint32(3, operation);
  // A clear names no keys, so items passed along with it are ignored.
  if (operation != kOperationClear) {
    for (const im::MessageExtensionItem& item : items) {
      // The nested writer has to be filled before Encode runs on the outer one.
      std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(4);
      entry->AddString(1, item.key);
      if (operation == kOperationSet) entry->AddString(2, item.value);
      entry->AddUint32(3, item.sequence);
    }
  }
  return IPbCodec::Encode(&writer);
}

MessageExtensionSetResult MessageExtensionCodec::DecodeSetResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  MessageExtensionSetResult result;
  PbFieldReader reader;
  // The fresh struct keeps a body that failed to parse from leaving half-read results behind.
  if (!ParseResponse(body, &reader)) return {kDecodeFailedCode, kDecodeResponseFailed, {}, 0};
  if (!ReadHead(&reader, &result.code, &result.message)) return result;
  const int count = reader.GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader.GetRepeatedMessage(2, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    im::MessageExtensionResultItem item;
    // This code belongs to one item and is separate from the head's code: a request that succeeded
    // as a whole can still hold entries that failed, so callers have to look at both.
    item.error_code = entry->GetUint32(1);
    // An entry without its item is still added, with its error code and a default item.
    if (std::shared_ptr<PbFieldReader> extension = entry->GetMessage(2)) item.extension = ReadItem(extension.get());
    result.results.push_back(std::move(item));
  }
  result.sequence = reader.GetUint32(3);
  return result;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageExtensionCodec::EncodeGetRequest(const im::MessageKey& key,
                                                                                       uint32_t first_sequence) {
  PbFieldWriter writer;
  ExtMessageKeyCodec::Write(&writer, key);
  writer.AddUint32(3, first_sequence);
  return IPbCodec::Encode(&writer);
}

MessageExtensionPage MessageExtensionCodec::DecodeGetResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  MessageExtensionPage page;
  PbFieldReader reader;
  if (!ParseResponse(body, &reader)) {
    page.code = kDecodeFailedCode;
    page.message = kDecodeResponseFailed;
    return page;
  }
  // On an error answer the page keeps its defaults, so complete is false there and does not mean
  // that another page is waiting.
  if (!ReadHead(&reader, &page.code, &page.message)) return page;
  // Only the value 1 ends the list; a different value leaves complete false.
  page.complete = reader.GetUint32(2) == 1;
  page.sequence = reader.GetUint32(3);
  page.clear_sequence = reader.GetUint32(4);
  ReadItems(&reader, 5, &page.items);
  return page;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageExtensionCodec::EncodeGetBySequenceRequest(
    const im::MessageKey& key, const std::vector<uint32_t>& sequences) {
  PbFieldWriter writer;
  ExtMessageKeyCodec::Write(&writer, key);
  // Field 3 is written once per sequence, in the order given; in EncodeGetRequest the same field
  // number holds a single starting sequence.
  for (uint32_t sequence : sequences) writer.AddUint32(3, sequence);
  return IPbCodec::Encode(&writer);
}

MessageExtensionBySequence MessageExtensionCodec::DecodeGetBySequenceResponse(
    const im::basic::NQCopyOnWriteBuffer& body) {
  MessageExtensionBySequence result;
  PbFieldReader reader;
  if (!ParseResponse(body, &reader)) return {kDecodeFailedCode, kDecodeResponseFailed, {}};
  if (!ReadHead(&reader, &result.code, &result.message)) return result;
  const int count = reader.GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader.GetRepeatedMessage(2, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    std::vector<im::MessageExtensionItem> items;
    // The items are read before the entry is stored, so an entry without items does not claim its
    // sequence: if sequence 7 comes first empty and then with two items, the second entry is the
    // one kept.
    ReadItems(entry.get(), 2, &items);
    // A global sequence answered twice keeps its first change.
    if (!items.empty()) result.entries.emplace(entry->GetUint32(1), std::move(items));
  }
  return result;
}

MessageExtensionNotify MessageExtensionCodec::DecodeMessageExtensionsNotify(const std::string& content,
                                                                           uint64_t self_tiny_id) {
  MessageExtensionNotify notify;
  PbFieldReader reader;
  // Uses Parse and not ParseResponse, so nothing is logged here; OnReceiveMessageExtensionsNotify
  // logs the code and message.
  if (!Parse(content.data(), content.size(), &reader)) {
    notify.code = kDecodeFailedCode;
    notify.message = "decode pb failed";
    return notify;
  }
  // The group locator is read after the C2C one: a notify naming both
  // names the group message.
  if (std::shared_ptr<PbFieldReader> c2c = reader.GetMessage(1)) {
    notify.key = ExtMessageKeyCodec::ReadC2C(c2c.get(), self_tiny_id);
  }
  if (std::shared_ptr<PbFieldReader> group = reader.GetMessage(2)) {
    notify.key = ExtMessageKeyCodec::ReadGroup(group.get(), self_tiny_id);
  }
  notify.notify_type = reader.GetUint32(4);
  // Update, delete and clear entries each sit in a field of their own.
  const uint32_t field = notify.notify_type + 4;
  // Type 1 reads field 5, type 2 field 6 and type 3 field 7. A type outside 1 to 3 returns with
  // code 0, the key and the type but no entries, which the receiver then drops as invalid.
  if (notify.notify_type < kOperationSet || notify.notify_type > kOperationClear) return notify;
  const int count = reader.GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> raw = reader.GetRepeatedMessage(field, static_cast<uint32_t>(i));
    if (raw == nullptr) continue;
    MessageExtensionNotifyEntry entry;
    if (notify.notify_type == kOperationSet) {
      // When the flag is 1, the items stay empty even if the entry has some in field 4, so later
      // steps can take needs_fetch to mean that there is nothing to apply yet.
      entry.needs_fetch = raw->GetUint32(3) == 1;
      if (!entry.needs_fetch) ReadItems(raw.get(), 4, &entry.items);
    } else if (notify.notify_type == kOperationDelete) {
      ReadItems(raw.get(), 3, &entry.items);
      // Values are emptied whatever the body held, so a delete cannot bring a value into the local
      // list.
      for (im::MessageExtensionItem& item : entry.items) item.value.clear();
    }
    // A clear entry reaches this line with no items; its sequence is all it says. The map sorts
    // the sequences, and the search for an unbroken run in OnGetLocalMessageExtensionsForNotify
    // depends on that order.
    notify.entries[raw->GetUint32(1)] = std::move(entry);
  }
  return notify;
}
