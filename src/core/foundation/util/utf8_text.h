// Small text helpers shared by the JSON reader and CommonUtil: the value of a
// hexadecimal digit, and the UTF-8 bytes of one code point. Header-only and
// stateless; any thread.
#ifndef NEROVA_CORE_FOUNDATION_UTIL_UTF8_TEXT_H_
#define NEROVA_CORE_FOUNDATION_UTIL_UTF8_TEXT_H_

#include <cstdint>
#include <string>

namespace utf8_text {

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends the UTF-8 form of |cp| (at most 0x10FFFF; the callers check).
inline void AppendCodePoint(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace utf8_text

#endif  // NEROVA_CORE_FOUNDATION_UTIL_UTF8_TEXT_H_
