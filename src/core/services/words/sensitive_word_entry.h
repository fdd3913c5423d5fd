// SensitiveWordEntry: one word of the server's sensitive-word list, as the
// word-list answer and the cache file carry it. Plain value.
#ifndef NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_ENTRY_H_
#define NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_ENTRY_H_

#include <cstdint>
#include <string>

struct SensitiveWordEntry {
  // Match types.
  static constexpr int32_t kPrecise = 1;  // the word matched literally (ASCII case ignored)
  static constexpr int32_t kFuzzy = 2;    // the word is a regular expression
  // Actions.
  static constexpr int32_t kBlock = 1;    // refuse the text
  static constexpr int32_t kReplace = 2;  // replace the word by |replacement|

  uint64_t word_id = 0;
  int32_t match_type = kPrecise;
  std::string word;  // UTF-8
  int32_t action = kBlock;
  std::string replacement;  // UTF-8

  bool operator==(const SensitiveWordEntry&) const = default;
};

#endif  // NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_ENTRY_H_
