// Small text helpers shared by the ToString forms of the im value types:
// printf-style formatting into a std::string and the joins that several
// forms use. Stateless; safe on any thread. Not part of the public headers.
#ifndef NEROVA_CORE_MODEL_INTERNAL_TEXT_FORMAT_H_
#define NEROVA_CORE_MODEL_INTERNAL_TEXT_FORMAT_H_

#include <cstdint>
#include <string>

namespace im {
namespace internal {

// printf rules; the result is never cut short.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The printf conversions "%llu"/"%lld" want exactly these types.
inline unsigned long long Ull(uint64_t value) { return value; }
inline long long Ll(int64_t value) { return value; }

// Appends each element's text followed by |suffix|, or joined with |separator|.
template <typename Container, typename ToText>
std::string EachFollowedBy(const Container& items, const char* suffix, ToText to_text) {
  std::string out;
  for (const auto& item : items) {
    out += to_text(item);
    out += suffix;
  }
  return out;
}

template <typename Container, typename ToText>
std::string Join(const Container& items, const char* separator, ToText to_text) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    first = false;
    out += to_text(item);
  }
  return out;
}

}  // namespace internal
}  // namespace im

#endif  // NEROVA_CORE_MODEL_INTERNAL_TEXT_FORMAT_H_
