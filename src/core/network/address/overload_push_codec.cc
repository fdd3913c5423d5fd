/*
 * Turns the body of an overload push into plain values through one PbFieldReader. The parse comes
 * before any assignment, so a body that gives no reader leaves each out value as the caller set
 * it.
 */
#include "core/network/address/overload_push_codec.h"

#include <memory>

#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"

namespace {

constexpr uint32_t kCommandField = 1;
constexpr uint32_t kFrozenSecondsField = 2;
constexpr uint32_t kErrorCodeField = 3;
constexpr uint32_t kErrorMessageField = 4;

}  // namespace

bool OverloadPushCodec::Decode(const im::basic::NQCopyOnWriteBuffer& body, std::string* command,
                               int32_t* frozen_seconds, int32_t* error_code, std::string* error_message) {
  std::unique_ptr<PbFieldReader> reader = IPbCodec::Decode(body);
  if (!reader) return false;
  // From here on a value the caller set beforehand is overwritten even when its field is absent.
  if (command) *command = reader->GetString(kCommandField);
  if (frozen_seconds) *frozen_seconds = reader->GetInt32(kFrozenSecondsField);
  if (error_code) *error_code = reader->GetInt32(kErrorCodeField);
  if (error_message) *error_message = reader->GetString(kErrorMessageField);
  return true;
}
