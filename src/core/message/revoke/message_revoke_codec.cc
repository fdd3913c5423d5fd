/*
 * Turns message keys into the request bodies that revoke messages or list revoked ones, and turns
 * the answers and the notify back into a RevokeResult, a map or a list of keys. Encoders fill a
 * PbFieldWriter, including nested writers obtained from AddMessage, and call IPbCodec::Encode
 * last, once the whole tree is filled. Decoders first report a body that does not parse, then a
 * code in the answer, and go on to the repeated entries after that. No state is kept between
 * calls, so the caller must hand the group answer's decoder the sequence it asked about.
 */
#include "core/message/revoke/message_revoke_codec.h"

#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

namespace {

// These two values go into message_type of the decoded keys, which tells C2C keys from group keys.
constexpr int32_t kRevokeCodecC2C = 1;
constexpr int32_t kRevokeCodecGroup = 2;
constexpr uint32_t kRevokeFetchLimit = 1000;

RevokeResult DecodeFailed() { return {MessageRevokeCodec::kDecodeFailedCode, "decode pb failed"}; }

}  // namespace

// The tiny IDs travel as 64 bits, while sequence, random and server time are cut to their low 32
// bits: a sequence of 4294967301 (2^32 + 5) is sent as 5.
std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageRevokeCodec::EncodeC2CRevokeRequest(
    uint32_t sdk_app_id, uint32_t qul_app_id, const im::MessageKey& key, const std::string& reason) {
  PbFieldWriter writer;
  writer.AddUint32(1, sdk_app_id);
  writer.AddUint32(2, qul_app_id);
  std::shared_ptr<PbFieldWriter> message = writer.AddMessage(3);
  message->AddUint64(1, key.sender_tiny_id);
  message->AddUint64(2, key.receiver_tiny_id);
  message->AddUint32(3, static_cast<uint32_t>(key.sequence));
  message->AddUint32(4, static_cast<uint32_t>(key.random));
  message->AddUint32(5, static_cast<uint32_t>(key.server_time));
  writer.AddString(6, reason);
  return IPbCodec::Encode(&writer);
}

// An empty body and an answer without field 3 both give the default result, code 0. A code above
// 2147483647 turns negative in the cast: 4294967295 becomes -1.
RevokeResult MessageRevokeCodec::DecodeC2CRevokeResponse(const im::basic::NQCopyOnWriteBuffer& body) {
  if (body.size() == 0) return {};
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) return DecodeFailed();
  std::shared_ptr<PbFieldReader> result = reader->GetMessage(3);
  if (result == nullptr) return {};
  return {static_cast<int32_t>(result->GetUint32(1)), result->GetString(2)};
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageRevokeCodec::EncodeGroupRevokeRequest(
    const im::MessageKey& key, const std::string& reason) {
  PbFieldWriter writer;
  // A topic is addressed by two IDs: its community ID takes field 1 and the topic ID itself
  // follows in field 3. For a plain group field 3 is left out and field 1 is the group ID.
  const bool topic = IsTopicID(key.group_id);
  writer.AddString(1, topic ? GetCommunityIDFromTopicID(key.group_id) : key.group_id);
  writer.AddUint32(2, static_cast<uint32_t>(key.sequence));
  if (topic) writer.AddString(3, key.group_id);
  writer.AddString(4, reason);
  return IPbCodec::Encode(&writer);
}

// Body not parsable: 6001; head absent: success (an empty head counts as
// present); head code non-zero: that
// code and text; otherwise the first entry of the key's sequence gives its
// code (10031 with its text), and each entry of another sequence met
// before sets 8002 "not this message"; no entries: success.
RevokeResult MessageRevokeCodec::DecodeGroupRevokeResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                           uint64_t sequence) {
  if (body.size() == 0) return {};
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) return DecodeFailed();
  // A head with code 0 and no text is an empty message on the wire: it is
  // present all the same, and the per-message results decide.
  if (!reader->HasField(1)) return {};
  if (std::shared_ptr<PbFieldReader> head = reader->GetMessage(1)) {
    // A failure in the head ends the decoding here, so the per-message entries are not looked at.
    if (head->GetUint32(1) != 0) return {static_cast<int32_t>(head->GetUint32(1)), head->GetString(2)};
  }
  RevokeResult result;
  const int count = reader->GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    // Compared in 32 bits because the request sent the sequence cut the same way; comparing the
    // full 64-bit value would miss the entry of a sequence above 4294967295.
    if (entry->GetUint32(1) == static_cast<uint32_t>(sequence)) {
      const uint32_t code = entry->GetUint32(2);
      result.code = static_cast<int32_t>(code);
      result.message = code == kTimeLimitCode ? "Time limit exceed, 2 minutes as default" : "";
      // Stopping here keeps a later entry from overwriting the match. With sequence 7, the entries
      // 5, 7, 9 set 8002 at 5, replace it with the code of 7 and never reach 9; the entries 5, 9
      // end with 8002.
      break;
    }
    result = {kNotThisMessageCode, "not this message"};
  }
  return result;
}

// Builds one item per range, in the order of the vector, all inside the single field 9 message. An
// empty vector still writes that message, with no items in it.
std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageRevokeCodec::EncodeGetRevokeMessageListRequest(
    const std::vector<GroupRevokeRecord>& ranges) {
  PbFieldWriter writer;
  writer.AddInt32(8, 1);
  std::shared_ptr<PbFieldWriter> holder = writer.AddMessage(9);
  for (const GroupRevokeRecord& range : ranges) {
    std::shared_ptr<PbFieldWriter> item = holder->AddMessage(1);
    const bool topic = IsTopicID(range.group_id);
    item->AddInt32(1, 1);
    item->AddString(2, topic ? GetCommunityIDFromTopicID(range.group_id) : range.group_id);
    item->AddUint64(3, range.conversation_revoke_timestamp);
    item->AddUint64(4, range.group_revoke_timestamp);
    // The limit is written into each item, so it applies per range and is not shared: three ranges
    // carry 1000 three times.
    item->AddUint32(5, kRevokeFetchLimit);
    if (topic) item->AddString(6, range.group_id);
  }
  return IPbCodec::Encode(&writer);
}

// Adds to the map without clearing it, so entries already there stay unless an equal key is
// decoded, whose info is then replaced. Unlike in the group revoke answer, a missing head does not
// end the decoding: field 4 is still read.
RevokeResult MessageRevokeCodec::DecodeGetRevokeMessageList(const im::basic::NQCopyOnWriteBuffer& body,
                                                            RevokedMessageMap* revoked) {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) return DecodeFailed();
  if (std::shared_ptr<PbFieldReader> head = reader->GetMessage(1)) {
    if (head->GetUint32(1) != 0) return {static_cast<int32_t>(head->GetUint32(1)), head->GetString(2)};
  }
  std::shared_ptr<PbFieldReader> result = reader->GetMessage(4);
  if (result == nullptr) {
    NEROVA_LOG(kLogError, "invalid response");
    return {};
  }
  const int groups = result->GetRepeatedMessageSize(1);
  for (int g = 0; g < groups; ++g) {
    std::shared_ptr<PbFieldReader> group = result->GetRepeatedMessage(1, static_cast<uint32_t>(g));
    if (group == nullptr) continue;
    // The topic ID wins when the field is present, so a topic's keys carry the topic ID and not
    // its community's.
    const std::string group_id = group->HasField(4) ? group->GetString(4) : group->GetString(3);
    // A group's own code is only logged: its notifies are still read, the other groups follow, and
    // the returned result stays 0.
    if (group->GetUint32(1) != 0) {
      NEROVA_LOG(kLogError, "get revoke message failed|group_id:%s|error_code:%u", group_id.c_str(),
                 group->GetUint32(1));
    }
    const int notifies = group->GetRepeatedMessageSize(5);
    for (int n = 0; n < notifies; ++n) {
      std::shared_ptr<PbFieldReader> notify = group->GetRepeatedMessage(5, static_cast<uint32_t>(n));
      std::shared_ptr<PbFieldReader> revoke = notify ? notify->GetMessage(2) : nullptr;
      if (revoke == nullptr) continue;
      // Built once per notify and copied to each of its messages, since one revoke can cover
      // several. Without a revoker message the info keeps its default values.
      MessageRevokerInfo info;
      if (std::shared_ptr<PbFieldReader> revoker = revoke->GetMessage(3)) {
        info.revoker.tiny_id = revoker->GetUint64(1);
        info.revoker.user_id = revoker->GetString(2);
        info.reason = revoker->GetString(3);
      }
      const int messages = revoke->GetRepeatedMessageSize(2);
      for (int m = 0; m < messages; ++m) {
        std::shared_ptr<PbFieldReader> entry = revoke->GetRepeatedMessage(2, static_cast<uint32_t>(m));
        if (entry == nullptr) continue;
        im::MessageKey key;
        key.message_type = kRevokeCodecGroup;
        key.group_id = group_id;
        key.sequence = entry->GetUint32(1);
        key.sender_tiny_id = entry->GetUint64(2);
        key.client_time = entry->GetUint32(3);
        key.random = entry->GetUint64(4);
        (*revoked)[key] = info;
      }
    }
  }
  return {};
}

// Keys are appended behind what the vector already holds; when the content does not parse, the
// vector is left untouched.
RevokeResult MessageRevokeCodec::DecodeRevokeNotify(const std::string& content, uint64_t self_tiny_id,
                                                    std::vector<im::MessageKey>* keys) {
  PbFieldReader reader;
  if (!reader.ParseFromArray(content.data(), content.size())) return DecodeFailed();
  const int c2c_count = reader.GetRepeatedMessageSize(3);
  for (int i = 0; i < c2c_count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader.GetRepeatedMessage(3, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    im::MessageKey key;
    key.message_type = kRevokeCodecC2C;
    key.sender_tiny_id = item->GetUint64(1);
    key.receiver_tiny_id = item->GetUint64(2);
    key.sequence = item->GetUint32(3);
    key.random = item->GetUint64(4);
    key.server_time = item->GetUint64(5);
    key.client_time = item->GetUint64(8);
    // Needs sender_tiny_id read first. The list decoder above has no own ID to compare with and
    // leaves this flag at its default.
    key.is_message_sender = key.sender_tiny_id == self_tiny_id;
    keys->push_back(std::move(key));
  }
  const int group_count = reader.GetRepeatedMessageSize(4);
  for (int i = 0; i < group_count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader.GetRepeatedMessage(4, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    im::MessageKey key;
    key.message_type = kRevokeCodecGroup;
    // Chosen by emptiness and not by presence: a topic ID that is sent but empty falls back to the
    // group ID in field 1.
    key.group_id = item->GetString(8).empty() ? item->GetString(1) : item->GetString(8);
    key.sequence = item->GetUint32(2);
    key.sender_tiny_id = item->GetUint64(5);
    key.client_time = item->GetUint64(6);
    key.random = item->GetUint64(7);
    key.is_message_sender = key.sender_tiny_id == self_tiny_id;
    keys->push_back(std::move(key));
  }
  return {};
}
