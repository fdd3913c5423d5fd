/*
 * Sizes and writes the inner head of a request and reads that of a response, two layouts that
 * share some of the same fields. CanEncodeRequest must hold before EncodeRequest, which checks
 * nothing itself.
 */
#include "core/network/sso/sso_inner_head.h"

#include <cstdint>
#include <limits>

#include "core/network/sso/sso_wire_reader.h"
#include "core/network/sso/sso_wire_writer.h"

namespace {

constexpr char kTrailer[] = "||A";

}  // namespace

SsoInnerHead::SsoInnerHead() : trailer(kTrailer) {}

// With just the "||A" trailer set, the size is 50 + 3 = 53; a field added to EncodeRequest must be
// counted here, as this is the length written first.
size_t SsoInnerHead::RequestSize() const {
  return kRequestFixedSize + a2.size() + command.size() + session_cookie.size() + device_id.size() +
         reserved_text.size() + trailer.size();
}

bool SsoInnerHead::CanEncodeRequest() const {
  return RequestSize() <= std::numeric_limits<uint32_t>::max() &&
         trailer.size() + 2 <= std::numeric_limits<uint16_t>::max();
}

void SsoInnerHead::EncodeRequest(SsoWireWriter* writer) const {
  writer->U32(static_cast<uint32_t>(RequestSize()));
  writer->U32(sequence);
  writer->U32(qul_app_id);
  writer->U32(sdk_app_id);
  writer->U8(network_type);
  writer->Zeros(kReservedSize);
  writer->Str32(a2);
  writer->Str32(command);
  writer->Str32(session_cookie);
  writer->Str32(device_id);
  writer->Str32(reserved_text);
  writer->Str16(trailer);
}

bool SsoInnerHead::DecodeResponse(SsoWireReader* reader) {
  const size_t start = reader->position();
  uint32_t head_length = 0;
  uint32_t code = 0;
  if (!reader->U32(&head_length) || !reader->U32(&sequence) || !reader->U32(&code) ||
      !reader->Str32(&error_message) || !reader->Str32(&command) || !reader->Str32(&session_cookie)) {
    return false;
  }
  error_code = static_cast<int32_t>(code);
  // Reset first, so a head decoded earlier cannot leave its flags behind when this response has
  // none.
  response_flags = 0;
  // The flags are present only when the head says it is longer than what
  // has been read; the body length follows the last field read either way.
  if (reader->position() - start < head_length) return reader->U32(&response_flags);
  return true;
}
