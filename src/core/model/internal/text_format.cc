/*
 * Formats printf-style text into a string in one pass for short results and two for long ones,
 * using a 512-byte stack buffer first.
 */
#include "core/model/internal/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace im {
namespace internal {

std::string Format(const char* format, ...) {
  char stack_buffer[512];
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so the second pass needs its own copy.
  va_copy(copy, args);
  int needed = std::vsnprintf(stack_buffer, sizeof(stack_buffer), format, args);
  va_end(args);
  std::string out;
  if (needed < 0) {
    va_end(copy);
    return out;
  }
  // The length excludes the terminator: 511 characters fit, 512 take the second pass.
  if (static_cast<size_t>(needed) < sizeof(stack_buffer)) {
    out.assign(stack_buffer, static_cast<size_t>(needed));
  } else {
    out.resize(static_cast<size_t>(needed));
    std::vsnprintf(out.data(), out.size() + 1, format, copy);
  }
  va_end(copy);
  return out;
}

}  // namespace internal
}  // namespace im
