// How results and events reach app objects: a closure posted to the main
// queue that calls the object only when the registration captured earlier is
// still alive (KEVCallbackChecker), else logs that the object is gone.
//
// Capture the object's identity (ObjectRef) on the thread that received the
// pointer from the app, before any engine work, so that a later object at the
// same address is never mistaken for it.
#ifndef NEROVA_API_CPP_CALLBACK_MAIN_QUEUE_DELIVERY_H_
#define NEROVA_API_CPP_CALLBACK_MAIN_QUEUE_DELIVERY_H_

#include <cstdint>
#include <functional>
#include <string>

#include "api/cpp/callback/kev_callback_checker.h"

namespace v2kev {

template <typename T>
struct ObjectRef {
  T* object = nullptr;
  uint64_t token = KEVCallbackChecker::kNoToken;
};

template <typename T>
ObjectRef<T> Capture(T* object) {
  return ObjectRef<T>{object, object ? KEVCallbackChecker::GetInstance()->TokenOf(object) : KEVCallbackChecker::kNoToken};
}

// Posts |call| to the main queue; there it runs with |ref.object| pinned
// when that object is still alive, else "callback object has been destroyed"
// (or "listener object has been destroyed") is logged at error level under
// |file|.
void PostGuarded(const char* file, bool is_listener, const void* object, uint64_t token,
                 std::function<void()> call);

template <typename T, typename F>
void PostToCallback(const char* file, const ObjectRef<T>& ref, F call) {
  if (ref.object == nullptr) return;
  T* object = ref.object;
  PostGuarded(file, false, object, ref.token, [object, call = std::move(call)]() { call(object); });
}

// Runs |call| at once on the main queue's thread with the same guard (used by
// closures that already run there, for each listener of a snapshot).
// Logs that the object a call was meant for is gone (see PostGuarded).
void LogObjectGone(const char* file, bool is_listener);

template <typename Call>
bool CallGuarded(const char* file, bool is_listener, const void* object, uint64_t token, const Call& call) {
  if (KEVCallbackChecker::GetInstance()->CallIfAlive(object, token, call)) return true;
  LogObjectGone(file, is_listener);
  return false;
}

// Printf-style into a 1024-byte buffer; empty when it does not fit.
std::string FormatBoundedString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes |text| at error level (6) with |file| and |function|.
void LogError(const char* file, const char* function, int line, const std::string& text);

}  // namespace v2kev

#endif  // NEROVA_API_CPP_CALLBACK_MAIN_QUEUE_DELIVERY_H_
