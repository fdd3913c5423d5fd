/*
 * Turns one message into the protocol-buffer blob kept in its table row, and fills a message back
 * from such a blob. Encode adds the fields to a single writer, leaves the elements to
 * MessageContentCodec, checks the size and only then replaces the caller's buffer. Decode parses
 * the whole blob before it touches the message, then copies field by field. The two share nothing
 * but the field numbers and types, so a change on one side needs the same change on the other, and
 * it must still read rows stored earlier.
 */
#include "core/message/store/message_storage_codec.h"

#include <algorithm>

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/message/store/message_content_codec.h"

namespace {

constexpr uint32_t kElementsField = 1;
// Limits reading only. Encode writes the whole list, so of 10001 stored mentions Decode returns
// the first 10000.
constexpr uint32_t kMaxMentions = 10000;

}  // namespace

MessageStorageCodec::MessageStorageCodec() = default;
MessageStorageCodec::~MessageStorageCodec() = default;

bool MessageStorageCodec::Encode(im::Message* message, std::vector<uint8_t>* out) const {
  if (message == nullptr || out == nullptr) return false;
  // Fields are added in ascending number, so the writer emits them as
  // added instead of sorting them first (the bytes are the same either way).
  PbFieldWriter writer;
  MessageContentCodec::EncodeMessageContent(&writer, kElementsField, message);
  writer.AddInt32(2, message->local_custom_number);
  writer.AddString(3, message->local_custom_string);

  const im::FriendInfo& profile = message->sender_user_info;
  auto sender = writer.AddMessage(4);
  sender->AddString(1, profile.user_id);
  sender->AddString(2, profile.nick_name);
  sender->AddString(3, profile.face_url);
  sender->AddUint32(5, profile.level);
  sender->AddUint32(6, profile.role);

  const im::GroupMemberInfo& member = message->sender_group_member_info;
  auto membership = writer.AddMessage(5);
  membership->AddString(1, member.user_id);
  // The option is sign-extended before it becomes unsigned, the way protocol buffers store a
  // negative int32: -1 is written as 0xFFFFFFFFFFFFFFFF, not as 0xFFFFFFFF. Decode reads the field
  // with GetInt32.
  membership->AddUint64(2, static_cast<uint64_t>(static_cast<int64_t>(member.message_receive_option)));
  membership->AddString(3, member.name_card);
  membership->AddUint64(4, member.role);

  // The flag has no field of its own: the presence of record 6 stands for it, and Decode sets
  // has_offline_push_info when it finds the record.
  if (message->has_offline_push_info) {
    auto push = writer.AddMessage(6);
    push->AddString(1, message->offline_push_info.description);
    push->AddString(2, message->offline_push_info.extension);
  }
  for (const im::MessageGroupAtInfo& at : message->group_at_info_list) {
    auto entry = writer.AddMessage(7);
    entry->AddString(1, at.user_id);
    entry->AddUint64(2, at.tiny_id);
    entry->AddUint32(3, at.is_at_all ? 1 : 0);
  }
  writer.AddString(8, message->cloud_custom_data);
  writer.AddString(10, message->group_type);
  writer.AddUint32(11, message->is_sequence_continuous ? 1 : 0);
  writer.AddUint32(12, message->is_xchatroom ? 1 : 0);
  writer.AddUint32(13, message->is_forward ? 1 : 0);
  writer.AddUint64(14, message->message_version);
  // The reason sits inside the revoker record, so without a valid revoker tiny ID neither the
  // reason nor the revoker's user ID is stored.
  if (IsValidTinyID(message->revoker_info.tiny_id)) {
    auto revoker = writer.AddMessage(15);
    revoker->AddUint64(1, message->revoker_info.tiny_id);
    revoker->AddString(2, message->revoker_info.user_id);
    revoker->AddString(3, message->revoke_reason);
  }
  writer.AddUint32(16, message->risk_type_identified);

  const uint32_t size = writer.ByteSize();
  if (size == 0 || size > kMaxBlobSize) {
    NEROVA_LOG(kLogError, "invalid byte_size:%u", size);
    return false;
  }
  // Serialized into a local buffer and moved to |out| at the end, so a failed write leaves the
  // caller's old content in place.
  std::vector<uint8_t> blob(size);
  if (!writer.SerializeToArray(blob.data())) {
    NEROVA_LOG(kLogError, "encode buffer failed");
    return false;
  }
  *out = std::move(blob);
  return true;
}

bool MessageStorageCodec::Decode(const std::vector<uint8_t>& buffer, im::Message* message) const {
  return Decode(buffer.data(), buffer.size(), message);
}

bool MessageStorageCodec::Decode(const uint8_t* data, size_t size, im::Message* message) const {
  if (message == nullptr) return false;
  PbFieldReader reader;
  // Nothing is assigned before the parse has succeeded; that keeps the message unchanged on
  // failure. A failure on zero bytes returns false without a log line.
  if (!reader.ParseFromArray(data, size)) {
    if (size != 0) NEROVA_LOG(kLogError, "decode buffer failed");
    return false;
  }
  // A stored message is never online-only.
  message->storable = 1;
  message->local_custom_number = reader.GetInt32(2);
  message->local_custom_string = reader.GetString(3);
  message->cloud_custom_data = reader.GetString(8);
  message->group_type = reader.GetString(10);
  message->is_sequence_continuous = reader.GetUint32(11) != 0;
  message->is_xchatroom = reader.GetUint32(12) != 0;
  message->is_forward = reader.GetUint32(13) != 0;
  message->message_version = reader.GetUint64(14);
  message->risk_type_identified = reader.GetUint32(16);
  // A record missing from the blob leaves the message's present values alone, while the plain
  // fields above are assigned in any case. Pass a fresh message if old values must not survive.
  if (auto sender = reader.GetMessage(4)) {
    message->sender_user_info.user_id = sender->GetString(1);
    message->sender_user_info.nick_name = sender->GetString(2);
    message->sender_user_info.face_url = sender->GetString(3);
    message->sender_user_info.level = sender->GetUint32(5);
    message->sender_user_info.role = sender->GetUint32(6);
  }
  if (auto membership = reader.GetMessage(5)) {
    message->sender_group_member_info.user_id = membership->GetString(1);
    message->sender_group_member_info.message_receive_option = membership->GetInt32(2);
    message->sender_group_member_info.name_card = membership->GetString(3);
    message->sender_group_member_info.role = membership->GetUint32(4);
  }
  if (auto push = reader.GetMessage(6)) {
    message->has_offline_push_info = true;
    message->offline_push_info.description = push->GetString(1);
    message->offline_push_info.extension = push->GetString(2);
  }
  // Mentions are appended to what the list already holds, so decoding twice into the same message
  // doubles them.
  const int mentions = std::min<int>(reader.GetRepeatedMessageSize(7), kMaxMentions);
  for (int i = 0; i < mentions; ++i) {
    auto entry = reader.GetRepeatedMessage(7, static_cast<uint32_t>(i));
    im::MessageGroupAtInfo at;
    at.user_id = entry->GetString(1);
    at.tiny_id = entry->GetUint64(2);
    at.is_at_all = entry->GetUint32(3) != 0;
    message->group_at_info_list.push_back(std::move(at));
  }
  if (auto revoker = reader.GetMessage(15)) {
    message->revoker_info.tiny_id = revoker->GetUint64(1);
    message->revoker_info.user_id = revoker->GetString(2);
    message->revoke_reason = revoker->GetString(3);
  }
  MessageContentCodec::DecodeMessageContent(&reader, kElementsField, message);
  return true;
}
