/*
 * Builds the request bodies of the two friend-information commands and turns their answers into a
 * status and results. Encoding a get request also fills a batch keyed by tiny ID, and the same
 * batch must be handed to the decoder, which uses it to match answer entries to the records asked
 * for. Both decoders handle an empty body themselves, then let ReadStatus check the command status
 * before they read any entry.
 */
#include "core/relationship/wire/friend_info_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

using relationship_wire::Status;

namespace {

// Parses |body| and reads the command status; null reader on failure.
// Parses a non-empty body and reads the command status (1001, 1002).
std::unique_ptr<PbFieldReader> ReadStatus(const im::basic::NQCopyOnWriteBuffer& body, Status* status) {
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ParseBody(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "decode response failed");
    *status = {relationship_wire::kDecodeFailedCode, "decode response failed"};
    return nullptr;
  }
  // A non-zero command status ends decoding with the server's own code and text. The caller needs
  // to test only the reader for null, as the status is filled in on each path.
  const int32_t code = static_cast<int32_t>(reader->GetUint32(relationship_wire::kStatusCodeField));
  if (code != 0) {
    *status = {code, reader->GetString(relationship_wire::kStatusMessageField)};
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", status->code, status->message.c_str());
    return nullptr;
  }
  *status = {0, "OK"};
  return reader;
}

}  // namespace

// The comparison is exact, case included. Unknown or empty text falls to 0, the value the store
// uses for a user who is no friend.
uint32_t FriendInfoCodec::RelationOf(const std::string& text) {
  if (text == "CheckResult_Type_AWithB") return 1;
  if (text == "CheckResult_Type_BWithA") return 2;
  if (text == "CheckResult_Type_BothWay") return 3;
  return 0;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendInfoCodec::EncodeGetFriendsInfoRequest(
    uint64_t self_tiny_id, const std::vector<im::FriendInfo>& records, Batch* batch) {
  batch->clear();
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (const im::FriendInfo& record : records) {
    // Each record is written, but the batch keeps one per tiny ID: 7, 9, 7 sends three IDs and
    // leaves two batch entries.
    writer.AddUint64(2, record.tiny_id);
    batch->emplace(record.tiny_id, record);
  }
  return relationship_wire::Serialize(writer);
}

Status FriendInfoCodec::DecodeGetFriendsInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, const Batch& batch,
                                                     uint64_t now_ms, std::vector<im::FriendInfoGetResult>* results) {
  // An empty body counts as success without results, whereas the update answer below treats it as
  // an error.
  if (body.size() == 0) return {0, "OK"};
  Status status;
  std::unique_ptr<PbFieldReader> reader = ReadStatus(body, &status);
  if (reader == nullptr) return status;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    auto asked = batch.find(entry->GetUint64(1));
    if (asked == batch.end()) continue;
    im::FriendInfoGetResult result;
    // Starts from the record asked for, because the entry carries only a tiny ID and the user ID
    // has to come from the batch.
    result.friend_info = asked->second;
    result.user_id = asked->second.user_id;
    // The entry's own code does not filter it: an entry with a non-zero code is still added, so
    // callers check result_code for each result.
    result.result_code = static_cast<uint32_t>(entry->GetUint64(2));
    result.result_info = entry->GetString(3);
    result.relation_type = RelationOf(entry->GetString(4));
    // The relation is kept in the result and in its record, so a record stored later carries it
    // too.
    result.friend_info.relation_type = static_cast<int32_t>(result.relation_type);
    const int items = entry->GetRepeatedMessageSize(7);
    for (int j = 0; j < items; ++j) {
      std::shared_ptr<PbFieldReader> item = entry->GetRepeatedMessage(7, static_cast<uint32_t>(j));
      if (item != nullptr) result.friend_info.SetUserInfoItem(relationship_wire::ReadItem(item.get()));
    }
    result.friend_info.last_update_time = now_ms;
    // Appends without clearing, so results may already hold entries from earlier answers.
    results->push_back(std::move(result));
  }
  return status;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendInfoCodec::EncodeSetFriendInfoRequest(
    uint64_t self_tiny_id, uint64_t friend_tiny_id, const std::vector<im::UserInfoItem>& items) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  // The update names a single friend; each item becomes its own nested message inside this entry,
  // which is filled before the writer is serialized.
  std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(2);
  entry->AddUint64(1, friend_tiny_id);
  for (const im::UserInfoItem& item : items) relationship_wire::WriteFriendItem(entry->AddMessage(2).get(), item);
  return relationship_wire::Serialize(writer);
}

Status FriendInfoCodec::DecodeSetFriendInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t* tiny_id) {
  // An update has to be confirmed by an entry, so an empty body, an empty list and an unreadable
  // entry all end in 7012. In these cases tiny_id keeps the caller's value.
  if (body.size() == 0) return {7012, "unknown server error"};
  Status status;
  std::unique_ptr<PbFieldReader> reader = ReadStatus(body, &status);
  if (reader == nullptr) return status;
  if (reader->GetRepeatedMessageSize(1) == 0) return {7012, "unknown server error"};
  std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, 0);
  if (entry == nullptr) return {7012, "unknown server error"};
  *tiny_id = entry->GetUint64(1);
  // The command status was 0 by now; the entry's own code replaces it. That code can be non-zero
  // although tiny_id was set, so success is judged by the returned code.
  return {static_cast<int32_t>(entry->GetUint32(2)), entry->GetString(3)};
}
