/*
 * Turns group operations into protobuf request bodies and reads the server's answers back into
 * plain values. Requests are built with a PbFieldWriter, whose nested messages are filled before
 * IPbCodec::Encode runs on the outer writer. Each answer first goes through ReadGroupResponseHead,
 * and its payload in field 3 is read only when the head's code is 0. The codec methods are const
 * and keep no state between calls, so a caller has to pair each answer with its own request.
 * Members travel as numeric tiny ids, so user ids must be converted before encoding and after
 * decoding.
 */
#include "core/group/codec/group_common_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/group/codec/group_response_head.h"

namespace {

constexpr uint32_t kAdministratorRole = 300;

// Approval options 1, 2, 3 go out as 0, 1, 2; anything else as all ones.
uint32_t ServerApproveOption(int32_t option) {
  // The subtraction is reached only for 1 to 3: 3 goes out as 2, while 4 or -1 give 0xffffffff.
  // The caller tests for 0 first, so an unset option is left out of the request instead of being
  // sent as all ones.
  return option >= 1 && option <= 3 ? static_cast<uint32_t>(option - 1) : 0xffffffffu;
}

// Delete and quit share this flat layout: the group id sits in the outer message itself, without
// the leading field 1 number and nested field 2 message that the other requests use.
GroupCommonCodec::Body EncodeGroupID(const std::string& group_id) {
  PbFieldWriter writer;
  writer.AddString(1, group_id);
  return IPbCodec::Encode(&writer);
}

// Builds both the kick and the ban request. The duration pointer chooses the layout: null means
// kick. It is a pointer so that a ban with duration 0 still takes the ban layout.
GroupCommonCodec::Body EncodeMemberList(const std::string& group_id, const std::vector<uint64_t>& tiny_ids,
                                        const uint32_t* duration, const std::string& reason) {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddString(1, group_id);
  for (uint64_t tiny_id : tiny_ids) request->AddUint64(2, tiny_id);
  // The reason's field number depends on the layout: 4 behind a duration, 3 without one. Writing
  // it at a fixed number would put a kick reason or a ban duration in the wrong field.
  if (duration != nullptr) {
    request->AddUint32(3, *duration);
    request->AddString(4, reason);
  } else {
    request->AddString(3, reason);
  }
  return IPbCodec::Encode(&writer);
}

// For answers whose payload nobody needs: the reader over the body is dropped here and just the
// head's result is returned.
base::Value DecodeHeadOnly(const im::basic::NQCopyOnWriteBuffer& body, const char* function) {
  std::unique_ptr<PbFieldReader> reader;
  return ReadGroupResponseHead(body, function, &reader);
}

}  // namespace

// Empty strings and zero numbers are left out, so the server sees only what the caller set; the
// topic flag is written in every case. Tiny ids are written as given, including 0, so they must be
// resolved beforehand.
GroupCommonCodec::Body GroupCommonCodec::EncodeCreateGroupRequest(
    const im::GroupInfo& info, const std::vector<im::GroupMemberInfo>& members) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> group = writer.AddMessage(2);
  if (!info.group_type.empty()) group->AddString(1, info.group_type);
  if (!info.group_name.empty()) group->AddString(2, info.group_name);
  for (const im::GroupMemberInfo& member : members) {
    std::shared_ptr<PbFieldWriter> item = group->AddMessage(3);
    item->AddUint64(1, member.tiny_id);
    // Only the administrator role is sent. A member with another role value goes out as a bare
    // tiny id, and that role is silently dropped.
    if (member.role == kAdministratorRole) item->AddUint32(2, kAdministratorRole);
  }
  if (!info.notification.empty()) group->AddString(4, info.notification);
  if (!info.introduction.empty()) group->AddString(5, info.introduction);
  if (!info.face_url.empty()) group->AddString(6, info.face_url);
  if (!info.group_id.empty()) group->AddString(7, info.group_id);
  // Both approval options are withheld for the exact type "Private", even if the caller set them.
  // Any other type, an empty one included, sends those that are not 0.
  const bool options = info.group_type != "Private";
  if (options && info.apply_approve_option != 0) group->AddUint32(8, ServerApproveOption(info.apply_approve_option));
  if (info.member_max_count != 0) group->AddUint32(9, info.member_max_count);
  group->AddBool(12, info.is_support_topic);
  if (options && info.invite_approve_option != 0) {
    group->AddUint32(14, ServerApproveOption(info.invite_approve_option));
  }
  // Each custom pair becomes its own field 40 message, key in 1 and value in 2, in the container's
  // order.
  for (const auto& [key, value] : info.custom_info) {
    std::shared_ptr<PbFieldWriter> item = group->AddMessage(40);
    item->AddString(1, key);
    item->AddString(2, value);
  }
  return IPbCodec::Encode(&writer);
}

GroupCommonCodec::Body GroupCommonCodec::EncodeDeleteGroupRequest(const std::string& group_id) const {
  return EncodeGroupID(group_id);
}

GroupCommonCodec::Body GroupCommonCodec::EncodeJoinGroupRequest(const std::string& group_id,
                                                                const std::string& message) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddString(1, group_id);
  request->AddString(2, message);
  request->AddUint32(5, 1);
  return IPbCodec::Encode(&writer);
}

GroupCommonCodec::Body GroupCommonCodec::EncodeQuitGroupRequest(const std::string& group_id) const {
  return EncodeGroupID(group_id);
}

GroupCommonCodec::Body GroupCommonCodec::EncodeInviteGroupMemberRequest(const std::string& group_id,
                                                                        const std::vector<uint64_t>& tiny_ids,
                                                                        const std::string& text) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddString(1, group_id);
  // Unlike kick and ban, which repeat plain numbers in field 2, an invite wraps each tiny id in a
  // message of its own.
  for (uint64_t tiny_id : tiny_ids) request->AddMessage(2)->AddUint64(1, tiny_id);
  request->AddString(4, text);
  return IPbCodec::Encode(&writer);
}

GroupCommonCodec::Body GroupCommonCodec::EncodeKickGroupMemberRequest(const std::string& group_id,
                                                                      const std::vector<uint64_t>& tiny_ids,
                                                                      const std::string& reason) const {
  return EncodeMemberList(group_id, tiny_ids, nullptr, reason);
}

GroupCommonCodec::Body GroupCommonCodec::EncodeBanGroupMemberRequest(const std::string& group_id,
                                                                     const std::vector<uint64_t>& tiny_ids,
                                                                     uint32_t duration,
                                                                     const std::string& reason) const {
  // The address of the local parameter is enough, since the helper reads it before returning.
  return EncodeMemberList(group_id, tiny_ids, &duration, reason);
}

// The outputs are written only on code 0 with a field 3 message present; otherwise they keep the
// caller's values, so initialise them. Failed tiny ids are appended, without clearing the vector
// first.
base::Value GroupCommonCodec::DecodeCreateGroupResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                        std::string* group_id, std::string* long_polling_key,
                                                        std::string* recent_member_key,
                                                        std::vector<uint64_t>* failed_tiny_ids) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeCreateGroupResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  if (std::shared_ptr<PbFieldReader> created = reader->GetMessage(3)) {
    *group_id = created->GetString(1);
    *long_polling_key = created->GetString(2);
    *recent_member_key = created->GetString(3);
    const uint32_t count = created->GetRepeatedUint64Size(4);
    for (uint32_t i = 0; i < count; ++i) {
      const uint64_t tiny_id = created->GetRepeatedUint64(4, i);
      // Zero is not a usable id here, so such entries are skipped and the vector may end up
      // shorter than the server's list.
      if (tiny_id != 0) failed_tiny_ids->push_back(tiny_id);
    }
  }
  return result;
}

base::Value GroupCommonCodec::DecodeDeleteGroupResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  return DecodeHeadOnly(body, "DecodeDeleteGroupResponse");
}

// Never returns null: a failure comes back as a result with code and message set and the other
// members at their defaults. A zero code alone does not mean the user is in the group; check
// joined as well.
std::unique_ptr<JoinGroupResult> GroupCommonCodec::DecodeJoinGroupResponse(
    const im::basic::NQCopyOnWriteBuffer& body) const {
  auto join = std::make_unique<JoinGroupResult>();
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeJoinGroupResponse", &reader);
  // The cast keeps zero and non-zero apart, but a negative code turns into a large one: -1 becomes
  // 4294967295.
  join->code = static_cast<uint32_t>(GroupResultCode(result));
  join->message = GroupResultMessage(result);
  if (join->code != 0) return join;
  std::shared_ptr<PbFieldReader> answer = reader->GetMessage(3);
  if (answer == nullptr) return join;
  join->joined = answer->GetUint32(1) == 0;
  join->long_polling_key = answer->GetString(2);
  // The recent-member key is field 4 here but field 3 in the create answer, so the two readings
  // can't share field numbers.
  join->recent_member_key = answer->GetString(4);
  const int count = answer->GetRepeatedMessageSize(7);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> message = answer->GetRepeatedMessage(7, static_cast<uint32_t>(i));
    // Skipping before either push keeps messages and encoded_messages the same length, so index i
    // names the same message in both.
    if (message == nullptr) continue;
    join->messages.push_back(std::move(message));
    // Field 7 is read a second time as a string to keep the message's encoded bytes beside its
    // parsed reader.
    join->encoded_messages.push_back(answer->GetRepeatedString(7, static_cast<uint32_t>(i)));
  }
  // The presence test keeps a sequence of 0 sent by the server distinct from none sent, which
  // leaves the default in place.
  if (answer->HasField(8)) join->long_polling_start_sequence = answer->GetUint32(8);
  return join;
}

base::Value GroupCommonCodec::DecodeQuitGroupResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  return DecodeHeadOnly(body, "DecodeQuitGroupResponse");
}

// Appends one entry per invited member, identified by tiny id alone; the caller has to fill in
// user ids. An overall code of 0 can still come with members that were not added, so look at each
// result.
base::Value GroupCommonCodec::DecodeInviteGroupMemberResponse(
    const im::basic::NQCopyOnWriteBuffer& body, std::string* group_id,
    std::vector<im::GroupMemberOperationResult>* results) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeInviteGroupMemberResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  std::shared_ptr<PbFieldReader> answer = reader->GetMessage(3);
  if (answer == nullptr) return result;
  *group_id = answer->GetString(1);
  const int count = answer->GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = answer->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    im::GroupMemberOperationResult member;
    member.tiny_id = item->GetUint64(1);
    const uint32_t server_result = item->GetUint32(2);
    // Shifts server values 0 to 4 up to 1 to 5 and keeps 0 for anything unknown: 0 becomes 1, 4
    // becomes 5, 7 becomes 0.
    member.result = server_result <= 4 ? server_result + 1 : 0;
    results->push_back(std::move(member));
  }
  return result;
}

base::Value GroupCommonCodec::DecodeKickGroupMemberResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  return DecodeHeadOnly(body, "DecodeKickGroupMemberResponse");
}

// Yields one result for the whole request, so per-member outcomes must be derived by the caller
// from the ids it sent.
base::Value GroupCommonCodec::DecodeBanGroupMemberResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  return DecodeHeadOnly(body, "DecodeBanGroupMemberResponse");
}
