/*
 * Builds the request bodies for listing, marking read and deleting friend applications, and
 * decodes their replies. Every decoder first goes through Read, which settles the status: a null
 * reader means the result already holds the error and the outputs stay untouched. Otherwise the
 * items are copied out and the OK result is returned. Field numbers are written out in place, and
 * they differ between a request and its reply.
 */
#include "core/relationship/application/friend_application_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/relationship/wire/profile_item_wire.h"

namespace {

// These words go out in the request as they are, so they are protocol text and not labels. Null
// tells the caller to leave the type field out.
const char* TypeWord(int32_t type) {
  switch (type) {
    case 1:
      return "Pendency_Type_ComeIn";
    case 2:
      return "Pendency_Type_SendOut";
    case 3:
      return "Pendency_Type_Both";
    default:
      return nullptr;
  }
}

base::Value Result(uint32_t code, const std::string& message) {
  base::Value dict(base::Value::Type::DICTIONARY);
  dict.SetUint32Key("error_code", code);
  dict.SetStringKey("error_message", message);
  return dict;
}

// The parsed body, or null with |*result| set for a body that does not
// parse or a server error.
std::unique_ptr<PbFieldReader> Read(const im::basic::NQCopyOnWriteBuffer& body, base::Value* result) {
  *result = Result(0, "OK");
  // An empty body skips the parser and gets an empty reader, so a reply without content is not
  // reported as a decode failure.
  auto reader = body.size() == 0 ? std::make_unique<PbFieldReader>() : relationship_wire::ParseBody(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "decode response failed");
    *result = Result(relationship_wire::kDecodeFailedCode, "decode response failed");
    return nullptr;
  }
  // The status is checked before any item is read, so a reply that carries an error code never
  // yields items, even if it contains some.
  const uint32_t code = reader->GetUint32(relationship_wire::kStatusCodeField);
  if (code != 0) {
    const std::string text = reader->GetString(relationship_wire::kStatusMessageField);
    // The log prints the code as signed while the result keeps it unsigned: 4294967295 is logged
    // as -1.
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", static_cast<int32_t>(code), text.c_str());
    *result = Result(code, text);
    return nullptr;
  }
  return reader;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendApplicationCodec::EncodeGetApplicationListRequest(
    uint64_t self_tiny_id, uint64_t first, uint64_t second) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  // Always asks for both directions; the word in each returned item then tells them apart.
  writer.AddString(2, "Pendency_Type_Both");
  // The two page values travel in fields 3 and 5 here but come back in fields 2 and 4 of the
  // reply, so the numbers cannot be shared.
  writer.AddUint64(3, first);
  writer.AddUint64(4, kPageSize);
  writer.AddUint64(5, second);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendApplicationCodec::EncodeSetApplicationListReadRequest(
    uint64_t self_tiny_id, uint64_t read_time) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(2, read_time);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendApplicationCodec::EncodeDeleteApplicationRequest(
    uint64_t self_tiny_id, const std::map<std::string, uint64_t>& tiny_ids, int32_t type) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  if (const char* word = TypeWord(type)) writer.AddString(2, word);
  // Field 3 is written once per entry and carries the tiny ID alone; the user ID only sets the
  // order. An empty map writes no field 3.
  for (const auto& [user_id, tiny_id] : tiny_ids) writer.AddUint64(3, tiny_id);
  return relationship_wire::Serialize(writer);
}

base::Value FriendApplicationCodec::DecodeGetApplicationListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                    Page* page,
                                                                    std::vector<im::FriendApplication>* applications) {
  base::Value result;
  std::unique_ptr<PbFieldReader> reader = Read(body, &result);
  // On this path neither the page nor the list has been written, so the caller has to look at
  // error_code before trusting the page values.
  if (reader == nullptr) return result;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    // An unreadable item is skipped and the rest are kept, so the list can grow by fewer than
    // count entries.
    if (item == nullptr) continue;
    im::FriendApplication application;
    application.tiny_id = item->GetUint64(1);
    application.add_time = item->GetUint64(2);
    application.add_source = item->GetString(3);
    application.add_wording = item->GetString(4);
    application.nick_name = item->GetString(5);
    const std::string& word = item->GetString(6);
    // Exact match on two words: "Pendency_Type_SendOut" gives 2, while any other text,
    // "Pendency_Type_Both" included, gives 0. TypeWord's 3 has no counterpart here.
    application.type = word == "Pendency_Type_ComeIn" ? 1 : word == "Pendency_Type_SendOut" ? 2 : 0;
    applications->push_back(std::move(application));
  }
  page->first = reader->GetUint64(2);
  page->unread = reader->GetUint64(3);
  page->second = reader->GetUint64(4);
  return result;
}

base::Value FriendApplicationCodec::DecodeSetApplicationListReadResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  base::Value result;
  // The reader is dropped because this reply is used for its status alone.
  Read(body, &result);
  return result;
}

base::Value FriendApplicationCodec::DecodeDeleteApplicationResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                   std::vector<im::FriendOperationResult>* results) {
  base::Value result;
  std::unique_ptr<PbFieldReader> reader = Read(body, &result);
  if (reader == nullptr) return result;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    im::FriendOperationResult entry;
    entry.tiny_id = item->GetUint64(1);
    // Each entry's own code is passed on without being judged: error_code stays 0 whatever the
    // entries hold, so callers have to check both levels. Entries are identified by tiny ID, not
    // by their position in the request.
    entry.result_code = item->GetUint64(2);
    entry.result_info = item->GetString(3);
    results->push_back(std::move(entry));
  }
  return result;
}
