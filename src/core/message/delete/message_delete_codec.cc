/*
 * Turns message keys and conversation identifiers into protobuf request bodies for server
 * deletion, and turns the answers into a code and text. The two key-list deletes share one answer
 * decoder, while the history clear has its own, because its code and text sit at top level and an
 * empty body fails there. Nothing is kept between calls, so requests and answers can be handled in
 * any order.
 */
#include "core/message/delete/message_delete_codec.h"

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

constexpr uint32_t kDeleteCodecC2C = 1;
constexpr uint32_t kGroupDeleteKind = 2;

// Both delete answers read alike: an optional head {1 code, 2 text}.
MessageDeleteResult DecodeDeleteResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  MessageDeleteResult result;
  // Has to come before the decode: an empty body means success here, whereas the null reader check
  // below would turn it into 6001.
  if (body.size() == 0) return result;
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "decode response failed");
    return {MessageDeleteCodec::kDecodeFailedCode, "decode response failed"};
  }
  std::shared_ptr<PbFieldReader> head = reader->GetMessage(1);
  if (head == nullptr || head->GetUint32(1) == 0) return result;
  // The unsigned wire value is reinterpreted as signed, so 4294967295 is reported as -1.
  result.code = static_cast<int32_t>(head->GetUint32(1));
  result.message = head->GetString(2);
  NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", result.code, result.message.c_str());
  return result;
}

}  // namespace

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageDeleteCodec::EncodeDeleteC2CCloudMessageRequest(
    const std::vector<im::MessageKey>& keys) {
  PbFieldWriter writer;
  for (const im::MessageKey& key : keys) {
    std::shared_ptr<PbFieldWriter> entry = writer.AddMessage(1);
    entry->AddUint64(1, key.sender_tiny_id);
    entry->AddUint64(2, key.receiver_tiny_id);
    // Only the low 32 bits go out: a sequence of 4294967301 is sent as 5. The random value below
    // keeps all 64 bits.
    entry->AddUint32(3, static_cast<uint32_t>(key.sequence));
    entry->AddUint64(4, key.random);
    entry->AddUint32(5, static_cast<uint32_t>(key.server_time));
  }
  return IPbCodec::Encode(&writer);
}

MessageDeleteResult MessageDeleteCodec::DecodeDeleteC2CCloudMessageResponse(
    const im::basic::NQCopyOnWriteBuffer& body) {
  return DecodeDeleteResponse(body);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageDeleteCodec::EncodeDeleteGroupCloudMessageRequest(
    const std::string& group_id, uint64_t self_tiny_id, const std::vector<im::MessageKey>& keys) {
  PbFieldWriter writer;
  writer.AddUint32(1, kGroupDeleteKind);
  std::shared_ptr<PbFieldWriter> group = writer.AddMessage(3);
  const bool topic = IsTopicID(group_id);
  group->AddString(1, topic ? GetCommunityIDFromTopicID(group_id) : group_id);
  // Only the sequences are taken from the keys; their own group IDs are not compared with
  // |group_id|, so the caller must pass keys of that one group.
  for (const im::MessageKey& key : keys) group->AddUint32(2, static_cast<uint32_t>(key.sequence));
  group->AddUint64(3, self_tiny_id);
  if (topic) group->AddString(4, group_id);
  return IPbCodec::Encode(&writer);
}

MessageDeleteResult MessageDeleteCodec::DecodeDeleteGroupCloudMessageResponse(
    const im::basic::NQCopyOnWriteBuffer& body) {
  return DecodeDeleteResponse(body);
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageDeleteCodec::EncodeClearCloudMessageRequest(
    uint32_t conversation_type, uint64_t self_tiny_id, uint64_t peer_tiny_id, const std::string& group_id) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(2, conversation_type);
  // The type is written as given, but any value other than 1 takes the group form and leaves
  // |peer_tiny_id| out.
  if (conversation_type == kDeleteCodecC2C) {
    writer.AddUint64(3, peer_tiny_id);
  } else {
    const bool topic = IsTopicID(group_id);
    writer.AddString(4, topic ? GetCommunityIDFromTopicID(group_id) : group_id);
    if (topic) writer.AddString(5, group_id);
  }
  return IPbCodec::Encode(&writer);
}

MessageDeleteResult MessageDeleteCodec::DecodeClearCloudMessageResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) return {kDecodeFailedCode, "decode pb failed"};
  // Both fields replace the defaults, so on code 0 the text is whatever field 1002 holds, not a
  // filled-in "OK".
  return {static_cast<int32_t>(reader->GetUint64(1001)), reader->GetString(1002)};
}
