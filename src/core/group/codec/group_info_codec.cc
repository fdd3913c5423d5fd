/*
 * Builds request bodies that ask for or change group data, and turns the answers into
 * im::GroupInfo records. An encoder fills a tree of PbFieldWriter messages and passes the root to
 * IPbCodec::Encode as its last step. A decoder looks at the result code before anything else; the
 * decoders of group information then hand every group message they find to ReadGroup, with the
 * field table that fits the kind of answer, and two of them add the login user's own record
 * through ReadSelf. Request filters and field tables belong together: a field added to a table
 * must also be asked for in the matching filter.
 */
#include "core/group/codec/group_info_codec.h"

#include "core/engine/util/module_util.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/group/codec/group_response_head.h"

namespace {

// Where each group field sits in one kind of answer's group message (0: not
// carried).
struct GroupLayout {
  // The tables below fill these members by position, so inserting or reordering a name here means
  // changing all three tables in the same way, or values silently land in the wrong group field.
  uint32_t name, type, face_url, introduction, notification, create_time, owner, member_count, max_count, online,
      apply_option, invite_option, all_shutup, info_sequence, info_timestamp, last_message_timestamp,
      next_message_sequence, revoke_timestamp, topic, at_info, options, custom;
};

// The same field number means different things in different answers: 3 is the name here, the type
// in kPublicInfo and the creation time in kJoinedList. The 18th entry is 0, so a full answer
// yields no revoke timestamp.
constexpr GroupLayout kFullInfo = {3, 17, 15, 14, 13, 4, 5, 11, 12, 20, 16, 25, 21, 6, 7, 9, 8, 0, 22, 24, 50, 40};
// Notification, mute state, sequences, message timestamps, at-information and options are 0 here,
// so ReadGroup skips them for groups read through this table. Custom entries sit in field 99
// instead of 40.
constexpr GroupLayout kPublicInfo = {2, 3, 11, 10, 0, 4, 5, 6, 7, 14, 12, 16, 0, 0, 0, 0, 0, 0, 15, 0, 0, 99};
// The only table with a revoke timestamp (field 21). Field 20 is missing from it because the list
// answer keeps the login user's record there, which the list decoder reads itself.
constexpr GroupLayout kJoinedList = {2, 13, 16, 15, 14, 3, 4, 10, 11, 22, 17, 26, 18, 5, 6, 8, 7, 21, 23, 25, 50, 40};

// In a filter the value 1 only marks the field as wanted; the answer carries the real value under
// the same number.
void AddUint32s(PbFieldWriter* writer, std::initializer_list<uint32_t> fields) {
  for (uint32_t field : fields) writer->AddUint32(field, 1);
}

// Counterpart of AddUint32s for text fields, where an empty string is the mark.
void AddEmpty(PbFieldWriter* writer, std::initializer_list<uint32_t> fields) {
  for (uint32_t field : fields) writer->AddString(field, "");
}

// A pair is a nested message with the key in field 1 and the value in field 2, the shape
// ReadCustom expects. The entry is filled after it was added to its parent, so the parent may be
// encoded only once this has returned.
void AddKeyValue(PbFieldWriter* writer, uint32_t field, const std::string& key, const std::string& value) {
  std::shared_ptr<PbFieldWriter> entry = writer->AddMessage(field);
  entry->AddString(1, key);
  entry->AddString(2, value);
}

// Only the keys matter in a filter. They must match the names ReadGroup compares against, or the
// two flags would never be taken from the answer.
void AddOptionFilters(PbFieldWriter* filter) {
  AddKeyValue(filter, 50, "Visibility", "");
  AddKeyValue(filter, 50, "UnSearchability", "");
}

// Asks for the three parts ReadGroup reads from each at-entry: types, sender tiny ID and message
// sequence.
void AddAtFilter(PbFieldWriter* filter, uint32_t field) {
  std::shared_ptr<PbFieldWriter> at = filter->AddMessage(field);
  at->AddUint32(1, 1);
  at->AddUint64(2, 1);
  at->AddUint32(3, 1);
}

// Since emplace does not overwrite, the first value of a repeated key wins, and keys already in
// the map stay as they are.
void ReadCustom(PbFieldReader* reader, uint32_t field, std::map<std::string, std::string>* custom) {
  const int count = reader->GetRepeatedMessageSize(field);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(field, static_cast<uint32_t>(i));
    if (entry != nullptr) custom->emplace(entry->GetString(1), entry->GetString(2));
  }
}

// Copies one group message into the record, taking field numbers from the layout. The two lambdas
// treat gaps differently: text leaves the record's value alone if the field is absent, while
// number stores 0 for a field the layout does not carry.
void ReadGroup(PbFieldReader* group, const GroupLayout& layout, im::GroupInfo* info) {
  info->group_id = group->GetString(1);
  auto text = [&](uint32_t field, std::string* out) {
    if (field != 0 && group->HasField(field)) *out = group->GetString(field);
  };
  text(layout.name, &info->group_name);
  text(layout.type, &info->group_type);
  text(layout.face_url, &info->face_url);
  text(layout.introduction, &info->introduction);
  text(layout.notification, &info->notification);
  auto number = [&](uint32_t field) { return field != 0 ? group->GetUint64(field) : 0; };
  info->create_time = static_cast<uint32_t>(number(layout.create_time));
  info->owner_tiny_id = number(layout.owner);
  info->member_count = static_cast<uint32_t>(number(layout.member_count));
  info->member_max_count = static_cast<uint32_t>(number(layout.max_count));
  info->member_online_count = static_cast<uint32_t>(number(layout.online));
  // An absent option has to be told apart from a sent 0, because 0 is a real server choice that
  // becomes 1. Without the HasField test a missing field could pass for that choice.
  if (layout.apply_option != 0 && group->HasField(layout.apply_option)) {
    info->apply_approve_option = GroupInfoCodec::ApproveOptionFromServer(group->GetUint32(layout.apply_option));
  }
  if (layout.invite_option != 0 && group->HasField(layout.invite_option)) {
    info->invite_approve_option = GroupInfoCodec::ApproveOptionFromServer(group->GetUint32(layout.invite_option));
  }
  info->is_all_shutup = number(layout.all_shutup) != 0;
  info->group_info_sequence = static_cast<uint32_t>(number(layout.info_sequence));
  info->group_info_timestamp = static_cast<uint32_t>(number(layout.info_timestamp));
  info->last_message_timestamp = static_cast<uint32_t>(number(layout.last_message_timestamp));
  info->next_message_sequence = static_cast<uint32_t>(number(layout.next_message_sequence));
  // Kept at full width, like the owner's tiny ID above; the other times and sequences are narrowed
  // to 32 bits.
  info->message_revoke_timestamp = number(layout.revoke_timestamp);
  info->is_support_topic = number(layout.topic) != 0;
  if (layout.at_info != 0) {
    const int count = group->GetRepeatedMessageSize(layout.at_info);
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<PbFieldReader> at = group->GetRepeatedMessage(layout.at_info, static_cast<uint32_t>(i));
      if (at == nullptr) continue;
      im::GroupAtInfo item;
      // Relies on the group ID having been read at the top of this function.
      item.group_id = info->group_id;
      const uint32_t types = at->GetRepeatedUint32Size(1);
      for (uint32_t t = 0; t < types; ++t) {
        const uint32_t type = at->GetRepeatedUint32(1, t);
        // Type 0 is dropped, so types 0, 1, 2 leave only 1 and 2. The entry itself is still added,
        // even if no type remains.
        if (type != 0) item.at_types.insert(static_cast<int32_t>(type));
      }
      item.at_from_tiny_id = at->GetUint64(2);
      item.at_message_sequence = at->GetUint32(3);
      info->group_at_info_list.push_back(std::move(item));
    }
  }
  if (layout.options != 0) {
    const int count = group->GetRepeatedMessageSize(layout.options);
    for (int i = 0; i < count; ++i) {
      std::shared_ptr<PbFieldReader> option = group->GetRepeatedMessage(layout.options, static_cast<uint32_t>(i));
      if (option == nullptr) continue;
      const std::string& key = option->GetString(1);
      // Only the exact text "1" counts as set; any other value, including an empty one, reads as
      // not set.
      const bool one = option->GetString(2) == "1";
      if (key == "Visibility") info->is_group_member_visible = one;
      // The server's flag is the negative of the record's: "1" means not searchable.
      // EncodeSetGroupInfoRequest makes the same inversion on the way out, so both places must
      // change together.
      if (key == "UnSearchability") info->is_group_searchable = !one;
    }
  }
  // No test for 0 is needed here, as all three tables give a custom field.
  ReadCustom(group, layout.custom, &info->custom_info);
}

// The login user's own record in the group; |layout_full| picks the fields
// of the full-information answer, else those of the joined-group list.
void ReadSelf(PbFieldReader* self, bool layout_full, const std::string& group_id, im::GroupMemberInfo* info) {
  info->group_id = group_id;
  // The identity comes from the logged-in session and not from the message, so this must run for
  // the same user who sent the request.
  info->user_id = GetSelfUserID();
  info->tiny_id = GetSelfTinyID();
  info->name_card = self->GetString(layout_full ? 8 : 7);
  info->join_time = self->GetUint32(2);
  info->message_read_sequence = self->GetUint32(4);
  if (layout_full) info->shutup_time = self->GetUint32(6);
  info->role = self->GetUint32(5);
  // Guarded for the same reason as the approval options: server value 0 becomes 1, so an absent
  // field must not be converted.
  if (self->HasField(3)) info->message_receive_option = GroupInfoCodec::ReceiveOptionFromServer(self->GetUint32(3));
  if (layout_full) ReadCustom(self, 40, &info->custom_info);
  const uint32_t field = layout_full ? 11 : 8;
  const uint32_t count = self->GetRepeatedUint32Size(field);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t sequence = self->GetRepeatedUint32(field, i);
    // The read sequence has to be set before this loop. Sequences at or below it are already read
    // and are left out: with a read sequence of 100, the list 98, 100, 103 keeps only 103.
    if (sequence > info->message_read_sequence) info->ignored_unread_sequence.insert(sequence);
  }
}

}  // namespace

// Shifting by one frees 0 to mean "unknown": server 0 gives 1, 2 gives 3, and 7 gives 0.
int32_t GroupInfoCodec::ApproveOptionFromServer(uint32_t value) {
  return value <= 2 ? static_cast<int32_t>(value + 1) : 0;
}

int32_t GroupInfoCodec::ReceiveOptionFromServer(uint32_t value) {
  return value <= 2 ? static_cast<int32_t>(value + 1) : 0;
}

// Inverse of ApproveOptionFromServer for 1 to 3. The record's 0 has no server value and would come
// out as 0xffffffff, which is why the encoder below skips it.
uint32_t GroupInfoCodec::ApproveOptionToServer(int32_t value) {
  return value >= 1 && value <= 3 ? static_cast<uint32_t>(value - 1) : 0xffffffffu;
}

// Writes only what the modify flags name, so record fields without a flag never reach the server,
// whatever they hold. The numbers in the change message are its own and do not follow any of the
// layout tables: the name is field 1 and the member limit field 9.
GroupInfoCodec::Body GroupInfoCodec::EncodeSetGroupInfoRequest(const im::GroupInfoModifyParam& param) const {
  using Flag = im::GroupInfoModifyParam::ModifyFlag;
  const im::GroupInfo& info = param.group_info;
  const uint32_t flags = param.modify_flag;
  PbFieldWriter writer;
  writer.AddString(1, info.group_id);
  std::shared_ptr<PbFieldWriter> change = writer.AddMessage(2);
  if (flags & Flag::kModifyGroupName) change->AddString(1, info.group_name);
  if (flags & Flag::kModifyNotification) change->AddString(2, info.notification);
  if (flags & Flag::kModifyIntroduction) change->AddString(3, info.introduction);
  if (flags & Flag::kModifyFaceUrl) change->AddString(4, info.face_url);
  // The flag alone is not enough: with the option still 0 nothing is written, as it would
  // otherwise go out as all ones.
  if ((flags & Flag::kModifyApplyApproveOption) && info.apply_approve_option != 0) {
    change->AddUint32(8, ApproveOptionToServer(info.apply_approve_option));
  }
  if ((flags & Flag::kModifyInviteApproveOption) && info.invite_approve_option != 0) {
    change->AddUint32(12, ApproveOptionToServer(info.invite_approve_option));
  }
  if (flags & Flag::kModifyMemberMaxCount) change->AddUint32(9, info.member_max_count);
  if (flags & Flag::kModifyMemberVisible) {
    AddKeyValue(change.get(), 50, "Visibility", info.is_group_member_visible ? "1" : "0");
  }
  if (flags & Flag::kModifySearchable) {
    // Inverted against the record: a searchable group sends "0".
    AddKeyValue(change.get(), 50, "UnSearchability", info.is_group_searchable ? "0" : "1");
  }
  if (flags & Flag::kModifyAllShutup) change->AddUint32(11, info.is_all_shutup ? 1 : 0);
  if (flags & Flag::kModifyCustomInfo) {
    // One entry per pair; keys not in the map are not mentioned in the request.
    for (const auto& [key, value] : info.custom_info) AddKeyValue(change.get(), 40, key, value);
  }
  return IPbCodec::Encode(&writer);
}

GroupInfoCodec::Body GroupInfoCodec::EncodeSetGroupOwnerRequest(const std::string& group_id,
                                                                uint64_t owner_tiny_id) const {
  PbFieldWriter writer;
  writer.AddString(1, group_id);
  writer.AddUint64(2, owner_tiny_id);
  return IPbCodec::Encode(&writer);
}

base::Value GroupInfoCodec::DecodeSetGroupInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                       std::string* answer) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeSetGroupInfoResponse", &reader);
  // The reader is touched only after the code is known to be 0; on failure the caller's string
  // keeps its old content.
  if (GroupResultCode(result) == 0) *answer = reader->GetString(2);
  return result;
}

base::Value GroupInfoCodec::DecodeSetGroupOwnerResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                        std::string* answer) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeSetGroupOwnerResponse", &reader);
  if (GroupResultCode(result) == 0) *answer = reader->GetString(2);
  return result;
}

// Puts all group IDs into one request with two filters: field 2 for the group's data and field 3
// for the login user's own record. The answer comes back in field 11 and is read with kFullInfo.
GroupInfoCodec::Body GroupInfoCodec::EncodeGetGroupInfoRequest(const std::vector<std::string>& group_ids,
                                                               const std::vector<std::string>& custom_keys) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 48);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(10);
  for (const std::string& group_id : group_ids) request->AddString(1, group_id);
  std::shared_ptr<PbFieldWriter> filter = request->AddMessage(2);
  filter->AddString(3, "");
  filter->AddUint32(4, 1);
  filter->AddUint64(5, 1);
  AddUint32s(filter.get(), {6, 7, 8, 9, 10, 11, 12});
  AddEmpty(filter.get(), {13, 14, 15});
  AddUint32s(filter.get(), {16, 25});
  filter->AddString(17, "");
  AddUint32s(filter.get(), {20, 21});
  filter->AddBool(22, true);
  AddAtFilter(filter.get(), 24);
  AddOptionFilters(filter.get());
  // Custom data is asked for key by key, so an empty key list names none.
  for (const std::string& key : custom_keys) AddKeyValue(filter.get(), 40, key, "");
  std::shared_ptr<PbFieldWriter> self = request->AddMessage(3);
  // These numbers, with 8 and 11 below, cover what ReadSelf takes in its full layout, such as the
  // mute time in 6 and the ignored sequences in 11.
  AddUint32s(self.get(), {2, 3, 4, 5, 6, 7});
  self->AddString(8, "");
  AddUint32s(self.get(), {9, 11});
  return IPbCodec::Encode(&writer);
}

// The filter mirrors kPublicInfo, and there is no filter for the user's own record, so the decoder
// leaves self_member_info untouched.
GroupInfoCodec::Body GroupInfoCodec::EncodeGetGroupPublicInfoRequest(
    const std::vector<std::string>& group_ids, const std::vector<std::string>& custom_keys) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  for (const std::string& group_id : group_ids) request->AddString(1, group_id);
  std::shared_ptr<PbFieldWriter> filter = request->AddMessage(2);
  AddEmpty(filter.get(), {2, 3});
  filter->AddUint32(4, 1);
  filter->AddUint64(5, 1);
  AddUint32s(filter.get(), {6, 7});
  AddEmpty(filter.get(), {11, 10});
  AddUint32s(filter.get(), {12, 16, 14});
  filter->AddBool(15, true);
  // Field 99 must stay equal to the custom entry of kPublicInfo.
  for (const std::string& key : custom_keys) AddKeyValue(filter.get(), 99, key, "");
  return IPbCodec::Encode(&writer);
}

GroupInfoCodec::Body GroupInfoCodec::EncodeGetJoinedGroupListRequest(bool community_list, uint64_t offset,
                                                                     uint32_t count) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  // The offset goes out twice, here cut to 32 bits and in field 10 at full width. For offset
  // 4294967301 this field holds 5, while field 10 holds the whole number.
  request->AddUint32(3, static_cast<uint32_t>(offset));
  request->AddUint32(2, count);
  request->AddUint32(9, 1);
  request->AddInt64(10, static_cast<int64_t>(offset));
  request->AddUint32(11, 1);
  request->AddBool(12, community_list);
  std::shared_ptr<PbFieldWriter> filter = request->AddMessage(1);
  AddEmpty(filter.get(), {1, 2});
  filter->AddUint32(3, 1);
  filter->AddUint64(4, 1);
  AddUint32s(filter.get(), {5, 6, 7, 8, 10, 11});
  AddEmpty(filter.get(), {14, 15, 16});
  AddUint32s(filter.get(), {17, 26});
  filter->AddString(13, "");
  filter->AddUint32(18, 1);
  filter->AddUint64(21, 1);
  filter->AddUint32(22, 1);
  filter->AddBool(23, true);
  AddAtFilter(filter.get(), 25);
  AddOptionFilters(filter.get());
  // The own-record filter is nested in the group filter under 20, matching where the decoder finds
  // that record inside each group. The mute time, field 6, is not asked for, and ReadSelf does not
  // read it for this layout.
  std::shared_ptr<PbFieldWriter> self = filter->AddMessage(20);
  self->AddString(7, "");
  for (uint32_t field : {2u, 3u, 4u, 5u, 8u}) self->AddUint32(field, 0);
  return IPbCodec::Encode(&writer);
}

base::Value GroupInfoCodec::DecodeGetGroupInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                       ResultMap* results, std::vector<std::string>* again) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeGetGroupInfoResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  std::shared_ptr<PbFieldReader> answer = reader->GetMessage(11);
  // A successful head without an answer message still counts as success; both outputs then stay as
  // the caller passed them.
  if (answer == nullptr) return result;
  const int count = answer->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = answer->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    std::shared_ptr<PbFieldReader> group = entry->GetMessage(1);
    if (group == nullptr) continue;
    im::GroupInfoGetResult item;
    ReadGroup(group.get(), kFullInfo, &item.group_info);
    item.group_id = item.group_info.group_id;
    // Each group has its own result besides the one in the head, so the call can succeed while
    // single groups failed. Callers have to check result_code per item.
    item.result_code = static_cast<int32_t>(group->GetUint32(2));
    item.result_message = group->GetString(18);
    // The own record is a repeated field, of which only the first is used; if there is none,
    // self_member_info keeps its initial values.
    if (std::shared_ptr<PbFieldReader> self = entry->GetRepeatedMessageSize(2) > 0 ? entry->GetRepeatedMessage(2, 0)
                                                                                   : nullptr) {
      ReadSelf(self.get(), true, item.group_id, &item.group_info.self_member_info);
    }
    // The key is copied before the item is moved from, because the pair's first member is built
    // before its second.
    results->emplace(item.group_id, std::move(item));
  }
  const uint32_t ids = answer->GetRepeatedStringSize(2);
  for (uint32_t i = 0; i < ids; ++i) again->push_back(answer->GetRepeatedString(2, i));
  return result;
}

base::Value GroupInfoCodec::DecodeGetGroupPublicInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                             ResultMap* results) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeGetGroupPublicInfoResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  std::shared_ptr<PbFieldReader> answer = reader->GetMessage(3);
  if (answer == nullptr) return result;
  const int count = answer->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> group = answer->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (group == nullptr) continue;
    im::GroupInfoGetResult item;
    ReadGroup(group.get(), kPublicInfo, &item.group_info);
    item.group_id = item.group_info.group_id;
    // Here the group's own result sits in a nested message; when that is missing, the item keeps
    // its initial result code and message.
    if (std::shared_ptr<PbFieldReader> status = group->GetMessage(127)) {
      item.result_code = static_cast<int32_t>(status->GetUint32(1));
      item.result_message = status->GetString(2);
    }
    results->emplace(item.group_id, std::move(item));
  }
  return result;
}

base::Value GroupInfoCodec::DecodeGetJoinedGroupListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                             bool* finished, uint64_t* next_offset,
                                                             std::map<std::string, im::GroupInfo>* groups) const {
  // Checks the head itself instead of calling ReadGroupResponseHead: an empty or undecodable body
  // is a decode failure, but an answer without a head is accepted and read on.
  std::unique_ptr<PbFieldReader> reader = body.size() == 0 ? nullptr : IPbCodec::Decode(body);
  if (reader == nullptr) return GroupResult(kGroupDecodeFailedCode, kGroupDecodeFailedMessage);
  if (std::shared_ptr<PbFieldReader> head = reader->GetMessage(1)) {
    if (head->GetUint32(1) != 0) return GroupResult(head->GetUint32(1), head->GetString(2));
  }
  std::shared_ptr<PbFieldReader> answer = reader->GetMessage(3);
  if (answer == nullptr) {
    // No page at all: nothing further can be asked for, so the list ends
    // here rather than asking for the same page again and again.
    *finished = true;
    return GroupResult(0, "OK");
  }
  // Groups are added to the caller's map, so one map can collect several pages; the end flag and
  // next offset are written after the loop.
  const int count = answer->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> group = answer->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (group == nullptr) continue;
    im::GroupInfo info;
    ReadGroup(group.get(), kJoinedList, &info);
    if (std::shared_ptr<PbFieldReader> self = group->GetMessage(20)) {
      ReadSelf(self.get(), false, info.group_id, &info.self_member_info);
    }
    groups->emplace(info.group_id, std::move(info));
  }
  *finished = answer->GetUint32(3) != 0;
  *next_offset = answer->GetUint64(4);
  return GroupResult(0, "OK");
}
