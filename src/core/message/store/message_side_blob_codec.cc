// The side blobs of MessageStorageCodec: read members, extensions and
// reactions. Their size is checked and logged but does not stop the write:
// these lists come from the server and are kept as it sent them.
#include <algorithm>

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/store/message_storage_codec.h"

namespace {

// Sizes the buffer from ByteSize() first and then has the writer fill it in place, so the blob is
// exactly as long as the encoded fields. On failure the caller gets an empty vector.
void Serialize(const PbFieldWriter& writer, std::vector<uint8_t>* out) {
  const uint32_t size = writer.ByteSize();
  // A size equal to kSideBlobLogSize is not logged, only one above it.
  if (size == 0 || size > MessageStorageCodec::kSideBlobLogSize) NEROVA_LOG(kLogError, "invalid byte_size:%u", size);
  out->assign(size, 0);
  if (!writer.SerializeToArray(out->data())) {
    NEROVA_LOG(kLogError, "encode buffer failed");
    // Drops the zero-filled or half-written bytes, so they cannot be taken for a blob.
    out->clear();
  }
}

// Parses |buffer|; false (logged when not empty) when there is nothing to
// read.
bool Parse(const std::vector<uint8_t>& buffer, PbFieldReader* reader) {
  if (buffer.empty()) return false;
  if (reader->ParseFromArray(buffer.data(), buffer.size())) return true;
  NEROVA_LOG(kLogError, "decode buffer failed");
  return false;
}

// Writes each pair as its own nested message under the given field, in list order. ReadMembers
// reads the same inner numbers, 1 and 2, so the two must change together or blobs already stored
// will be misread.
void AddMembers(PbFieldWriter* writer, uint32_t field, const MessageStorageCodec::ReadMemberList& members) {
  for (const auto& [tiny_id, user_id] : members) {
    auto entry = writer->AddMessage(field);
    entry->AddUint64(1, tiny_id);
    entry->AddString(2, user_id);
  }
}

// Appends to the list without clearing it, so entries the caller already holds stay in front.
void ReadMembers(PbFieldReader* reader, uint32_t field, MessageStorageCodec::ReadMemberList* members) {
  // The cap applies on reading only: AddMembers writes the whole list, and entries past
  // kMaxSideEntries are left out here.
  const int count = std::min<int>(reader->GetRepeatedMessageSize(field), MessageStorageCodec::kMaxSideEntries);
  for (int i = 0; i < count; ++i) {
    auto entry = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    members->emplace_back(entry->GetUint64(1), entry->GetString(2));
  }
}

}  // namespace

void MessageStorageCodec::EncodeGroupMessageReadMembers(const ReadMemberList& read, const ReadMemberList& unread,
                                                        std::vector<uint8_t>* out) const {
  if (out == nullptr) return;
  out->clear();
  // Two empty lists give an empty blob, which Parse later takes as nothing to read. If just one is
  // empty, the other is still written under its own field number.
  if (read.empty() && unread.empty()) return;
  PbFieldWriter writer;
  AddMembers(&writer, 1, read);
  AddMembers(&writer, 2, unread);
  Serialize(writer, out);
}

void MessageStorageCodec::DecodeGroupMessageReadMembers(const std::vector<uint8_t>& buffer, ReadMemberList* read,
                                                        ReadMemberList* unread) const {
  PbFieldReader reader;
  // Both lists are required: if either is null, neither is filled.
  if (read == nullptr || unread == nullptr || !Parse(buffer, &reader)) return;
  ReadMembers(&reader, 1, read);
  ReadMembers(&reader, 2, unread);
}

void MessageStorageCodec::EncodeMessageExtensions(const std::vector<im::MessageExtensionItem>& items,
                                                  std::vector<uint8_t>* out) const {
  if (out == nullptr) return;
  out->clear();
  // Returns before Serialize, which would log a size of 0 as an error.
  if (items.empty()) return;
  PbFieldWriter writer;
  for (const im::MessageExtensionItem& item : items) {
    auto entry = writer.AddMessage(1);
    entry->AddString(1, item.key);
    entry->AddString(2, item.value);
    entry->AddUint32(3, item.sequence);
  }
  Serialize(writer, out);
}

void MessageStorageCodec::DecodeMessageExtensions(const std::vector<uint8_t>& buffer,
                                                  std::vector<im::MessageExtensionItem>* items) const {
  PbFieldReader reader;
  // With a null list, or a blob that is empty or does not parse, the items are left as they were.
  if (items == nullptr || !Parse(buffer, &reader)) return;
  const int count = std::min<int>(reader.GetRepeatedMessageSize(1), kMaxSideEntries);
  for (int i = 0; i < count; ++i) {
    auto entry = reader.GetRepeatedMessage(1, static_cast<uint32_t>(i));
    im::MessageExtensionItem item;
    item.key = entry->GetString(1);
    item.value = entry->GetString(2);
    item.sequence = entry->GetUint32(3);
    items->push_back(std::move(item));
  }
}

void MessageStorageCodec::EncodeMessageReactions(const std::vector<im::MessageReactionItem>& items,
                                                 std::vector<uint8_t>* out) const {
  if (out == nullptr) return;
  out->clear();
  PbFieldWriter writer;
  for (const im::MessageReactionItem& item : items) {
    auto entry = writer.AddMessage(1);
    entry->AddString(1, item.reaction_id);
    // Each user ID is a separate entry of repeated field 2, while the total goes into field 3 as
    // given and is not derived from the list.
    for (const std::string& user_id : item.user_id_list) entry->AddString(2, user_id);
    entry->AddUint32(3, item.total_user_count);
  }
  Serialize(writer, out);
}

// The user limit applies to each reaction separately. With 5 stored IDs, a total of 40 and a limit
// of 3, the item gets the first 3 IDs and still reports 40.
void MessageStorageCodec::DecodeMessageReactions(const std::vector<uint8_t>& buffer, uint32_t user_limit,
                                                 std::vector<im::MessageReactionItem>* items) const {
  PbFieldReader reader;
  if (items == nullptr || !Parse(buffer, &reader)) return;
  const int count = std::min<int>(reader.GetRepeatedMessageSize(1), kMaxSideEntries);
  for (int i = 0; i < count; ++i) {
    auto entry = reader.GetRepeatedMessage(1, static_cast<uint32_t>(i));
    im::MessageReactionItem item;
    item.reaction_id = entry->GetString(1);
    // A limit of 0 yields items with no user IDs but with their reaction ID and total.
    const uint32_t users = std::min(entry->GetRepeatedStringSize(2), user_limit);
    for (uint32_t u = 0; u < users; ++u) item.user_id_list.push_back(entry->GetRepeatedString(2, u));
    item.total_user_count = entry->GetUint32(3);
    items->push_back(std::move(item));
  }
}
