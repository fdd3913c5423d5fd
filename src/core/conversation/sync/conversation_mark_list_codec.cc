#include "core/conversation/sync/conversation_mark_list_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> ConversationMarkListCodec::Encode(uint64_t self_tiny_id,
                                                                                  uint64_t last_timestamp,
                                                                                  uint64_t cursor) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(2, last_timestamp);
  writer.AddUint64(3, cursor);
  return IPbCodec::Encode(&writer);
}

ConversationMarkListPage ConversationMarkListCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body) {
  ConversationMarkListPage page;
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) {
    page.code = kDecodeFailedCode;
    page.error_message = "decode pb failed";
    return page;
  }
  page.code = reader->GetUint32(1001);
  page.error_message = reader->GetString(1002);
  page.is_last_page = reader->GetUint64(2) == 1;
  page.timestamp = reader->GetUint64(3);
  page.next_cursor = reader->GetUint64(4);
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    im::ConversationItem item;
    item.conversation_type = static_cast<int32_t>(entry->GetUint64(1));
    if (item.conversation_type == 1) {
      item.tiny_id = entry->GetUint64(2);
    } else {
      item.group_id = entry->GetString(3);
    }
    item.mark = entry->GetUint64(4);
    item.custom_data = entry->GetString(5);
    const uint32_t groups = entry->GetRepeatedUint64Size(6);
    for (uint32_t g = 0; g < groups; ++g) item.conversation_group_ids.insert(entry->GetRepeatedUint64(6, g));
    page.items.push_back(std::move(item));
  }
  return page;
}
