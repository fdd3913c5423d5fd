/*
 * Builds the protobuf requests for reading, setting, subscribing to and unsubscribing from user
 * statuses, and decodes their responses and the pushed status change. Requests carry the own tiny
 * ID in field 1 and their content from field 2 on. Responses pass through Read, which turns the
 * code and message in fields 1 and 2 into the result dictionary and gives out a reader only for
 * code 0, so the output lists are filled only on success. The push has no such header and is
 * parsed directly. No state is kept between calls, and outputs are added to, not cleared first.
 */
#include "core/relationship/status/user_status_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/relationship/wire/profile_item_wire.h"

namespace {

constexpr uint32_t kUserStatusCodecDecodeFailedCode = 6001;

base::Value UserStatusCodecResult(uint32_t code, const std::string& message) {
  base::Value dict(base::Value::Type::DICTIONARY);
  dict.SetUint32Key("uint32_code", code);
  dict.SetStringKey("bytes_err_msg", message);
  return dict;
}

std::unique_ptr<PbFieldReader> Parse(const char* data, size_t size) {
  auto reader = std::make_unique<PbFieldReader>();
  // An empty body is let through unparsed, because a protobuf message without fields has no bytes.
  // Whether that is acceptable is up to the caller: Read goes on to demand field 1, while the push
  // decoder demands nothing.
  if (size != 0 && !reader->ParseFromArray(data, size)) {
    NEROVA_LOG(kLogError, "decode response failed");
    return nullptr;
  }
  return reader;
}

// The parsed body when it succeeded, else null with |*result| set.
std::unique_ptr<PbFieldReader> Read(const im::basic::NQCopyOnWriteBuffer& body, base::Value* result) {
  std::unique_ptr<PbFieldReader> reader = Parse(reinterpret_cast<const char*>(body.cdata()), body.size());
  if (reader == nullptr) {
    *result = UserStatusCodecResult(kUserStatusCodecDecodeFailedCode, "decode response failed");
    return nullptr;
  }
  // A missing code is a failure, not a 0: otherwise an empty or foreign body would pass for
  // success. Any text in field 2 is still handed on.
  if (!reader->HasField(1)) {
    *result = UserStatusCodecResult(kUserStatusCodecDecodeFailedCode, reader->GetString(2));
    return nullptr;
  }
  const uint32_t code = reader->GetUint32(1);
  // The server's own code and message reach the caller unchanged, and the rest of the body is not
  // read.
  if (code != 0) {
    *result = UserStatusCodecResult(code, reader->GetString(2));
    return nullptr;
  }
  *result = UserStatusCodecResult(0, "OK");
  // |*result| is set on this path too, so callers can return it whichever way Read went.
  return reader;
}

im::UserStatus ReadStatus(PbFieldReader* item) {
  im::UserStatus status;
  status.tiny_id = item->GetUint64(1);
  status.status_type = static_cast<int32_t>(item->GetUint32(2));
  status.status_time = item->GetUint32(3);
  status.custom_status = item->GetString(4);
  return status;
}

// The field number is a parameter because the list sits in field 3 of the get response but in
// field 1 of the push. Entries that yield no reader are skipped, so fewer statuses than |count|
// may be added.
void ReadStatuses(PbFieldReader* reader, uint32_t field, std::vector<im::UserStatus>* statuses) {
  const int count = reader->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    if (item != nullptr) statuses->push_back(ReadStatus(item.get()));
  }
}

// Failures are in field 4 of the get response and in field 3 of the subscribe and unsubscribe
// responses. Each entry holds the tiny ID, the error code and the message, and is filed under the
// tiny ID.
void ReadFailures(PbFieldReader* reader, uint32_t field, UserStatusCodec::FailureMap* failures) {
  const int count = reader->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    failures->emplace(item->GetUint64(1), std::make_pair(item->GetUint64(2), item->GetString(3)));
  }
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> IdList(uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  // Field 2 is repeated, one entry for each ID in the given order: own ID 7 with {8, 9} writes
  // 1=7, 2=8, 2=9. An empty list leaves field 1 alone.
  for (uint64_t tiny_id : tiny_ids) writer.AddUint64(2, tiny_id);
  return relationship_wire::Serialize(writer);
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> UserStatusCodec::EncodeGetUserStatusRequest(
    uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids) {
  return IdList(self_tiny_id, tiny_ids);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> UserStatusCodec::EncodeSetCustomStatusRequest(
    uint64_t self_tiny_id, const std::string& text) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddString(2, text);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> UserStatusCodec::EncodeSubscribeUserStatusRequest(
    uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids) {
  return IdList(self_tiny_id, tiny_ids);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> UserStatusCodec::EncodeUnsubscribeUserStatusRequest(
    uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (uint64_t tiny_id : tiny_ids) writer.AddUint64(2, tiny_id);
  // Field 3 tells the empty list apart from a list of users: {} sends 1, {8, 9} sends 0. A caller
  // whose list became empty by accident must therefore stop before encoding.
  writer.AddUint32(3, tiny_ids.empty() ? 1 : 0);
  return relationship_wire::Serialize(writer);
}

base::Value UserStatusCodec::DecodeGetUserStatusResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                         std::vector<im::UserStatus>* statuses,
                                                         FailureMap* failures) {
  base::Value result;
  std::unique_ptr<PbFieldReader> reader = Read(body, &result);
  if (reader == nullptr) return result;
  // Both lists are read from the same successful response, so code 0 does not mean that every user
  // was answered; callers have to look at |failures| as well.
  ReadStatuses(reader.get(), 3, statuses);
  ReadFailures(reader.get(), 4, failures);
  return result;
}

base::Value UserStatusCodec::DecodeSetCustomStatusResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  base::Value result;
  // Only the code and message matter here, so the returned reader is dropped.
  Read(body, &result);
  return result;
}

base::Value UserStatusCodec::DecodeSubscribeUserStatusResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                               FailureMap* failures) {
  base::Value result;
  std::unique_ptr<PbFieldReader> reader = Read(body, &result);
  // On an error |failures| stays untouched and the result alone tells what happened.
  if (reader != nullptr) ReadFailures(reader.get(), 3, failures);
  return result;
}

base::Value UserStatusCodec::DecodeUnsubscribeUserStatusResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                 FailureMap* failures) {
  // Both responses have the same layout, so a change to the subscribe decoder also changes this
  // one.
  return DecodeSubscribeUserStatusResponse(body, failures);
}

base::Value UserStatusCodec::DecodeUserStatusChangedNotify(const std::string& body,
                                                           std::vector<im::UserStatus>* statuses) {
  // Read must not be used here: the push has its statuses in field 1, where Read expects the
  // response code.
  std::unique_ptr<PbFieldReader> reader = Parse(body.data(), body.size());
  if (reader == nullptr) return UserStatusCodecResult(kUserStatusCodecDecodeFailedCode, "decode response failed");
  ReadStatuses(reader.get(), 1, statuses);
  return UserStatusCodecResult(0, "OK");
}
