/*
 * Builds the requests that set, fetch, subscribe to and unsubscribe from user profiles, and
 * decodes their answers. Only the fetch pair shares state: EncodeGetUsersInfoRequest stores the
 * records it asks for in |requested_|, and DecodeGetUsersInfoResponse looks them up there, so both
 * calls must be made on the same object and in that order. The other functions are static and
 * depend on their arguments alone. Decoders return before they touch their outputs when the answer
 * does not parse or carries an error code.
 */
#include "core/relationship/wire/user_info_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

using relationship_wire::Status;

namespace {

// Reads the status of the set and fetch answers. For code 0 the text is |success|, whatever text
// the server sent. For other codes field 1003 is tried only when field 1002 is empty, so the
// message can still be empty if both are.
Status ProfileStatus(PbFieldReader* reader, const char* success) {
  Status status;
  status.code = static_cast<int32_t>(reader->GetUint64(relationship_wire::kStatusCodeField));
  if (status.code == 0) {
    status.message = success;
    return status;
  }
  status.message = reader->GetString(relationship_wire::kStatusMessageField);
  if (status.message.empty()) status.message = reader->GetString(relationship_wire::kStatusFallbackMessageField);
  NEROVA_LOG(kLogError, "error_result:%d|error_description:%s", status.code, status.message.c_str());
  return status;
}

// |all_flag| selects the unsubscribe form, which adds field 3: the list {5, 9} gives two entries
// of field 2 and the value 0, an empty list gives the value 1.
std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeTinyIDs(uint64_t self_tiny_id,
                                                              const std::vector<uint64_t>& tiny_ids, bool all_flag) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (uint64_t tiny_id : tiny_ids) writer.AddUint64(2, tiny_id);
  if (all_flag) writer.AddUint32(3, tiny_ids.empty() ? 1 : 0);
  return relationship_wire::Serialize(writer);
}

}  // namespace

UserInfoCodec::UserInfoCodec() = default;
UserInfoCodec::~UserInfoCodec() = default;

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> UserInfoCodec::EncodeSetUserInfoRequest(
    uint64_t self_tiny_id, const std::vector<im::UserInfoItem>& items) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  // The shared pointer that AddMessage returns is a temporary that lives until the end of the full
  // expression, so the raw pointer stays valid while WriteProfileItem fills the nested message.
  for (const im::UserInfoItem& item : items) relationship_wire::WriteProfileItem(writer.AddMessage(2).get(), item);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> UserInfoCodec::EncodeGetUsersInfoRequest(
    uint64_t self_tiny_id, const std::vector<im::FriendInfo>& records) {
  // Records of an earlier request have to go first, or an answer could be matched to a user this
  // request did not ask for.
  requested_.clear();
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (const im::FriendInfo& record : records) {
    std::shared_ptr<PbFieldWriter> user = writer.AddMessage(2);
    user->AddUint64(1, record.tiny_id);
    user->AddUint64(2, record.standard_sequence);
    user->AddUint64(3, record.custom_sequence);
    // If a tiny ID occurs twice in |records|, both entries are sent but the map holds just the
    // later record, and the answer's profile is completed from that one.
    requested_[record.tiny_id] = record;
  }
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> UserInfoCodec::EncodeSubscribeUserInfoRequest(
    uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids) {
  // Field 3 is left out here, so an empty list does not turn into a request for all users.
  return EncodeTinyIDs(self_tiny_id, tiny_ids, false);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> UserInfoCodec::EncodeUnsubscribeUserInfoRequest(
    uint64_t self_tiny_id, const std::vector<uint64_t>& tiny_ids) {
  // An empty list means "all" here. A caller with nothing to unsubscribe must skip the call
  // instead of passing an empty vector.
  return EncodeTinyIDs(self_tiny_id, tiny_ids, true);
}

Status UserInfoCodec::DecodeSetUserInfoResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  if (body.size() == 0) return {0, "SUCC"};
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ParseBody(body);
  if (reader == nullptr) return {relationship_wire::kDecodeFailedCode, "decode response data failed"};
  return ProfileStatus(reader.get(), "SUCC");
}

Status UserInfoCodec::DecodeGetUsersInfoResponse(const im::basic::NQCopyOnWriteBuffer& body, uint64_t now_ms,
                                                 std::vector<im::FriendInfo>* updated,
                                                 std::vector<im::FriendInfo>* ask_again,
                                                 std::set<uint64_t>* invalid) {
  if (body.size() == 0) return {0, "SUCC"};
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ParseBody(body);
  if (reader == nullptr) return {relationship_wire::kDecodeFailedCode, "decode response data failed"};
  Status status = ProfileStatus(reader.get(), "SUCC");
  if (status.code != 0) return status;
  const int profiles = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < profiles; ++i) {
    std::shared_ptr<PbFieldReader> profile = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (profile == nullptr) continue;
    auto asked = requested_.find(profile->GetUint64(1));
    if (asked == requested_.end()) {
      NEROVA_LOG(kLogError, "unimpossible, may be server error!!!");
      continue;
    }
    // Works on a copy, so |requested_| keeps the record as it was asked for. A second profile for
    // the same tiny ID, or an entry in the ask-again list, starts from that original.
    im::FriendInfo record = asked->second;
    const uint64_t standard_sequence = profile->GetUint64(5);
    // The old sequence has to be compared before it is overwritten further down, and the maps are
    // emptied before the new items are applied. A record asked for with 4 and answered with 7
    // loses its old custom values; one answered with 4 keeps them.
    if (record.standard_sequence < standard_sequence) {
      record.custom_info_number.clear();
      record.custom_info_string.clear();
    }
    const int items = profile->GetRepeatedMessageSize(2);
    for (int j = 0; j < items; ++j) {
      std::shared_ptr<PbFieldReader> item = profile->GetRepeatedMessage(2, static_cast<uint32_t>(j));
      if (item != nullptr) record.SetUserInfoItem(relationship_wire::ReadItem(item.get()));
    }
    // Both sequences are taken over as sent, without a check that they grew, so a later request
    // made from this record repeats what the server last reported.
    record.standard_sequence = standard_sequence;
    record.custom_sequence = profile->GetUint64(6);
    record.last_update_time = now_ms;
    updated->push_back(std::move(record));
  }
  const uint32_t again = reader->GetRepeatedUint64Size(2);
  for (uint32_t i = 0; i < again; ++i) {
    auto asked = requested_.find(reader->GetRepeatedUint64(2, i));
    if (asked == requested_.end()) {
      NEROVA_LOG(kLogError, "unimpossible, may be server error!!!");
      continue;
    }
    // The record goes back unchanged, with its old sequences. It is a copy, so it can be passed to
    // a new EncodeGetUsersInfoRequest even though that call clears the map.
    ask_again->push_back(asked->second);
  }
  const uint32_t invalid_count = reader->GetRepeatedUint64Size(3);
  // Invalid tiny IDs are not compared with |requested_|, and the set merges repeats: 8, 8, 3 adds
  // two entries.
  for (uint32_t i = 0; i < invalid_count; ++i) invalid->insert(reader->GetRepeatedUint64(3, i));
  return status;
}

Status UserInfoCodec::DecodeSubscribeResponse(const im::basic::NQCopyOnWriteBuffer& body, Failures* failures) {
  if (body.size() == 0) return {0, "OK"};
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ParseBody(body);
  if (reader == nullptr) return {relationship_wire::kDecodeFailedCode, "decode response failed"};
  // This answer has its status in fields 1 and 2 rather than 1001 and 1002, which is why
  // ProfileStatus is not used.
  Status status{static_cast<int32_t>(reader->GetUint32(1)), "OK"};
  if (status.code != 0) {
    status.message = reader->GetString(2);
    return status;
  }
  // Code 0 covers the request as a whole; single users can still have failed and are listed here.
  // Entries are added to |failures| without clearing it, and a later entry for the same tiny ID
  // replaces the earlier one.
  const int count = reader->GetRepeatedMessageSize(3);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> failure = reader->GetRepeatedMessage(3, static_cast<uint32_t>(i));
    if (failure == nullptr) continue;
    (*failures)[failure->GetUint64(1)] = {failure->GetUint64(2), failure->GetString(3)};
  }
  return status;
}
