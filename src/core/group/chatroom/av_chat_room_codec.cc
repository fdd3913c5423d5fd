/*
 * Turns chat room requests into protobuf bodies and server answers back into values. Each encoder
 * writes numbered fields through a PbFieldWriter and serializes it as its last step. The answers
 * share one layout: field 1 holds a result message with a code in field 1 and a text in field 2,
 * and any payload sits in a later field of the answer. Decoders therefore go in a fixed order,
 * parse, result code, payload, and stop at the first failure. Nothing is kept between calls, so
 * the caller supplies the room keys and paging positions each time.
 */
#include "core/group/chatroom/av_chat_room_codec.h"

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/group/codec/group_response_head.h"

namespace {

constexpr char kAvChatRoomCodecFile[] = "avchatroom_codec";
// Reported both for bytes that do not parse and for a parsed answer that lacks a required field.
// The code is the same in both cases; only the message tells them apart.
constexpr int32_t kDecodeFailedCode = 6001;
constexpr uint32_t kMemberListPageSize = 500;
// Lower filters are dropped without an error: 400 leaves field 6 out of the member list request,
// 401 writes it.
constexpr uint32_t kFirstServerFilter = 401;

void LogError(const char* function, const std::string& text) { Logger::Log(kLogError, kAvChatRoomCodecFile, function, 0, text); }

// An empty body is an empty message (every field absent), not a damaged
// one: the kick and online-count answers may come without any field.
std::unique_ptr<PbFieldReader> Parse(const AVChatRoomCodec::Buffer& body) {
  // Deciding the empty case here leaves null with a single meaning for the decoders: the bytes
  // could not be decoded. Whether an empty message is acceptable is up to each decoder.
  return body.size() == 0 ? std::make_unique<PbFieldReader>() : IPbCodec::Decode(body);
}

// The kick and mark answers: the parse failure and the result message.
// Returns false when decoding ends here.
bool ReadStatus(PbFieldReader* reader, const char* function, int32_t* code, std::string* message) {
  // Callers pass on what Parse returned unchecked, so null has to be handled before a field is
  // read. A true return therefore also tells the caller that the reader is not null.
  if (reader == nullptr) {
    LogError(function, "parse response failed");
    *code = kDecodeFailedCode;
    *message = "parse response failed";
    return false;
  }
  *code = 0;
  *message = "OK";
  // A missing result message counts as success, because the code and text were already set to 0
  // and OK above.
  if (std::shared_ptr<PbFieldReader> result = reader->GetMessage(1)) {
    const uint32_t result_code = result->GetUint32(1);
    if (result_code != 0) {
      *code = static_cast<int32_t>(result_code);
      *message = result->GetString(2);
      // The log prints the unsigned wire value while the caller gets an int32_t, so the two differ
      // for codes above 2147483647.
      LogError(function, FormatString("error_code: %u|error_message:%s", result_code, message->c_str()));
      return false;
    }
  }
  return true;
}

}  // namespace

// Builds a two-level body: AddMessage attaches the nested request to field 2 and returns it for
// filling, so Encode must come after the last write to it. The first page is asked for with
// page_start 0, later ones with the start the previous answer gave.
AVChatRoomCodec::Body AVChatRoomCodec::EncodeGetRecentMemberRequest(uint32_t app_id, const std::string& group_id,
                                                                    const std::string& recent_member_key,
                                                                    uint32_t page_start) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddUint32(1, app_id);
  request->AddString(2, group_id);
  request->AddString(3, recent_member_key);
  request->AddUint32(4, page_start);
  return IPbCodec::Encode(&writer);
}

// This request is flat: the group ID goes straight into field 1, without the nested message the
// other requests use.
AVChatRoomCodec::Body AVChatRoomCodec::EncodeGetOnlineMemberCountRequest(const std::string& group_id) const {
  PbFieldWriter writer;
  writer.AddString(1, group_id);
  return IPbCodec::Encode(&writer);
}

// The caller passes back the next_sequence of the previous answer to move through the list. Field
// numbers jump from 3 to 5 and must stay so, since they are what the server reads.
AVChatRoomCodec::Body AVChatRoomCodec::EncodeGetGroupMemberListRequest(const std::string& group_id,
                                                                       const std::string& long_polling_key,
                                                                       uint64_t next_sequence, uint32_t filter) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 0);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddString(1, group_id);
  request->AddString(2, long_polling_key);
  request->AddUint64(3, next_sequence);
  request->AddUint32(5, kMemberListPageSize);
  if (filter >= kFirstServerFilter) request->AddUint32(6, filter);
  return IPbCodec::Encode(&writer);
}

AVChatRoomCodec::Body AVChatRoomCodec::EncodeBanGroupMembersRequest(const std::string& group_id,
                                                                    const std::vector<uint64_t>& tiny_ids,
                                                                    uint32_t duration,
                                                                    const std::string& message) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddString(1, group_id);
  // Field 2 is repeated, one entry for each ID: three IDs give three entries, and an empty list
  // writes none.
  for (uint64_t tiny_id : tiny_ids) request->AddUint64(2, tiny_id);
  request->AddUint64(3, duration);
  request->AddString(4, message);
  return IPbCodec::Encode(&writer);
}

AVChatRoomCodec::Body AVChatRoomCodec::EncodeMarkGroupMemberListRequest(bool enable,
                                                                        const std::string& long_polling_key,
                                                                        const std::string& group_id,
                                                                        const std::vector<MarkItem>& items) const {
  PbFieldWriter writer;
  // Both directions are written as explicit values, 1 for setting the mark and 2 for removing it,
  // so neither depends on a default.
  writer.AddUint32(1, enable ? 1 : 2);
  std::shared_ptr<PbFieldWriter> request = writer.AddMessage(2);
  request->AddString(1, long_polling_key);
  request->AddString(2, group_id);
  for (const MarkItem& item : items) {
    // Each item gets its own nested message in the repeated field 3, which lets the mark type
    // differ between members of one request.
    std::shared_ptr<PbFieldWriter> entry = request->AddMessage(3);
    entry->AddUint64(1, item.tiny_id);
    entry->AddUint32(3, item.mark_type);
  }
  return IPbCodec::Encode(&writer);
}

// Appends the page to |members| without clearing it. Only tiny IDs identify the members here; the
// group ID and user IDs are left for the caller to fill in. The last-page flag is true for the
// exact value 1 alone, so any other value makes the caller ask for another page.
base::Value AVChatRoomCodec::DecodeGetRecentMemberResponse(const Buffer& body, bool* last_page,
                                                           uint32_t* next_page_start, uint32_t* interval,
                                                           std::vector<im::GroupMemberInfo>* members) const {
  std::unique_ptr<PbFieldReader> reader = Parse(body);
  if (reader == nullptr) {
    LogError("DecodeGetRecentMemberResponse", "prase response failed");
    return GroupResult(kDecodeFailedCode, "parse response failed");
  }
  // The result is checked before the page, so that a refusal keeps the server's own code and text
  // instead of ending as an invalid response.
  if (std::shared_ptr<PbFieldReader> result = reader->GetMessage(1)) {
    const uint32_t code = result->GetUint32(1);
    if (code != 0) {
      LogError("DecodeGetRecentMemberResponse", FormatString("response error:%u", code));
      return GroupResult(code, result->GetString(2));
    }
  }
  // The page is required. An empty body passes the parse and the result check and then fails here
  // with 6001.
  std::shared_ptr<PbFieldReader> page = reader->GetMessage(3);
  if (page == nullptr) {
    LogError("DecodeGetRecentMemberResponse", "invalid response");
    return GroupResult(kDecodeFailedCode, "invalid response");
  }
  *last_page = page->GetUint32(2) == 1;
  *next_page_start = page->GetUint32(3);
  *interval = page->GetUint32(4);
  const int count = page->GetRepeatedMessageSize(5);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = page->GetRepeatedMessage(5, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    im::GroupMemberInfo member;
    member.tiny_id = item->GetUint64(1);
    member.face_url = item->GetString(2);
    member.join_time = item->GetUint32(3);
    member.nick_name = item->GetString(4);
    members->push_back(std::move(member));
  }
  return GroupResult(0, "OK");
}

// The counts in field 2 are optional. Without them the call still succeeds and leaves both outputs
// as the caller set them, so the caller must initialize them.
base::Value AVChatRoomCodec::DecodeGetOnlineMemberCountResponse(const Buffer& body, uint32_t* count,
                                                                uint32_t* second) const {
  std::unique_ptr<PbFieldReader> reader = Parse(body);
  if (reader == nullptr) {
    LogError("DecodeGetOnlineMemberCountResponse", "prase response failed");
    return GroupResult(kDecodeFailedCode, "parse response failed");
  }
  if (std::shared_ptr<PbFieldReader> result = reader->GetMessage(1)) {
    const uint32_t code = result->GetUint32(1);
    if (code != 0) {
      LogError("DecodeGetOnlineMemberCountResponse", FormatString("response error:%u", code));
      return GroupResult(code, result->GetString(2));
    }
  }
  if (std::shared_ptr<PbFieldReader> answer = reader->GetMessage(2)) {
    *count = answer->GetUint32(1);
    *second = answer->GetUint32(2);
  }
  return GroupResult(0, "OK");
}

// Sets group_id on each member itself, unlike the recent-member decoder. The member layouts differ
// too: here the nickname is field 3 and the face URL field 4, there the face URL is field 2 and
// the nickname field 4, so the two loops cannot be merged.
base::Value AVChatRoomCodec::DecodeGetGroupMemberListResponse(const Buffer& body, const std::string& group_id,
                                                              std::vector<im::GroupMemberInfo>* members,
                                                              uint64_t* next_sequence) const {
  std::unique_ptr<PbFieldReader> reader = Parse(body);
  if (reader == nullptr) {
    LogError("DecodeGetGroupMemberListResponse", "parse response failed");
    return GroupResult(kDecodeFailedCode, "parse response failed");
  }
  if (std::shared_ptr<PbFieldReader> result = reader->GetMessage(1)) {
    const uint32_t code = result->GetUint32(1);
    if (code != 0) {
      const std::string& message = result->GetString(2);
      LogError("DecodeGetGroupMemberListResponse",
               FormatString("error_code: %u|error_message:%s", code, message.c_str()));
      return GroupResult(code, message);
    }
  }
  std::shared_ptr<PbFieldReader> page = reader->GetMessage(3);
  if (page == nullptr) {
    LogError("DecodeGetGroupMemberListResponse", "invalid reponse");
    return GroupResult(kDecodeFailedCode, "invalid response");
  }
  const int count = page->GetRepeatedMessageSize(1);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = page->GetRepeatedMessage(1, static_cast<uint32_t>(i));
    if (item == nullptr) continue;
    im::GroupMemberInfo member;
    member.group_id = group_id;
    member.tiny_id = item->GetUint64(1);
    member.join_time = item->GetUint32(2);
    member.nick_name = item->GetString(3);
    member.face_url = item->GetString(4);
    member.friend_remark = item->GetString(6);
    members->push_back(std::move(member));
  }
  *next_sequence = page->GetUint64(2);
  return GroupResult(0, "OK");
}

// The return value of ReadStatus is not needed, as no payload follows; the code and message carry
// the outcome. An empty body yields 0 and OK.
void AVChatRoomCodec::DecodeBanGroupMembersResponse(const Buffer& body, int32_t* code, std::string* message) const {
  std::unique_ptr<PbFieldReader> reader = Parse(body);
  ReadStatus(reader.get(), "DecodeBanGroupMembersResponse", code, message);
}

void AVChatRoomCodec::DecodeMarkGroupMemberListResponse(const Buffer& body, int32_t* code,
                                                        std::string* message) const {
  std::unique_ptr<PbFieldReader> reader = Parse(body);
  // Stopping on false also keeps a null reader from reaching the field check below.
  if (!ReadStatus(reader.get(), "DecodeMarkGroupMemberListResponse", code, message)) return;
  // Only the presence of field 3 is tested, its content is not read. An empty body is therefore an
  // error here, though the ban decoder accepts one.
  if (!reader->HasField(3)) {
    LogError("DecodeMarkGroupMemberListResponse", "invalid reponse");
    *code = kDecodeFailedCode;
    *message = "invalid response";
  }
}
