/*
 * Builds the request for one page of the friend list and turns the answer into a Page. To walk the
 * list, the markers and the next start index of one Page go into the following request until
 * |complete| is set. Decoding checks the answer's status before it reads list fields, so an error
 * leaves |page| as the caller passed it. Nothing is remembered between calls; the position in the
 * list lives with the caller.
 */
#include "core/relationship/wire/friend_list_codec.h"

#include "core/foundation/log/logger.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> FriendListCodec::EncodeGetFriendListRequest(uint64_t self_tiny_id,
                                                                                           uint64_t start_index,
                                                                                           uint64_t first_marker,
                                                                                           uint64_t second_marker) {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(2, start_index);
  writer.AddUint64(3, first_marker);
  writer.AddUint64(4, second_marker);
  return relationship_wire::Serialize(writer);
}

relationship_wire::Status FriendListCodec::DecodeGetFriendListResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                       Page* page) {
  // An empty body is a message without fields: an empty, last page.
  if (body.size() == 0) return {0, "OK"};
  std::unique_ptr<PbFieldReader> reader = relationship_wire::ParseBody(body);
  if (reader == nullptr) {
    NEROVA_LOG(kLogError, "decode response failed");
    return {relationship_wire::kDecodeFailedCode, "decode response failed"};
  }
  const int32_t code = static_cast<int32_t>(reader->GetUint32(relationship_wire::kStatusCodeField));
  if (code != 0) {
    const std::string& message = reader->GetString(relationship_wire::kStatusMessageField);
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return {code, message};
  }
  // These four fields overwrite what |page| held, but the friends below are appended. A Page
  // reused for a second answer therefore keeps the first answer's friends in front of the new
  // ones.
  page->first_marker = reader->GetUint64(2);
  page->second_marker = reader->GetUint64(3);
  // Any non-zero value ends the list, so 2 counts as complete just as 1 does.
  page->complete = reader->GetUint64(5) != 0;
  page->next_start_index = reader->GetUint64(6);
  const int count = reader->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    // An unreadable entry is dropped alone and the rest of the page is kept, so |friends| can end
    // up shorter than |count|.
    if (entry == nullptr) continue;
    im::FriendInfo info;
    info.tiny_id = entry->GetUint64(1);
    info.relation_type = 3;
    const int items = entry->GetRepeatedMessageSize(2);
    for (int j = 0; j < items; ++j) {
      std::shared_ptr<PbFieldReader> item = entry->GetRepeatedMessage(2, static_cast<uint32_t>(j));
      if (item != nullptr) info.SetUserInfoItem(relationship_wire::ReadItem(item.get()));
    }
    page->friends.push_back(std::move(info));
  }
  return {0, "OK"};
}
