// PreciseMatch: one occurrence of a precise sensitive word in a text, as
// SensitiveWordPreciseFilter::FindMatches reports it. Plain value.
#ifndef NEROVA_CORE_SERVICES_WORDS_PRECISE_MATCH_H_
#define NEROVA_CORE_SERVICES_WORDS_PRECISE_MATCH_H_

#include <cstdint>
#include <string>

struct PreciseMatch {
  std::wstring word;   // the matched code points, lower-cased
  uint64_t word_id = 0;
  uint32_t start = 0;   // code-point index in the text
  uint32_t length = 0;  // in code points
};

#endif  // NEROVA_CORE_SERVICES_WORDS_PRECISE_MATCH_H_
