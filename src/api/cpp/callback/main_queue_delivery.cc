/*
 * Carries calls to app objects over to the main queue and reports the ones that came too late.
 * Whether the target still exists is decided when the queued closure runs, not when it is posted.
 * The text helpers serve callers that log or build bounded messages.
 */
#include "api/cpp/callback/main_queue_delivery.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "core/engine/im_engine.h"
#include "platform/system/main_queue_poster.h"

namespace v2kev {

void LogObjectGone(const char* file, bool is_listener) {
  im::IMEngine::GetInstance()->WriteLog(
      im::kLogLevelError, file, "operator()", __LINE__,
      is_listener ? "listener object has been destroyed" : "callback object has been destroyed");
}

void PostGuarded(const char* file, bool is_listener, const void* object, uint64_t token,
                 std::function<void()> call) {
  // The closure keeps the bare |file| pointer, so that text must outlive the task, as a literal
  // does.
  platform::MainQueuePoster::GetInstance()->PostServedTask(
      [file, is_listener, object, token, call = std::move(call)]() {
        CallGuarded(file, is_listener, object, token, call);
      });
}

std::string FormatBoundedString(const char* format, ...) {
  if (format == nullptr) return std::string();
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf returns the full length needed: 1023 characters fit, 1024 give an empty string, not
  // a cut one.
  int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (written < 0 || written >= static_cast<int>(sizeof(buffer))) return std::string();
  return std::string(buffer, static_cast<size_t>(written));
}

void LogError(const char* file, const char* function, int line, const std::string& text) {
  im::IMEngine::GetInstance()->WriteLog(im::kLogLevelError, file, function, line, text);
}

}  // namespace v2kev
