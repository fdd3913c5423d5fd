// ReadGroupResponseHead: the first steps every group answer decoder shares.
// A group answer carries its outcome in field 1 (1 uint32 code, 2 string
// message); an answer without it counts as success. Stateless; any thread.
#ifndef NEROVA_CORE_GROUP_CODEC_GROUP_RESPONSE_HEAD_H_
#define NEROVA_CORE_GROUP_CODEC_GROUP_RESPONSE_HEAD_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/value/value.h"

// Code of an answer body that does not parse.
inline constexpr int32_t kGroupDecodeFailedCode = 6001;
inline constexpr char kGroupDecodeFailedMessage[] = "decode response failed";

// A dictionary with "error_code" and "error_message".
base::Value GroupResult(uint32_t code, const std::string& message);

// Parses |body| into |*reader| and reads its result field. Returns the
// outcome dictionary: 6001 "decode response failed" for a body that does not
// parse (an empty one included; |*reader| stays null), the result's own
// nonzero code and message (logged at error level), else 0 "OK". Failures
// are logged under |function|.
base::Value ReadGroupResponseHead(const im::basic::NQCopyOnWriteBuffer& body, const char* function,
                                  std::unique_ptr<PbFieldReader>* reader);

// The outcome's code, 6001 when it carries none.
int32_t GroupResultCode(const base::Value& result);
std::string GroupResultMessage(const base::Value& result);

#endif  // NEROVA_CORE_GROUP_CODEC_GROUP_RESPONSE_HEAD_H_
