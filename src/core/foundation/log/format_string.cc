#include "core/foundation/log/format_string.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

std::string FormatString(const char* format, ...) {
  if (format == nullptr) return "";
  char small[1024];  // vsnprintf ends what it writes: no need to clear it first
  va_list args;
  va_start(args, format);
  int n = vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  // A negative report reads as a very large size and takes the long path.
  if (static_cast<unsigned>(n) <= sizeof(small) - 1) return std::string(small, n);

  constexpr std::size_t kLargeSize = 32768;
  std::unique_ptr<char[]> large(new (std::nothrow) char[kLargeSize]);
  if (!large) return "Alloc log buffer failed";
  va_start(args, format);
  n = vsnprintf(large.get(), kLargeSize, format, args);
  va_end(args);
  if (static_cast<unsigned>(n) <= kLargeSize - 1) return std::string(large.get(), n);
  char note[128];
  snprintf(note, sizeof(note), "FormatString failed because of log line too large: %d", n);
  return note;
}
