// LoginAnswerResult: the outcome dictionary of the login decoders
// ("error_code" UINT32, "error_message" string) and the result head that
// the online and heartbeat answers share (field 1 {1 result code}).
// Stateless; any thread.
#ifndef NEROVA_CORE_ENGINE_LOGIN_CODEC_LOGIN_ANSWER_RESULT_H_
#define NEROVA_CORE_ENGINE_LOGIN_CODEC_LOGIN_ANSWER_RESULT_H_

#include <cstdint>
#include <string_view>

#include "core/foundation/value/value.h"

class PbFieldReader;

class LoginAnswerResult {
 public:
  static constexpr uint32_t kDecodeFailedCode = 6001;
  static constexpr char kErrorCodeKey[] = "error_code";
  static constexpr char kErrorMessageKey[] = "error_message";

  LoginAnswerResult() = delete;

  // A dictionary with the two keys.
  static base::Value Make(uint32_t code, std::string_view message);
  // The result code in field 1 of |reader|; 0 when the field is absent or
  // does not parse as a message (a missing head counts as success).
  static uint32_t ResultCode(PbFieldReader* reader);
};

#endif  // NEROVA_CORE_ENGINE_LOGIN_CODEC_LOGIN_ANSWER_RESULT_H_
