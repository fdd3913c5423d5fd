// MessageTranslateCodec: the body of "im_open_translate.batch_trans_text"
// and its answer.
//
//   Request: 1 repeated string source texts (the caller's order); 2 string
//     source language (only when not empty); 3 string target language;
//     4 int32 SDK app ID; 5 int64 the user's tiny ID.
//   Answer: 1 {1 uint32 code, 2 string error text}; 2 repeated string
//     translations in the order of the texts; 5 string request ID.
//
// Stateless; used on the logic thread by MessageTranslate.
#ifndef NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_TRANSLATE_CODEC_H_
#define NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_TRANSLATE_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"

// A decoded answer: (0, "OK") when the server translated.
struct TranslateResult {
  int32_t code = 0;
  std::string message;
};

class MessageTranslateCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;

  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeBatchTranslateRequest(
      const std::vector<std::string>& texts, const std::string& source_language, const std::string& target_language,
      uint32_t sdk_app_id, uint64_t self_tiny_id);
  // Appends the non-empty translations. A server refusal is logged at error
  // level and returned with its text; a body that does not parse gives 6001
  // "decode response failed".
  static TranslateResult DecodeBatchTranslateResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                      std::vector<std::string>* translations);
};

#endif  // NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_TRANSLATE_CODEC_H_
