/*
 * Writes a community's topic requests field by field and reads the answers back into group
 * records. The encoders fill a local writer and hand it to IPbCodec::Encode. The decoders pass the
 * body to ReadGroupResponseHead first and go on only with code 0, so their outputs stay untouched
 * after a failure. Field numbers belong to one message each: the topic ID is field 2 of a change
 * request but field 4 of a topic in a read answer.
 */
#include "core/group/codec/topic_info_codec.h"

#include "core/engine/util/module_util.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/group/codec/group_info_codec.h"
#include "core/group/codec/group_response_head.h"

namespace {

using TopicInfoCodecFlag = im::GroupInfoModifyParam::ModifyFlag;

// Each pair becomes its own sub-message under the repeated |field|, key in 1 and value in 2, in
// the map's key order. An empty map adds nothing. The create request passes field 8 here, the
// change request field 10.
void AddCustom(PbFieldWriter* writer, uint32_t field, const std::map<std::string, std::string>& custom) {
  for (const auto& [key, value] : custom) {
    std::shared_ptr<PbFieldWriter> entry = writer->AddMessage(field);
    entry->AddString(1, key);
    entry->AddString(2, value);
  }
}

// Appends one record per readable entry of the repeated field 15. The records take the topic's ID
// from the caller, so the ID must be read from the topic message before this call.
void ReadAtInfos(PbFieldReader* topic, const std::string& topic_id, im::GroupInfo* info) {
  const int count = topic->GetRepeatedMessageSize(15);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> at = topic->GetRepeatedMessage(15, static_cast<uint32_t>(i));
    if (at == nullptr) continue;
    im::GroupAtInfo item;
    item.group_id = topic_id;
    const uint32_t types = at->GetRepeatedUint32Size(1);
    for (uint32_t t = 0; t < types; ++t) {
      const uint32_t type = at->GetRepeatedUint32(1, t);
      // Type 0 is left out: wire types 0 and 2 give just 2. An entry whose types are all 0 is
      // still recorded, with its sender and sequence.
      if (type != 0) item.at_types.insert(static_cast<int32_t>(type));
    }
    item.at_from_tiny_id = at->GetUint64(2);
    item.at_message_sequence = at->GetUint32(3);
    info->group_at_info_list.push_back(std::move(item));
  }
}

void ReadSelf(PbFieldReader* self, const std::string& topic_id, im::GroupMemberInfo* member) {
  // Identity is filled before the null check, so a topic without the user's own data still yields
  // a member record that names the topic and the login user; the other fields keep what they had.
  member->group_id = topic_id;
  member->user_id = GetSelfUserID();
  member->tiny_id = GetSelfTinyID();
  if (self == nullptr) return;
  member->message_read_sequence = self->GetUint32(1);
  member->shutup_time = self->GetUint32(2);
  member->message_receive_option = GroupInfoCodec::ReceiveOptionFromServer(self->GetUint32(3));
  const uint32_t count = self->GetRepeatedUint32Size(4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t sequence = self->GetRepeatedUint32(4, i);
    // Sequences up to the read position are dropped, so field 1 must be read before this loop.
    // With a read sequence of 10, the wire values 8, 10 and 12 leave only 12.
    if (sequence > member->message_read_sequence) member->ignored_unread_sequence.insert(sequence);
  }
}

}  // namespace

TopicInfoCodec::TopicInfoCodec() = default;
TopicInfoCodec::~TopicInfoCodec() = default;

TopicInfoCodec::Body TopicInfoCodec::EncodeCreateTopicRequest(const im::GroupInfo& topic) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  // Empty strings are skipped, so an ID the caller did not choose is simply absent. The
  // introduction and notification are not written at creation; the change request has fields for
  // them.
  if (!topic.group_name.empty()) request->AddString(1, topic.group_name);
  if (!topic.group_id.empty()) request->AddString(2, topic.group_id);
  if (!topic.community_id.empty()) request->AddString(3, topic.community_id);
  if (!topic.face_url.empty()) request->AddString(4, topic.face_url);
  if (!topic.topic_custom_string.empty()) request->AddString(7, topic.topic_custom_string);
  AddCustom(request.get(), 8, topic.custom_info);
  return IPbCodec::Encode(&writer);
}

TopicInfoCodec::Body TopicInfoCodec::EncodeDeleteTopicRequest(const std::string& community_id,
                                                              const std::vector<std::string>& topic_ids) const {
  PbFieldWriter writer;
  writer.AddString(1, community_id);
  for (const std::string& topic_id : topic_ids) writer.AddString(2, topic_id);
  return IPbCodec::Encode(&writer);
}

TopicInfoCodec::Body TopicInfoCodec::EncodeSetTopicInfoRequest(const im::GroupInfoModifyParam& param) const {
  const im::GroupInfo& info = param.group_info;
  const uint32_t flags = param.modify_flag;
  PbFieldWriter writer;
  // Both IDs go out whatever the flags say. group_id must hold a topic ID here, because the
  // community's ID is derived from it.
  writer.AddString(1, GetCommunityIDFromTopicID(info.group_id));
  writer.AddString(2, info.group_id);
  // The flag decides whether a field is written, not the content, so an empty string with its flag
  // set still reaches AddString, unlike in the create request.
  if (flags & TopicInfoCodecFlag::kModifyGroupName) writer.AddString(3, info.group_name);
  if (flags & TopicInfoCodecFlag::kModifyFaceUrl) writer.AddString(4, info.face_url);
  if (flags & TopicInfoCodecFlag::kModifyIntroduction) writer.AddString(5, info.introduction);
  if (flags & TopicInfoCodecFlag::kModifyNotification) writer.AddString(6, info.notification);
  if (flags & TopicInfoCodecFlag::kModifyAllShutup) writer.AddUint32(7, info.is_all_shutup ? 1 : 0);
  if (flags & TopicInfoCodecFlag::kModifyTopicCustomString) writer.AddString(8, info.topic_custom_string);
  if (flags & TopicInfoCodecFlag::kModifyCustomInfo) AddCustom(&writer, 10, info.custom_info);
  return IPbCodec::Encode(&writer);
}

TopicInfoCodec::Body TopicInfoCodec::EncodeGetTopicInfoRequest(const std::string& community_id,
                                                               const std::vector<std::string>& topic_ids) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  writer.AddString(2, community_id);
  for (const std::string& topic_id : topic_ids) writer.AddString(3, topic_id);
  return IPbCodec::Encode(&writer);
}

base::Value TopicInfoCodec::DecodeCreateTopicResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                      std::string* topic_id) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeCreateTopicResponse", &reader);
  if (GroupResultCode(result) == 0) *topic_id = reader->GetString(3);
  return result;
}

base::Value TopicInfoCodec::DecodeDeleteTopicResponse(const std::string& community_id,
                                                      const im::basic::NQCopyOnWriteBuffer& body,
                                                      std::vector<im::GroupTopicOperationResult>* results) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeDeleteTopicResponse", &reader);
  // The head's code covers the whole request and an item's own code one topic, so this method can
  // return 0 while an entry carries a failure.
  if (GroupResultCode(result) != 0) return result;
  const int count = reader->GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    im::GroupTopicOperationResult entry;
    entry.group_id = community_id;
    entry.topic_id = item->GetString(2);
    if (std::shared_ptr<PbFieldReader> outcome = item->GetMessage(1)) {
      entry.error_code = static_cast<int32_t>(outcome->GetUint32(1));
      entry.error_message = outcome->GetString(2);
    }
    results->push_back(std::move(entry));
  }
  return result;
}

base::Value TopicInfoCodec::DecodeSetTopicInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                       std::string* first, std::string* second) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeSetTopicInfoResponse", &reader);
  if (GroupResultCode(result) == 0) {
    *first = reader->GetString(2);
    *second = reader->GetString(3);
  }
  return result;
}

base::Value TopicInfoCodec::DecodeGetTopicInfoResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                       ResultMap* results, Messages* messages,
                                                       std::vector<std::string>* more_ids) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeGetTopicInfoResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  std::shared_ptr<PbFieldReader> answer = reader->GetMessage(2);
  // An answer without field 2 is a success with nothing in it: code 0 and all three outputs
  // unchanged.
  if (answer == nullptr) return result;
  const int count = answer->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = answer->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    std::shared_ptr<PbFieldReader> outcome = item->GetMessage(1);
    if (outcome == nullptr) continue;
    im::GroupInfoGetResult entry;
    entry.result_code = static_cast<int32_t>(outcome->GetUint32(1));
    entry.result_message = outcome->GetString(2);
    im::GroupInfo& info = entry.group_info;
    info.group_type = "Community";
    if (std::shared_ptr<PbFieldReader> topic = item->GetMessage(2)) {
      info.group_id = topic->GetString(4);
      info.create_time = topic->GetUint32(5);
      info.next_message_sequence = topic->GetUint32(6);
      info.group_name = topic->GetString(7);
      info.face_url = topic->GetString(8);
      info.introduction = topic->GetString(9);
      info.notification = topic->GetString(10);
      info.is_all_shutup = topic->GetUint32(11) != 0;
      info.topic_custom_string = topic->GetString(13);
      ReadAtInfos(topic.get(), info.group_id, &info);
      if (std::shared_ptr<PbFieldReader> last = topic->GetMessage(16)) {
        // A last message that decodes to null is left out, so this method adds no null to
        // |messages|; the topic's record is kept.
        if (std::shared_ptr<im::Message> message = message_encoder_.DecodeWholeMessage(last.get())) {
          messages->push_back(std::move(message));
        }
      }
    }
    entry.group_id = info.group_id;
    std::shared_ptr<PbFieldReader> self = item->GetMessage(3);
    ReadSelf(self.get(), info.group_id, &info.self_member_info);
    // The key is copied before the record is moved, as a pair builds its first member first. The
    // last message of a repeated topic has been appended by now, even though its second record is
    // discarded.
    results->emplace(entry.group_id, std::move(entry));
  }
  const uint32_t more = answer->GetRepeatedStringSize(2);
  for (uint32_t i = 0; i < more; ++i) more_ids->push_back(answer->GetRepeatedString(2, i));
  return result;
}
