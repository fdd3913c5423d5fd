/*
 * Builds the request bodies for getting, creating, deleting and modifying friend groups, and
 * decodes their answers. Each encoder starts with the login user's own tiny ID in field 1, and
 * groups are addressed by name. The decoders take their status from relationship_wire::ReadAnswer.
 * Create and modify share one reader for per-user results, get builds the group list, and delete
 * reports the status alone. No state is kept between calls.
 */
#include "core/relationship/group/friend_group_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

using relationship_wire::Status;

namespace {

// The field numbers are parameters because the two answers differ: create has code and text in 2
// and 3, modify in 3 and 4. The tiny ID is in 1 for both. Results are appended, and unreadable
// entries are skipped.
Status DecodeResults(const im::basic::NQCopyOnWriteBuffer& body, uint32_t code_field, uint32_t text_field,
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
    result.result_code = entry->GetUint64(code_field);
    result.result_info = entry->GetString(text_field);
    results->push_back(std::move(result));
  }
  return status;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendGroupCodec::EncodeGetFriendGroupRequest(
    uint64_t self_tiny_id, const std::vector<std::string>& names) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(2, 0);
  writer.AddString(3, "Need_Friend_Type_Yes");
  // One field 4 is written per name; an empty list writes none.
  for (const std::string& name : names) writer.AddString(4, name);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendGroupCodec::EncodeCreateFriendGroupRequest(
    uint64_t self_tiny_id, const std::string& name, const std::vector<uint64_t>& tiny_ids) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddString(2, name);
  // Members are plain numbers here, unlike in a modify request, where each is a message with its
  // own update word.
  for (uint64_t tiny_id : tiny_ids) writer.AddUint64(3, tiny_id);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendGroupCodec::EncodeDeleteFriendGroupRequest(
    uint64_t self_tiny_id, const std::vector<std::string>& names) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  for (const std::string& name : names) writer.AddString(2, name);
  return relationship_wire::Serialize(writer);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendGroupCodec::EncodeModifyFriendGroupRequest(
    uint64_t self_tiny_id, const std::string& name, const std::string& new_name,
    const std::vector<uint64_t>& tiny_ids, bool add) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddString(2, name);
  // An empty new name leaves field 3 out, so a change of members alone carries no rename.
  if (!new_name.empty()) writer.AddString(3, new_name);
  // |add| holds for the whole call: IDs 5 and 9 with true give two field 4 messages, both
  // "Update_Type_Add". Adding some members and removing others takes two requests.
  for (uint64_t tiny_id : tiny_ids) {
    std::shared_ptr<PbFieldWriter> member = writer.AddMessage(4);
    member->AddUint64(1, tiny_id);
    member->AddString(2, add ? "Update_Type_Add" : "Update_Type_Delete");
  }
  return relationship_wire::Serialize(writer);
}

Status FriendGroupCodec::DecodeGetFriendGroupResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                      std::vector<im::FriendGroup>* groups) {
  Status status;
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ReadAnswer(body, &status);
  if (reader == nullptr) return status;
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    im::FriendGroup group;
    group.group_name = entry->GetString(1);
    const uint32_t members = entry->GetRepeatedUint64Size(3);
    // Members are stored as tiny IDs only; turning them into user IDs is left to the caller. A
    // group without members is still added to the list.
    for (uint32_t j = 0; j < members; ++j) group.friend_tiny_id_list.push_back(entry->GetRepeatedUint64(3, j));
    groups->push_back(std::move(group));
  }
  return status;
}

Status FriendGroupCodec::DecodeCreateFriendGroupResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                         std::vector<im::FriendOperationResult>* results) {
  return DecodeResults(body, 2, 3, results);
}

Status FriendGroupCodec::DecodeDeleteFriendGroupResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  Status status;
  // Called for the status it fills in; the returned reader is dropped because no entries are read
  // from this answer.
  relationship_wire::ReadAnswer(body, &status);
  return status;
}

Status FriendGroupCodec::DecodeModifyFriendGroupResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                         std::vector<im::FriendOperationResult>* results) {
  // Passing 2 and 3 here, as create does, would read the code from the wrong field.
  return DecodeResults(body, 3, 4, results);
}
