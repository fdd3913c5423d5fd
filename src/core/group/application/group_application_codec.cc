/*
 * Turns application records and numbers into protobuf bodies and reads the servers' answers back.
 * The encoders fill a PbFieldWriter by field number and pass it to IPbCodec::Encode; the three
 * answer commands share WriteAnswer and differ in the form number, the field holding the nested
 * message and one extra field. The decoders first run the body through ReadGroupResponseHead, and
 * only a zero result code lets the list decoder go on to the items.
 */
#include "core/group/application/group_application_codec.h"

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/group/codec/group_response_head.h"

namespace {

// Value of response_type for an accepted application in both directions: ResponseType makes it
// from wire 1, and WriteAnswer turns it back into wire 1.
constexpr int32_t kAgree = 1;

// Wire values 0, 1, 2 become 1, 2, 3; others 0.
int32_t Shifted(uint32_t value) { return value <= 2 ? static_cast<int32_t>(value) + 1 : 0; }

// An unhandled application carries no result: "not set" rather than a
// refusal.
int32_t ResponseType(PbFieldReader* item) {
  // Presence has to be tested before the number, because a present 0 is a refusal and becomes 2,
  // while an absent field must stay 0.
  if (!item->HasField(7)) return 0;
  const uint32_t result = item->GetUint32(7);
  return result == 1 ? 1 : result == 0 ? 2 : 0;
}

// Writes the fields common to the three answer commands into the nested message. Any response_type
// other than kAgree goes out as 0 in field 3, so a record still at 0 (not set) is sent as a
// refusal, just like one at 2; the decision must be set before encoding.
void WriteAnswer(PbFieldWriter* answer, const im::GroupApplication& application) {
  answer->AddString(1, application.group_id);
  answer->AddUint64(2, application.from_tiny_id);
  answer->AddUint32(3, application.response_type == kAgree ? 1 : 0);
  answer->AddString(4, application.authentication);
  answer->AddUint64(5, 0);
  answer->AddString(6, application.response_message);
  answer->AddString(7, "");
}

GroupApplicationCodec::Body EncodeFormA(const im::GroupApplication& application) {
  PbFieldWriter writer;
  writer.AddUint32(1, 1);
  WriteAnswer(writer.AddMessage(2).get(), application);
  return IPbCodec::Encode(&writer);
}

// Touches code and message only on failure; on success both keep what the caller put there, so a
// caller that did not preset them would read stale values.
void DecodeHead(const im::basic::NQCopyOnWriteBuffer& body, const char* function, int32_t* code,
                std::string* message) {
  std::unique_ptr<PbFieldReader> reader;
  const base::Value result = ReadGroupResponseHead(body, function, &reader);
  const int32_t result_code = GroupResultCode(result);
  if (result_code == 0) return;
  *code = result_code;
  *message = GroupResultMessage(result);
}

}  // namespace

// A start of 0 is what the listing sends for its first page; later pages pass the next start from
// the previous answer.
GroupApplicationCodec::Body GroupApplicationCodec::EncodeGetApplicationListRequest(uint64_t self_tiny_id,
                                                                                   uint64_t start_sequence) const {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(3, start_sequence);
  writer.AddUint32(4, kPageSize);
  return IPbCodec::Encode(&writer);
}

GroupApplicationCodec::Body GroupApplicationCodec::EncodeSetApplicationListReadRequest(uint64_t self_tiny_id,
                                                                                       uint64_t timestamp) const {
  PbFieldWriter writer;
  writer.AddUint64(1, self_tiny_id);
  writer.AddUint64(2, timestamp);
  return IPbCodec::Encode(&writer);
}

GroupApplicationCodec::Body GroupApplicationCodec::EncodeHandleGroupApplyRequest(
    const im::GroupApplication& application) const {
  return EncodeFormA(application);
}

GroupApplicationCodec::Body GroupApplicationCodec::EncodeHandleGroupInviteByInviteeRequest(
    const im::GroupApplication& application) const {
  return EncodeFormA(application);
}

GroupApplicationCodec::Body GroupApplicationCodec::EncodeHandleGroupInviteByAdminRequest(
    const im::GroupApplication& application) const {
  PbFieldWriter writer;
  writer.AddUint32(1, 2);
  // The nested writer is held in a variable because field 8 still has to be added after the shared
  // fields.
  std::shared_ptr<PbFieldWriter> answer = writer.AddMessage(3);
  WriteAnswer(answer.get(), application);
  answer->AddUint64(8, application.to_tiny_id);
  return IPbCodec::Encode(&writer);
}

base::Value GroupApplicationCodec::DecodeGetApplicationListResponse(
    const im::basic::NQCopyOnWriteBuffer& body, bool* finished, uint64_t* next_sequence, uint64_t* server_value,
    uint64_t* unread_count, std::vector<im::GroupApplication>* applications) const {
  std::unique_ptr<PbFieldReader> reader;
  base::Value result = ReadGroupResponseHead(body, "DecodeGetApplicationListResponse", &reader);
  if (GroupResultCode(result) != 0) return result;
  const int count = reader->GetRepeatedMessageSize(2);
  for (int i = 0; i < count; ++i) {
    std::shared_ptr<PbFieldReader> item = reader->GetRepeatedMessage(2, static_cast<uint32_t>(i));
    // An item that cannot be obtained is left out instead of failing the page, so a page may add
    // fewer applications than count.
    if (item == nullptr) continue;
    im::GroupApplication application;
    application.group_id = item->GetString(1);
    application.from_tiny_id = item->GetUint64(2);
    application.to_tiny_id = item->GetUint64(3);
    application.request_time = item->GetUint64(4);
    // The shift frees 0 for unknown values: wire type 0 becomes 1, a join request, wire 2 becomes
    // 3, and wire 3 becomes 0, which the logic refuses to answer.
    application.application_type = Shifted(item->GetUint32(5));
    application.response_status = Shifted(item->GetUint32(6));
    application.response_type = ResponseType(item.get());
    application.request_message = item->GetString(8);
    application.from_extra_text = item->GetString(9);
    application.response_message = item->GetString(10);
    application.to_extra_text = item->GetString(11);
    application.authentication = item->GetString(13);
    // Appending lets the caller pass the same vector for page after page, while the numbers set
    // after the loop are overwritten by each page.
    applications->push_back(std::move(application));
  }
  *next_sequence = reader->GetUint64(3);
  *finished = *next_sequence == 0;
  *server_value = reader->GetUint64(4);
  *unread_count = reader->GetUint32(5);
  return result;
}

void GroupApplicationCodec::DecodeSetApplicationListReadResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                 int32_t* code, std::string* message) const {
  DecodeHead(body, "DecodeSetApplicationListReadResponse", code, message);
}

void GroupApplicationCodec::DecodeHandleGroupApplyResponse(const im::basic::NQCopyOnWriteBuffer& body, int32_t* code,
                                                           std::string* message) const {
  DecodeHead(body, "DecodeHandleGroupApplyResponse", code, message);
}

void GroupApplicationCodec::DecodeHandleGroupInviteByInviteeResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                     int32_t* code, std::string* message) const {
  DecodeHead(body, "DecodeHandleGroupInviteByInviteeResponse", code, message);
}

void GroupApplicationCodec::DecodeHandleGroupInviteByAdminResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                                   int32_t* code, std::string* message) const {
  DecodeHead(body, "DecodeHandleGroupInviteByAdminResponse", code, message);
}
