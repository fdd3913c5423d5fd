/*
 * Builds the requests for reading and changing group members and turns the answers into
 * im::GroupMemberInfo records. Both read requests share AddMemberFilter and both answers go
 * through ReadMembers and ReadMember, so a new member field has to be added to the filter and to
 * the reader. Decoders check the head's result code first and leave their outputs alone on
 * failure. A list is read page by page: the sequence taken from one answer is what the next
 * request carries.
 */
#include "core/group/codec/group_member_codec.h"

#include "core/engine/util/module_util.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/time/time_util.h"
#include "core/group/codec/group_response_head.h"

namespace {

void MemberCodecAddKeyValue(PbFieldWriter* writer, uint32_t field, const std::string& key, const std::string& value) {
  std::shared_ptr<PbFieldWriter> entry = writer->AddMessage(field);
  entry->AddString(1, key);
  entry->AddString(2, value);
}

// The member fields both member requests ask for.
void AddMemberFilter(PbFieldWriter* filter, const std::vector<std::string>& custom_keys) {
  // These numbers are the ones ReadMember reads back: 2 join time, 5 role, 6 mute time, 8 name
  // card and 40 custom entries. The tiny ID in field 1 is read without being listed here.
  filter->AddUint32(2, 1);
  filter->AddUint32(5, 1);
  filter->AddUint32(6, 1);
  filter->AddString(8, "");
  for (const std::string& key : custom_keys) MemberCodecAddKeyValue(filter, 40, key, "");
}

// One member message; |with_online| reads field 9 (the list page only).
im::GroupMemberInfo ReadMember(PbFieldReader* member, const std::string& group_id, bool with_online, uint64_t now) {
  im::GroupMemberInfo info;
  info.group_id = group_id;
  info.tiny_id = member->GetUint64(1);
  info.name_card = member->GetString(8);
  info.join_time = member->GetUint32(2);
  info.shutup_time = member->GetUint32(6);
  info.role = member->GetUint32(5);
  // Only the value 1 means online. Without with_online the record keeps its initial state, since
  // the member-info request does not ask for field 9.
  if (with_online) info.is_online = member->GetUint32(9) == 1;
  const int count = member->GetRepeatedMessageSize(40);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = member->GetRepeatedMessage(40, static_cast<uint32_t>(i));
    // The first value wins if a key is repeated.
    if (entry != nullptr) info.custom_info.emplace(entry->GetString(1), entry->GetString(2));
  }
  info.last_update_time = now;
  return info;
}

void ReadMembers(PbFieldReader* answer, uint32_t field, const std::string& group_id, bool with_online,
                 std::vector<im::GroupMemberInfo>* members) {
  // The server time is taken once, so all members of one answer carry the same update time.
  const uint64_t now = GetServerTimeMs();
  const int count = answer->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> member = answer->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    // Appends, so a caller may gather several pages in one vector; null entries are passed over.
    if (member != nullptr) members->push_back(ReadMember(member.get(), group_id, with_online, now));
  }
}

}  // namespace

// Shifts the record's 1, 2, 3 to the server's 0, 1, 2. Everything else, the unset 0 included,
// becomes 0xffffffff.
uint32_t GroupMemberCodec::ReceiveOptionToServer(int32_t value) {
  return value >= 1 && value <= 3 ? static_cast<uint32_t>(value - 1) : 0xffffffffu;
}

// Asks for one page of members, starting at the given sequence. Page position, wanted fields and
// role filter all live in the nested message in field 2.
GroupMemberCodec::Body GroupMemberCodec::EncodeGetGroupMembersRequest(
    const std::string& group_id, uint64_t next_sequence, uint32_t filter,
    const std::vector<std::string>& custom_keys) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 2);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(3);
  request->AddString(1, group_id);
  request->AddUint64(4, 1);
  request->AddUint32(5, 1);
  std::shared_ptr<PbFieldWriter> fields = request->AddMessage(2);
  fields->AddUint64(1, next_sequence);
  // Asked for here and not in AddMemberFilter, because only the list answer is read with the
  // online state.
  fields->AddUint32(9, 1);
  AddMemberFilter(fields.get(), custom_keys);
  // Filter 0 writes no role message at all, so the list is not narrowed by role.
  if (filter != 0) {
    std::shared_ptr<PbFieldWriter> roles = fields->AddMessage(3);
    // Values 1 to 4 are choices and select marker fields: 1 sets all of fields 1 to 4, while 2, 3
    // and 4 set one field each, numbered one lower, so filter 3 marks field 2.
    switch (filter) {
      case 1:
        for (uint32_t field : {1u, 2u, 3u, 4u}) roles->AddUint32(field, 1);
        break;
      case 2:
        roles->AddUint32(1, 1);
        break;
      case 3:
        roles->AddUint32(2, 1);
        break;
      case 4:
        roles->AddUint32(3, 1);
        break;
      default:
        // Larger values are not choices but are passed on unchanged: filter 300 writes 300 into
        // field 5.
        roles->AddUint32(5, filter);
        break;
    }
  }
  return IPbCodec::Encode(&writer);
}

GroupMemberCodec::Body GroupMemberCodec::EncodeGetMemberInfoRequest(const std::string& group_id,
                                                                    const std::vector<uint64_t>& tiny_ids,
                                                                    const std::vector<std::string>& custom_keys) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 16);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(6);
  request->AddString(1, group_id);
  for (uint64_t tiny_id : tiny_ids) request->AddUint64(2, tiny_id);
  // The temporary pointer lives until the call has returned, which is long enough for the filter
  // to be filled.
  AddMemberFilter(request->AddMessage(3).get(), custom_keys);
  return IPbCodec::Encode(&writer);
}

// Sends only the member fields whose flag is set; the group and the member's tiny ID always go
// along to name the target.
GroupMemberCodec::Body GroupMemberCodec::EncodeSetMemberInfoRequest(const im::GroupMemberInfoModifyParam& param) const {
  using Flag = im::GroupMemberInfoModifyParam::ModifyFlag;
  const im::GroupMemberInfo& member = param.member_info;
  const uint32_t flags = param.modify_flag;
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  // A topic is addressed by two IDs, its community in field 1 and itself in field 3. A plain group
  // uses field 1 alone.
  if (IsTopicID(member.group_id)) {
    request->AddString(1, GetCommunityIDFromTopicID(member.group_id));
    request->AddString(3, member.group_id);
  } else {
    request->AddString(1, member.group_id);
  }
  std::shared_ptr<PbFieldWriter> change = request->AddMessage(2);
  change->AddUint64(1, member.tiny_id);
  if (flags & Flag::kModifyNameCard) change->AddString(5, member.name_card);
  if (flags & Flag::kModifyShutupTime) change->AddUint32(4, member.shutup_time);
  if (flags & Flag::kModifyRole) change->AddUint32(3, member.role);
  if (flags & Flag::kModifyReceiveOption) change->AddUint32(2, ReceiveOptionToServer(member.message_receive_option));
  if (flags & Flag::kModifyCustomInfo) {
    // Writes one entry for each pair in the map; other keys are not mentioned.
    for (const auto& [key, value] : member.custom_info) MemberCodecAddKeyValue(change.get(), 40, key, value);
  }
  return IPbCodec::Encode(&writer);
}

GroupMemberCodec::Body GroupMemberCodec::EncodeGetOnlineMemberCountRequest(const std::string& group_id) const {
  PbFieldWriter writer;
  writer.AddString(1, group_id);
  return IPbCodec::Encode(&writer);
}

base::Value GroupMemberCodec::DecodeGetGroupMembersResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                            std::string* group_id, uint64_t* next_sequence,
                                                            std::vector<im::GroupMemberInfo>* members) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeGetGroupMembersResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  std::shared_ptr<PbFieldReader> answer = reader->GetMessage(4);
  // Success without an answer message: the caller's group ID, sequence and members are unchanged,
  // so it should not take the old sequence for a new one.
  if (answer == nullptr) return result;
  *group_id = answer->GetString(1);
  *next_sequence = answer->GetUint64(2);
  // Must follow the assignment of the group ID above, which is stamped on every member read here.
  ReadMembers(answer.get(), 3, *group_id, true, members);
  return result;
}

base::Value GroupMemberCodec::DecodeGetMemberInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                          std::vector<im::GroupMemberInfo>* members) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeGetMemberInfoResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  std::shared_ptr<PbFieldReader> answer = reader->GetMessage(7);
  if (answer == nullptr) return result;
  // The group ID comes from the answer, not from the request, and the online state is not read.
  ReadMembers(answer.get(), 2, answer->GetString(1), false, members);
  return result;
}

base::Value GroupMemberCodec::DecodeSetMemberInfoResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  std::unique_ptr<PbFieldReader> reader;
  // The head is all that is needed here; the reader is dropped on return.
  return ReadGroupResponseHead(body, "DecodeSetMemberInfoResponse", &reader);
}

base::Value GroupMemberCodec::DecodeGetOnlineMemberCountResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                 uint32_t* count) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeGetOnlineMemberCountResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  // If the answer message is missing, the result is still success and the count keeps the caller's
  // value, so it should be initialised before the call.
  if (std::shared_ptr<PbFieldReader> answer = reader->GetMessage(2)) *count = answer->GetUint32(1);
  return result;
}
