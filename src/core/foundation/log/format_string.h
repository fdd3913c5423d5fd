// FormatString: printf-style formatting into a std::string, the builder of
// every log message ("short phrase|key:value|key:value"). Re-entrant; no
// shared state; never fails: a text of 32768 bytes or more becomes the
// "FormatString failed because of log line too large: %d" text.
#ifndef NEROVA_CORE_FOUNDATION_LOG_FORMAT_STRING_H_
#define NEROVA_CORE_FOUNDATION_LOG_FORMAT_STRING_H_

#include <string>

// A null format gives "". Texts up to 1023 bytes are formatted on the stack;
// up to 32767 bytes through one temporary heap buffer.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // NEROVA_CORE_FOUNDATION_LOG_FORMAT_STRING_H_
