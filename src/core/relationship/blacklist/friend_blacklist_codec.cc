/*
 * Builds the request bodies for the blacklist commands and turns the answers into tiny IDs or
 * per-user results. Decoders open the body through ReadAnswer, which yields a reader and a status;
 * without a reader they return that status at once. Nothing is kept between calls, so the caller
 * carries the two continuation values from one decoded page into the next request.
 */
#include "core/relationship/blacklist/friend_blacklist_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

using relationship_wire::Status;

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendBlacklistCodec::EncodeGetBlackListRequest(uint64_t self_tiny_id,
                                                                                              uint64_t first,
                                                                                              uint64_t second) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(2, first);
  writer.AddUint64(3, kPageSize);
  writer.AddUint64(4, second);
  return relationship_wire::Serialize(writer);
}

// Serves both adding and deleting, since the two commands differ only in name. The IDs are written
// in the given order with duplicates kept, and an empty vector leaves just the login user's ID in
// the body.
std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendBlacklistCodec::EncodeBlackListRequest(
    uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (uint64_t tiny_id : tiny_ids) writer.AddUint64(2, tiny_id);
  return relationship_wire::Serialize(writer);
}

Status FriendBlacklistCodec::DecodeGetBlackListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                        std::vector<uint64_t>* tiny_ids, uint64_t* first,
                                                        uint64_t* second) {
  *first = 0;
  *second = 0;
  Status status;
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ReadAnswer(body, &status);
  // The tiny IDs are untouched on this path and both continuation values are already 0, so a
  // failed answer cannot lead to another page.
  if (reader == nullptr) return status;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    // An entry that cannot be read is skipped, so a page may add fewer IDs than count.
    if (entry != nullptr) tiny_ids->push_back(entry->GetUint64(1));
  }
  *first = reader->GetUint64(2);
  *second = reader->GetUint64(3);
  return status;
}

// Reads the answer to a deletion as well. The results carry tiny IDs only; the user IDs are filled
// in by the caller, which knows whom it asked for.
Status FriendBlacklistCodec::DecodeAddBlackListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                        std::vector<im::FriendOperationResult>* results) {
  Status status;
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ReadAnswer(body, &status);
  if (reader == nullptr) return status;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    im::FriendOperationResult result;
    result.tiny_id = entry->GetUint64(1);
    result.result_code = entry->GetUint64(2);
    result.result_info = entry->GetString(3);
    results->push_back(std::move(result));
  }
  return status;
}
