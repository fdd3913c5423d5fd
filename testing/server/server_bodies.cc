/*
 * Builds and reads the transport's bodies by field number. The configuration and overload bodies
 * are bare protocol-buffer bytes, while the address lists are also wrapped in a binary frame,
 * written by WireWriter and checked by WireReader before the body inside is parsed.
 */
#include "testing/server/server_bodies.h"

#include <memory>
#include <vector>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/server/pb_field_bytes.h"
#include "testing/server/wire_reader.h"
#include "testing/server/wire_writer.h"

namespace nerova::testing {
namespace {

// Writes one nested message per address, all under the same field number, which is how a repeated
// field is encoded. An empty list writes nothing.
void AddAddresses(PbFieldWriter* writer, uint32_t field, const std::vector<im::ServerAddress>& list) {
  for (const im::ServerAddress& address : list) {
    std::shared_ptr<PbFieldWriter> entry = writer->AddMessage(field);
    entry->AddString(1, address.ip);
    entry->AddUint32(2, address.port);
  }
}

}  // namespace

std::string ServerBodies::ServerConfig(int32_t code, const std::string& message, uint32_t app_id, uint64_t version,
                                       const std::string& json, uint32_t expired_seconds) {
  PbFieldWriter writer;
  writer.AddInt32(1, code);
  writer.AddString(2, message);
  writer.AddUint32(3, app_id);
  writer.AddUint64(4, version);
  writer.AddString(5, json);
  writer.AddUint32(6, expired_seconds);
  return PbFieldBytes(writer);
}

// Both outputs are zeroed first, so they are 0 after a failed parse as well as after an empty
// body.
bool ServerBodies::ReadServerConfigRequest(std::string_view body, uint32_t* app_id, uint64_t* version) {
  *app_id = 0;
  *version = 0;
  if (body.empty()) return true;
  PbFieldReader reader;
  if (!reader.ParseFromArray(body.data(), body.size())) return false;
  *app_id = reader.GetUint32(1);
  *version = reader.GetUint64(2);
  return true;
}

std::string ServerBodies::OverloadPush(const std::string& command, int32_t frozen_seconds, int32_t error_code,
                                       const std::string& error_message) {
  PbFieldWriter writer;
  writer.AddString(1, command);
  writer.AddInt32(2, frozen_seconds);
  writer.AddInt32(3, error_code);
  writer.AddString(4, error_message);
  return PbFieldBytes(writer);
}

std::string ServerBodies::AddressListFrame(const AddressListAnswer& answer) {
  PbFieldWriter writer;
  AddAddresses(&writer, 2, answer.tcp);
  AddAddresses(&writer, 7, answer.quic);
  // The three optional values are written only when set. A force_use that is set to false still
  // goes out as an explicit 0, which differs from leaving the field out.
  if (answer.cache_seconds) writer.AddUint32(5, *answer.cache_seconds);
  if (answer.force_use) writer.AddUint32(6, *answer.force_use ? 1 : 0);
  if (answer.dual_socket_control_bits) writer.AddUint32(8, *answer.dual_socket_control_bits);
  const std::string body = PbFieldBytes(writer);

  std::string frame;
  WireWriter w(&frame);
  w.U8(0x02);
  // The length counts the whole frame: 1 start byte, 4 length bytes, 8 zeros and 1 end byte make
  // 14, so a 20-byte body gives 34.
  w.U32(static_cast<uint32_t>(body.size() + 14));
  w.Zeros(8);
  w.Raw(body);
  w.U8(0x03);
  return frame;
}

bool ServerBodies::ReadAddressListRequest(std::string_view frame, AddressListRequest* out) {
  WireReader r(frame);
  // The reads run left to right, start byte and then length. The size test has to stand before
  // back(), which is undefined on an empty view, and it also keeps size() - 14 below from wrapping
  // around.
  if (r.U8() != 0x02 || r.U32() != frame.size() || !r.ok() || frame.size() < 14 || frame.back() != 0x03) {
    return false;
  }
  r.Raw(8);
  std::string_view body = r.Raw(frame.size() - 14);
  if (!r.ok()) return false;
  PbFieldReader reader;
  // An empty body skips the parser and is accepted. Nothing is written to |out| until the frame
  // and body have passed, so a false return leaves it as it was.
  if (!body.empty() && !reader.ParseFromArray(body.data(), body.size())) return false;
  out->version = reader.GetUint32(1);
  out->number = reader.GetString(2);
  out->network_type = reader.GetUint32(4);
  out->app_id = reader.GetUint32(5);
  out->server_type = reader.GetUint32(7);
  out->want_quic = reader.GetUint32(8) != 0;
  return true;
}

}  // namespace nerova::testing
