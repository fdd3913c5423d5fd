// MessageVoiceRecognitionCodec: the body of "im_open_speech.
// sentence_recognition" and its answer.
//
//   Request, fields in the order 1, 2, 4, 5, 3: 1 string language (also when
//     empty); 2 uint64 0; 4 string the sound's URL; 5 uint32 SDK app ID;
//     3 string the sound's format, the URL's file extension without its dot
//     and cut at the first "?".
//   Answer: 1 {1 uint32 code, 2 string error text}; 2 string the recognised
//     text; 3 string request ID.
//
// Stateless; used on the logic thread by MessageVoiceRecognition.
#ifndef NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_VOICE_RECOGNITION_CODEC_H_
#define NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_VOICE_RECOGNITION_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/translate/message_translate_codec.h"

class MessageVoiceRecognitionCodec {
 public:
  static constexpr int32_t kDecodeFailedCode = 6001;

  // The format of the sound at |url|: "voice.m4a?sign=x" gives "m4a"; no
  // extension gives "".
  static std::string GetSoundFormat(const std::string& url);
  // Null when the body cannot be written.
  static std::unique_ptr<im::basic::NQCopyOnWriteBuffer> EncodeVoiceRecognitionRequest(
      const std::string& url, const std::string& language, uint32_t sdk_app_id);
  // |text| gets the recognised text on success. A refusal is logged at error
  // level; a body that does not parse gives 6001 "decode response failed".
  static TranslateResult DecodeVoiceRecognitionResponse(const im::basic::NQCopyOnWriteBuffer& body,
                                                        std::string* text);
};

#endif  // NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_VOICE_RECOGNITION_CODEC_H_
