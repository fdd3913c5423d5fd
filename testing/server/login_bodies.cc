/*
 * Converts the login bodies between bytes and plain structs. Each reader parses the whole input
 * before it writes to its outputs, so a false return leaves them as they were. The writers fill a
 * PbFieldWriter and pass it through one serializing helper. Only the ticket request and its answer
 * are framed, with a head and a body between two marker bytes; the other bodies are bare messages.
 */
#include "testing/server/login_bodies.h"

#include <memory>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/server/wire_reader.h"
#include "testing/server/wire_writer.h"

namespace nerova::testing {
namespace {

// An empty message and a failed serialization both come back as an empty string, so callers cannot
// tell them apart.
std::string LoginBodiesSerialize(const PbFieldWriter& writer) {
  std::string out(writer.ByteSize(), '\0');
  if (out.empty() || !writer.SerializeToArray(reinterpret_cast<uint8_t*>(out.data()))) return {};
  return out;
}

// Zero bytes would be a valid message with no fields, but here they count as unreadable.
bool Parse(std::string_view bytes, PbFieldReader* reader) {
  return !bytes.empty() && reader->ParseFromArray(bytes.data(), bytes.size());
}

std::string Frame(const std::string& head, const std::string& body) {
  std::string frame;
  WireWriter w(&frame);
  w.U8(0x28);
  // The lengths cover the two parts only, not the markers or the lengths themselves: a 5-byte head
  // with an empty body writes 5 and 0.
  w.U32(static_cast<uint32_t>(head.size()));
  w.U32(static_cast<uint32_t>(body.size()));
  w.Raw(head);
  w.Raw(body);
  w.U8(0x29);
  return frame;
}

void AddResult(PbFieldWriter* writer, uint32_t result) { writer->AddMessage(1)->AddUint32(1, result); }

}  // namespace

bool LoginBodies::ReadTicketRequest(std::string_view frame, TicketRequest* out) {
  WireReader r(frame);
  if (r.U8() != 0x28) return false;
  const uint32_t head_length = r.U32();
  const uint32_t body_length = r.U32();
  std::string_view head_bytes = r.Raw(head_length);
  std::string_view body_bytes = r.Raw(body_length);
  // The first ok() catches lengths that run past the frame, the second a missing end marker. Bytes
  // after the marker are refused too.
  if (!r.ok() || r.U8() != 0x29 || r.remaining() != 0 || !r.ok()) return false;
  PbFieldReader head, body;
  if (!Parse(head_bytes, &head) || !Parse(body_bytes, &body)) return false;
  std::shared_ptr<PbFieldReader> account = body.GetMessage(1);
  // Only the account message as a whole is required; its single fields are not checked here, so
  // the caller has to judge them.
  if (!account) return false;
  out->head_command = head.GetUint32(2);
  out->head_version = head.GetUint32(3);
  out->app_id = account->GetUint32(1);
  out->user_id = account->GetString(3);
  out->user_sig = account->GetString(4);
  out->field_6 = account->GetUint64(6);
  // Kept as raw bytes for ReadOnlineRequest, so a bad online part does not make the ticket
  // unreadable.
  out->online_request = body.GetString(2);
  return true;
}

std::string LoginBodies::TicketAnswer(uint32_t code, const std::string& message, uint64_t tiny_id,
                                      const std::string& a2, const std::string& d2, const std::string& d2_key,
                                      uint32_t encrypt_index) {
  PbFieldWriter head;
  head.AddUint32(7, code);
  if (!message.empty()) head.AddString(8, message);
  // A refusal is still a complete frame, with a body length of 0.
  if (code != 0) return Frame(LoginBodiesSerialize(head), std::string());
  PbFieldWriter body;
  body.AddUint64(1, tiny_id);
  body.AddBytes(2, a2.data(), static_cast<uint32_t>(a2.size()));
  body.AddBytes(3, d2.data(), static_cast<uint32_t>(d2.size()));
  body.AddBytes(4, d2_key.data(), static_cast<uint32_t>(d2_key.size()));
  body.AddUint32(13, encrypt_index);
  return Frame(LoginBodiesSerialize(head), LoginBodiesSerialize(body));
}

std::string LoginBodies::TicketExchangeAnswer(const std::string& package, const std::string& online_answer) {
  PbFieldWriter writer;
  writer.AddBytes(1, package.data(), static_cast<uint32_t>(package.size()));
  // An exchange without an online result omits field 2 instead of sending it empty.
  if (!online_answer.empty()) writer.AddBytes(2, online_answer.data(), static_cast<uint32_t>(online_answer.size()));
  return LoginBodiesSerialize(writer);
}

uint32_t LoginBodies::EncryptIndexOf(uint32_t encrypt_type) {
  switch (encrypt_type) {
    case 6:
      return 1;
    case 4:
      return 2;
    case 5:
      return 3;
    // Type 1 lands here as well, so an unknown type cannot be told from it by the index.
    default:
      return 0;
  }
}

bool LoginBodies::ReadOnlineRequest(std::string_view body, OnlineRequest* out) {
  PbFieldReader reader;
  if (!Parse(body, &reader)) return false;
  // Only the exact value 1 means online; 0, 2 or a higher value all read as offline. The kick flag
  // below follows the same rule.
  out->online = reader.GetUint64(1) == 1;
  out->field_3 = reader.GetUint32(3);
  out->device_id = reader.GetString(7);
  // Kept apart from the value so that a tiny ID sent as 0 differs from one not sent.
  out->has_tiny_id = reader.HasField(20);
  out->tiny_id = reader.GetUint64(20);
  out->device_code = reader.GetUint32(22);
  out->version = reader.GetString(24);
  out->kick_flag = reader.GetUint32(25) == 1;
  return true;
}

std::string LoginBodies::WriteOnlineAnswer(const OnlineAnswer& answer) {
  PbFieldWriter writer;
  AddResult(&writer, answer.result);
  writer.AddString(2, answer.message);
  if (answer.has_server_time) writer.AddUint32(3, answer.server_time);
  writer.AddString(6, answer.client_ip);
  writer.AddUint32(7, answer.client_port);
  writer.AddUint32(8, answer.heartbeat_interval);
  writer.AddString(9, answer.custom_status);
  return LoginBodiesSerialize(writer);
}

// The numbers differ from the online request's: the device ID is field 2 here and 7 there, the
// device code 11 here and 22 there.
bool LoginBodies::ReadHeartbeat(std::string_view body, std::string* device_id, uint32_t* device_code) {
  PbFieldReader reader;
  if (!Parse(body, &reader)) return false;
  *device_id = reader.GetString(2);
  *device_code = reader.GetUint32(11);
  return true;
}

std::string LoginBodies::HeartbeatAnswer(uint32_t result, const std::string& message, uint32_t interval,
                                         const std::string& client_ip, uint32_t client_port) {
  PbFieldWriter writer;
  AddResult(&writer, result);
  writer.AddString(2, message);
  // The interval is field 3 here but field 8 in the online answer.
  writer.AddUint32(3, interval);
  writer.AddString(4, client_ip);
  writer.AddUint32(5, client_port);
  return LoginBodiesSerialize(writer);
}

std::string LoginBodies::KickoutPush(uint32_t value, uint32_t kick_type, uint32_t platform) {
  PbFieldWriter writer;
  // The acknowledgement carries its value in field 1 too, which lets a test pair it with this
  // push.
  writer.AddUint32(1, value);
  writer.AddUint32(7, kick_type);
  writer.AddMessage(8)->AddUint32(1, platform);
  return LoginBodiesSerialize(writer);
}

bool LoginBodies::ReadKickoutAck(std::string_view body, uint32_t* value, uint32_t* field_2) {
  PbFieldReader reader;
  if (!Parse(body, &reader)) return false;
  *value = reader.GetUint32(1);
  *field_2 = reader.GetUint32(2);
  return true;
}

}  // namespace nerova::testing
