// MessageVoiceRecognition: turns a recorded sound, given by its download
// URL, into text with one "im_open_speech.sentence_recognition" request;
// nothing is stored. The URL comes from a message and so from its sender:
// it must pass the same check as a media download (http or https, and one
// of the configured object-store hosts when the server lists them). The
// recognised text is never logged.
//
// Logic thread only. Owned by MessageCenter, which forwards the engine's
// ConvertVoiceToText; the answer is bound to a weak reference.
#ifndef NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_VOICE_RECOGNITION_H_
#define NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_VOICE_RECOGNITION_H_

#include <cstdint>
#include <string>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/weak_ptr.h"

class MessageVoiceRecognition {
 public:
  static constexpr char kRecognitionCommand[] = "im_open_speech.sentence_recognition";
  static constexpr uint32_t kRecognitionApi = 1205;

  using TextCallback = ModuleCallback<const std::string&>;

  MessageVoiceRecognition() = default;
  MessageVoiceRecognition(const MessageVoiceRecognition&) = delete;
  MessageVoiceRecognition& operator=(const MessageVoiceRecognition&) = delete;

  void Init() {}
  void Uninit() {}

  // Answers once with the server's code, text and the recognised words;
  // 6017 for an empty or refused URL, 6002 when the request cannot be
  // written. |language| may be empty.
  void ConvertVoiceToText(const std::string& url, const std::string& language, TextCallback callback);

 private:
  void HandleVoiceRecognitionResponse(TextCallback callback, int32_t code, const std::string& message,
                                      im::basic::NQCopyOnWriteBuffer body);

  base::WeakPtrFactory<MessageVoiceRecognition> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_VOICE_RECOGNITION_H_
