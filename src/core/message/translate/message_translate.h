// MessageTranslate: translates a batch of texts into a target language with
// one "im_open_translate.batch_trans_text" request; nothing is stored.
// The texts and translations are the user's words: they are never logged.
//
// Logic thread only. Owned by MessageCenter, which forwards the engine's
// TranslateText; the answer is bound to a weak reference (an answer for a
// destroyed object is dropped).
#ifndef NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_TRANSLATE_H_
#define NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_TRANSLATE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/weak_ptr.h"

class MessageTranslate {
 public:
  static constexpr char kTranslateCommand[] = "im_open_translate.batch_trans_text";
  // The most bytes all texts of one batch may hold together.
  static constexpr size_t kMaxTotalBytes = 16000;
  static constexpr uint32_t kTranslateApi = 1204;

  using TranslateCallback = ModuleCallback<const std::map<std::string, std::string>&>;

  MessageTranslate() = default;
  MessageTranslate(const MessageTranslate&) = delete;
  MessageTranslate& operator=(const MessageTranslate&) = delete;

  void Init() {}
  void Uninit() {}

  // Answers once with a map from each non-empty text to its translation (a
  // text given twice keeps its first); 6017 for no texts, no target
  // language or more than kMaxTotalBytes; 7012 "translate text failed"
  // when the server's translations do not pair with the texts.
  void TranslateText(const std::vector<std::string>& texts, const std::string& source_language,
                     const std::string& target_language, TranslateCallback callback);

 private:
  void HandleBatchTranslateResponse(std::vector<std::string> texts, TranslateCallback callback, int32_t code,
                                    const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  base::WeakPtrFactory<MessageTranslate> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_TRANSLATE_MESSAGE_TRANSLATE_H_
