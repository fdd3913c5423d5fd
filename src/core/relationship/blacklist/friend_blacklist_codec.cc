#include "core/relationship/blacklist/friend_blacklist_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

using relationship_wire::Status;

namespace {

// Parses a non-empty body and reads its status; null when it failed or the
// server reported an error (|status| says which), and for an empty body.
std::unique_ptr<PbFieldReader> Read(const im::basic::NQCopyOnWriteBuffer& body, Status* status) {
  *status = {0, "OK"};
  if (body.size() == 0) return nullptr;
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ParseBody(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "decode response failed");
    *status = {relationship_wire::kDecodeFailedCode, "decode response failed"};
    return nullptr;
  }
  const int32_t code = static_cast<int32_t>(reader->GetUint64(relationship_wire::kStatusCodeField));
  if (code != 0) {
    *status = {code, reader->GetString(relationship_wire::kStatusMessageField)};
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", status->code, status->message.c_str());
    return nullptr;
  }
  return reader;
}

}  // namespace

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
  std::unique_ptr<PbFieldReader> reader = Read(body, &status);
  if (reader == nullptr) return status;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry != nullptr) tiny_ids->push_back(entry->GetUint64(1));
  }
  *first = reader->GetUint64(2);
  *second = reader->GetUint64(3);
  return status;
}

Status FriendBlacklistCodec::DecodeAddBlackListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                        std::vector<im::FriendOperationResult>* results) {
  Status status;
  std::unique_ptr<PbFieldReader> reader = Read(body, &status);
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
