/*
 * Writes and reads a light packet in one fixed field order that Encode and Decode must share.
 */
#include "core/network/sso/sso_light_head.h"

#include <utility>

#include "core/network/sso/sso_wire_reader.h"
#include "core/network/sso/sso_wire_writer.h"

bool SsoLightHead::Encode(im::basic::NQCopyOnWriteBuffer* out) const {
  if (command.size() > kMaxTextSize || extra_text.size() > kMaxTextSize) return false;
  // For "OS.Hello" and no extra text this is 18 + 8 = 26.
  const size_t total = kFixedSize + command.size() + extra_text.size();
  im::basic::NQCopyOnWriteBuffer bytes(total);
  SsoWireWriter writer(bytes.data());
  writer.U32(static_cast<uint32_t>(total));
  writer.U32(version);
  writer.U32(sequence);
  writer.Str8(command);
  writer.Str8(extra_text);
  writer.U32(client_ip);
  *out = std::move(bytes);
  return true;
}

// Fields are filled as they are read, so a failure midway leaves the earlier ones changed.
bool SsoLightHead::Decode(const uint8_t* data, size_t size) {
  SsoWireReader reader(data, size);
  uint32_t total = 0;
  if (!reader.U32(&total) || total != size) return false;
  return reader.U32(&version) && reader.U32(&sequence) && reader.Str8(&command) && reader.Str8(&extra_text) &&
         reader.U32(&client_ip);
}
