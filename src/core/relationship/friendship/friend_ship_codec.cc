/*
 * Builds the protobuf bodies of the add, respond, delete and check requests and turns their
 * answers into result objects. Each encoder puts the login user's own tiny ID in field 1 and hands
 * the writer to relationship_wire::Serialize. Each decoder lets relationship_wire::ReadAnswer set
 * the status and, if a reader came back, goes through repeated field 1. Add and respond keep the
 * first entry only, while delete and check collect a list. User IDs are not touched here: results
 * leave with tiny IDs, and the caller puts the names back.
 */
#include "core/relationship/friendship/friend_ship_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/relationship/wire/friend_info_codec.h"

using relationship_wire::Status;

namespace {

// Null for a type other than 1 or 2 makes the encoder leave field 3 out. Type 3, for example,
// gives a request without a type word.
const char* AddTypeWord(int32_t type) {
  if (type == 1) return "Add_Type_Single";
  if (type == 2) return "Add_Type_Both";
  return nullptr;
}

const char* DeleteTypeWord(int32_t type) {
  if (type == 1) return "Delete_Type_Single";
  if (type == 2) return "Delete_Type_Both";
  return nullptr;
}

// The server's spelling.
const char* CheckTypeWord(int32_t type) {
  if (type == 1) return "CheckResult_Type_Singal";
  if (type == 2) return "CheckResult_Type_Both";
  return nullptr;
}

std::string ActionWord(int32_t response_type) {
  // An unlisted type gives an empty string, not null, so the encoder calls AddString for field 4
  // either way.
  switch (response_type) {
    case 1:
      return "Response_Action_Agree";
    case 2:
      return "Response_Action_AgreeAndAdd";
    case 3:
      return "Response_Action_Reject";
    default:
      return "";
  }
}

// Delete and check share this layout and differ only in the type word. Tiny IDs 5 and 9 become two
// field 2 entries in that order; an empty list writes none.
std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeIDs(uint64_t self_tiny_id, const char* word,
                                                          const std::vector<uint64_t>& tiny_ids) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (uint64_t tiny_id : tiny_ids) writer.AddUint64(2, tiny_id);
  if (word != nullptr) writer.AddString(3, word);
  return relationship_wire::Serialize(writer);
}

// Leaves result->user_id alone, so add and respond callers can set it before decoding. Check
// entries cannot go through here: their field 2 is the relation word, which moves code and text up
// by one.
void ReadOperation(PbFieldReader* entry, im::FriendOperationResult* result) {
  result->tiny_id = entry->GetUint64(1);
  result->result_code = entry->GetUint64(2);
  result->result_info = entry->GetString(3);
}

Status DecodeFirst(const im::basic::NQCopyOnWriteBuffer& body, im::FriendOperationResult* result) {
  Status status;
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ReadAnswer(body, &status);
  // An answer without entries is not turned into an error: the status from ReadAnswer is returned
  // and |result| stays as the caller passed it.
  if (reader == nullptr || reader->GetRepeatedMessageSize(1) == 0) return status;
  if (std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, 0)) ReadOperation(entry.get(), result);
  return status;
}

}  // namespace

std::string FriendShipCodec::AddSourceWord(const std::string& source) {
  static const std::string kPrefix = "AddSource_Type_";
  if (source.empty()) return kPrefix + "Unknow";
  // The prefix is matched anywhere in the text, not only at its start. "Search" becomes
  // "AddSource_Type_Search" and passes unchanged on a second call.
  if (source.find(kPrefix) != std::string::npos) return source;
  return kPrefix + source;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendShipCodec::EncodeAddFriendRequest(
    uint64_t self_tiny_id, const im::AddFriendParam& param) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  // The item must be filled before Serialize runs. Field numbers count per message: 3 in the item
  // is the group name, 3 on the outer writer is the add type word.
  std::shared_ptr<PbFieldWriter> item = writer.AddMessage(2);
  item->AddUint64(1, param.tiny_id);
  item->AddString(2, param.remark);
  item->AddString(3, param.group_name);
  item->AddString(4, AddSourceWord(param.add_source));
  item->AddString(5, param.add_wording);
  if (const char* word = AddTypeWord(param.add_type)) writer.AddString(3, word);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendShipCodec::EncodeRespondFriendApplicationRequest(
    uint64_t self_tiny_id, const im::FriendResponse& response) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  std::shared_ptr<PbFieldWriter> item = writer.AddMessage(2);
  item->AddUint64(1, response.tiny_id);
  item->AddString(2, response.remark);
  item->AddString(4, ActionWord(response.response_type));
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendShipCodec::EncodeDeleteFriendsRequest(
    uint64_t self_tiny_id, int32_t type, const std::vector<uint64_t>& tiny_ids) {
  return EncodeIDs(self_tiny_id, DeleteTypeWord(type), tiny_ids);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendShipCodec::EncodeCheckFriendsRequest(
    uint64_t self_tiny_id, int32_t type, const std::vector<uint64_t>& tiny_ids) {
  return EncodeIDs(self_tiny_id, CheckTypeWord(type), tiny_ids);
}

Status FriendShipCodec::DecodeAddFriendResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                im::FriendOperationResult* result) {
  return DecodeFirst(body, result);
}

Status FriendShipCodec::DecodeRespondFriendApplicationResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                               im::FriendOperationResult* result) {
  return DecodeFirst(body, result);
}

Status FriendShipCodec::DecodeDeleteFriendsResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                    std::vector<im::FriendOperationResult>* results) {
  Status status;
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ReadAnswer(body, &status);
  if (reader == nullptr) return status;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    // Unreadable entries are skipped, so |results| may grow by less than |count|. It is appended
    // to, not cleared, so callers pass an empty vector.
    if (entry == nullptr) continue;
    im::FriendOperationResult result;
    ReadOperation(entry.get(), &result);
    results->push_back(std::move(result));
  }
  return status;
}

Status FriendShipCodec::DecodeCheckFriendsResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                   std::vector<im::FriendCheckResult>* results) {
  Status status;
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ReadAnswer(body, &status);
  if (reader == nullptr) return status;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    im::FriendCheckResult result;
    result.tiny_id = entry->GetUint64(1);
    // The relation arrives as a word and is stored as the integer value of what RelationOf makes
    // of it.
    result.relation_type = static_cast<int32_t>(FriendInfoCodec::RelationOf(entry->GetString(2)));
    result.result_code = entry->GetUint64(3);
    result.result_info = entry->GetString(4);
    results->push_back(std::move(result));
  }
  return status;
}
