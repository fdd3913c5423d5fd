/*
 * Turns a message search into a protocol-buffer request body, and the server's answer body into a
 * CloudSearchAnswer. EncodeRequest fixes the time window first, taking its end from
 * RequestEndTime, which reads the page cursor through CursorTime, and then writes the fields in
 * ascending order. DecodeResponse reports a failure through the answer's code and otherwise
 * collects conversations and messages in two flat lists, so the caller has to match them up again
 * by conversation. No state is kept between calls; the encoder member serves to parse whole
 * messages.
 */
#include "core/message/search/message_search_codec.h"

#include <string_view>

#include "core/engine/util/module_util.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/util/common_util.h"

namespace {

constexpr int32_t kSearchCodecC2C = 1;
constexpr int32_t kSearchCodecGroup = 2;

CloudSearchAnswer SearchCodecDecodeFailed() {
  CloudSearchAnswer answer;
  answer.code = MessageSearchCodec::kDecodeFailedCode;
  answer.message = "decode response failed";
  return answer;
}

}  // namespace

MessageSearchCodec::MessageSearchCodec() = default;
MessageSearchCodec::MessageSearchCodec(MessageEncoder::SelfTinyIDSource self_tiny_id) : encoder_(self_tiny_id) {}
MessageSearchCodec::~MessageSearchCodec() = default;

uint64_t MessageSearchCodec::CursorTime(const std::string& cursor) {
  // Up to 19 digits always fit 64 bits.
  if (cursor.empty() || cursor.size() > 19 || !CommonUtil::IsDigits(cursor)) return 0;
  return std::stoull(cursor);
}

// With a time position of 2000, a cursor of 1500 gives 1500, while a cursor of 2500 is ignored and
// gives 2000, so a cursor can shorten the window but not extend it. A search of all conversations
// ignores its cursor here.
uint64_t MessageSearchCodec::RequestEndTime(const im::MessageSearchParam& param, uint64_t now) {
  uint64_t end = param.search_time_position != 0 ? param.search_time_position : now;
  if (param.conversation_key != nullptr) {
    const uint64_t cursor = CursorTime(param.search_cursor);
    if (cursor != 0 && cursor < end) end = cursor;
  }
  return end;
}

std::unique_ptr<im::basic::NQCopyOnWriteBuffer> MessageSearchCodec::EncodeRequest(
    const im::MessageSearchParam& param, uint64_t peer_tiny_id, const std::vector<uint64_t>& sender_tiny_ids,
    const std::string& cookie, uint64_t now) {
  const im::ConversationKey* conversation = param.conversation_key.get();
  const uint32_t end = static_cast<uint32_t>(RequestEndTime(param, now));
  // An end of 1500 and a period of 100 start at 1400. A period as long as the end or longer starts
  // at 0, because the unsigned subtraction would otherwise wrap round to a huge time.
  const uint32_t start = param.search_time_period != 0 && param.search_time_period < end
                             ? static_cast<uint32_t>(end - param.search_time_period)
                             : 0;
  PbFieldWriter writer;
  if (conversation != nullptr && conversation->conversation_type == kSearchCodecGroup) {
    writer.AddString(1, conversation->conversation_id);
  }
  for (uint64_t sender : sender_tiny_ids) writer.AddUint64(2, sender);
  if (conversation != nullptr && conversation->conversation_type == kSearchCodecC2C) writer.AddUint64(3, peer_tiny_id);
  for (const std::string& keyword : param.keyword_list) writer.AddString(4, keyword);
  writer.AddUint32(5, param.keyword_list_match_type);
  writer.AddUint32(6, start);
  writer.AddUint32(7, end);
  for (uint32_t type : param.message_type_list) writer.AddUint32(8, type);
  writer.AddBool(9, false);
  if (conversation != nullptr) writer.AddUint32(10, param.search_count);
  writer.AddString(11, cookie);
  return IPbCodec::Encode(&writer);
}

CloudSearchAnswer MessageSearchCodec::DecodeResponse(const im::basic::NQCopyOnWriteBuffer& body) const {
  CloudSearchAnswer answer;
  answer.message = "OK";
  // An empty body is an answer without fields: not complete, nothing found.
  if (body.size() == 0) return answer;
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (reader == nullptr) return SearchCodecDecodeFailed();
  // An error entry with code 0 is no failure, so decoding goes on to the result fields.
  if (std::shared_ptr<PbFieldReader> error = reader->GetMessage(1)) {
    if (error->GetUint32(1) != 0) {
      answer.code = static_cast<int32_t>(error->GetUint32(1));
      answer.message = error->GetString(2);
      return answer;
    }
  }
  answer.complete = reader->GetUint32(2) != 0;
  answer.total_count = reader->GetUint32(3);
  answer.cookie = reader->GetString(5);
  const int entries = reader->GetRepeatedMessageSize(4);
  for (int i = 0; i < entries && answer.conversations.size() < kMaxConversations; ++i) {
    std::shared_ptr<PbFieldReader> entry = reader->GetRepeatedMessage(4, static_cast<uint32_t>(i));
    if (entry == nullptr) continue;
    im::MessageSearchResultItem item;
    // An entry that names both a peer and a group counts as C2C, because the peer is tested first.
    if (IsValidTinyID(entry->GetUint64(1)) && !entry->GetString(2).empty()) {
      item.conversation_type = kSearchCodecC2C;
      item.conversation_id = entry->GetString(2);
    } else if (!entry->GetString(3).empty()) {
      item.conversation_type = kSearchCodecGroup;
      item.conversation_id = entry->GetString(3);
    } else {
      continue;
    }
    item.message_count = entry->GetUint32(4);
    item.message_time = entry->GetUint32(5);
    answer.conversations.push_back(std::move(item));
    const uint32_t messages = entry->GetRepeatedStringSize(6);
    // The cap counts messages across the whole answer, not per entry. Entries read after it is
    // reached still give their conversation, count and time.
    for (uint32_t m = 0; m < messages && answer.messages.size() < kMaxMessages; ++m) {
      const std::string& bytes = entry->GetRepeatedString(6, m);
      PbFieldReader message_reader;
      if (bytes.empty() || !message_reader.ParseFromArray(bytes.data(), bytes.size())) continue;
      if (auto message = encoder_.DecodeWholeMessage(&message_reader)) answer.messages.push_back(std::move(message));
    }
  }
  return answer;
}
