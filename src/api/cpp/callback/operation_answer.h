// The answers of a framed operation of the C++ interface, shared by the
// managers and the element operations: an argument error reported at once on
// the calling thread, and engine answers converted where the engine calls
// them and posted to the main queue under the callback's liveness check.
// |file| names the implementation in the "callback object has been
// destroyed" record. Free functions; any thread.
#ifndef NEROVA_API_CPP_CALLBACK_OPERATION_ANSWER_H_
#define NEROVA_API_CPP_CALLBACK_OPERATION_ANSWER_H_

#include <cstdint>
#include <string>
#include <utility>

#include "api/cpp/callback/main_queue_delivery.h"
#include "core/engine/im_engine_callbacks.h"
#include "nerova/V2KEVCallback.h"
#include "nerova/V2KEVString.h"

namespace v2kev {

inline constexpr int kInvalidParamCode = 6017;

// An argument error: OnError(6017, |text|) at once, not posted, not logged;
// nothing with a null callback.
template <typename Callback>
void RejectNow(Callback* callback, const char* text) {
  if (callback != nullptr) callback->OnError(kInvalidParamCode, text);
}

template <typename Callback>
void PostError(const char* file, const ObjectRef<Callback>& ref, int code, const std::string& message) {
  if (ref.object == nullptr) return;
  V2KEVString text(message.data(), message.size());
  PostToCallback(file, ref, [code, text](Callback* cb) { cb->OnError(code, text); });
}

template <typename T>
void PostValue(const char* file, const ObjectRef<V2KEVValueCallback<T>>& ref, T value) {
  PostToCallback(file, ref, [value = std::move(value)](V2KEVValueCallback<T>* cb) { cb->OnSuccess(value); });
}

template <typename Callback>
void PostSuccess(const char* file, const ObjectRef<Callback>& ref) {
  PostToCallback(file, ref, [](Callback* cb) { cb->OnSuccess(); });
}

// The engine answer of an operation without a value: OnError with the
// engine's code and text, or OnSuccess.
inline im::IMResultCallback<> PlainAnswer(const char* file, V2KEVCallback* callback) {
  auto ref = Capture(callback);
  return [file, ref](int32_t code, const std::string& message) {
    if (code != 0) return PostError(file, ref, code, message);
    PostSuccess(file, ref);
  };
}

}  // namespace v2kev

#endif  // NEROVA_API_CPP_CALLBACK_OPERATION_ANSWER_H_
