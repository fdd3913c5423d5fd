#include "core/conversation/unread/clear_unread_message_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ClearUnreadMessageCodec::Encode(
    bool clear_c2c, const std::map<std::string, uint64_t>& groups) {
  PbFieldWriter writer;
  writer.AddUint32(1, clear_c2c ? 1 : 0);
  for (const auto& [group_id, sequence] : groups) {
    std::shared_ptr<PbFieldWriter> group = writer.AddMessage(2);
    group->AddString(1, group_id);
    group->AddUint32(2, static_cast<uint32_t>(sequence));
  }
  return IPbCodec::Encode(&writer);
}

ClearUnreadAnswer ClearUnreadMessageCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body) {
  ClearUnreadAnswer answer;
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    answer.code = kDecodeFailedCode;
    answer.error_message = "decode pb failed";
    return answer;
  }
  answer.code = reader->GetUint32(1);
  answer.error_message = reader->GetString(2);
  const int items = reader->GetRepeatedMessageSize(3);
  for (int i = 0; i < items; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(3, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    const std::string& group_id = item->GetString(1);
    if (const uint32_t code = item->GetUint32(3); code != 0) {
      answer.failed_groups[group_id] = code;
    } else {
      answer.cleared_groups[group_id] = item->GetUint32(2);
    }
  }
  return answer;
}
