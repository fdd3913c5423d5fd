// The shared pieces of the friendship manager's two source files: its log
// file name, the logged argument refusal, and the engine answers that
// convert a result and post it to the main queue. Free functions; any
// thread.
#ifndef NEROVA_API_CPP_MANAGER_FRIENDSHIP_ANSWERS_H_
#define NEROVA_API_CPP_MANAGER_FRIENDSHIP_ANSWERS_H_

#include <string>
#include <utility>

#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/callback/operation_answer.h"

namespace v2kev_friendship {

inline constexpr char kFile[] = "V2KEVFriendshipManagerImpl.cpp";

// Logs |text| under |function| and reports it at once with 6017.
template <typename Callback>
void Reject(const char* function, int line, Callback* callback, const char* text) {
  v2kev::LogError(kFile, function, line, text);
  v2kev::RejectNow(callback, text);
}

// An engine answer carrying |Result|: OnError with the engine's code and
// text, or OnSuccess with |convert|(result), converted on the engine's
// thread whether or not a callback was given.
template <typename T, typename Result, typename Convert>
auto ValueAnswer(V2KEVValueCallback<T>* callback, Convert convert) {
  auto ref = v2kev::Capture(callback);
  return [ref, convert](int32_t code, const std::string& message, Result result) {
    if (code != 0) return v2kev::PostError(kFile, ref, code, message);
    T value = convert(result);
    if (ref.object != nullptr) v2kev::PostValue(kFile, ref, std::move(value));
  };
}

}  // namespace v2kev_friendship

#endif  // NEROVA_API_CPP_MANAGER_FRIENDSHIP_ANSWERS_H_
