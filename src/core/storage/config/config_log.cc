/*
 * Builds printf-style text of any length and writes it to stderr as one line, dropping levels
 * below warning.
 */
#include "core/storage/config/config_log.h"

#include <cstdarg>
#include <cstdio>

void ConfigLog(int level, const char* file, const char* func, int line, const std::string& text) {
  if (level < kConfigLogWarn) return;
  std::fprintf(stderr, "[%d] %s:%d %s| %s\n", level, file, line, func, text.c_str());
}

std::string ConfigFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[512];
  int n = std::vsnprintf(small, sizeof(small), format, args);
  va_end(args);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < sizeof(small)) return std::string(small, static_cast<size_t>(n));
  std::string out(static_cast<size_t>(n) + 1, '\0');
  // The first pass used up the argument list, so it is started again; the extra byte holds the
  // terminator, which resize then cuts off.
  va_start(args, format);
  std::vsnprintf(out.data(), out.size(), format, args);
  va_end(args);
  out.resize(static_cast<size_t>(n));
  return out;
}
