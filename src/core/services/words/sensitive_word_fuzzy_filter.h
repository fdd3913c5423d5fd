// SensitiveWordFuzzyFilter: the fuzzy sensitive words, regular expressions
// in ECMAScript syntax matched as written (case included) against texts of
// Unicode code points. Checks report the first pattern, in the order the
// patterns were added, that occurs in a text; replacement runs every
// pattern in that order over the result of the previous one.
//
// The patterns come from the server, so none may hang or crash the
// process: they are compiled by RegexCompiler and run by a matcher whose
// work is linear in the text (BoundedRegex). A pattern that cannot run that
// way (back-references, lookahead, too large) or that is not valid is
// refused when added, and logged by its index in the list and its word ID,
// never by its text.
//
// Owned by SensitiveWordFilter; logic thread only.
#ifndef NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_FUZZY_FILTER_H_
#define NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_FUZZY_FILTER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/services/words/regex/bounded_regex.h"
#include "core/services/words/sensitive_word_entry.h"

class SensitiveWordFuzzyFilter {
 public:
  SensitiveWordFuzzyFilter();
  SensitiveWordFuzzyFilter(const SensitiveWordFuzzyFilter&) = delete;
  SensitiveWordFuzzyFilter& operator=(const SensitiveWordFuzzyFilter&) = delete;
  ~SensitiveWordFuzzyFilter();

  // Adds the patterns of |entries| that are not held yet (a pattern keeps
  // its first entry). An entry with action 2 replaces matches by its
  // replacement; any other action by nothing.
  void AddWords(const std::vector<SensitiveWordEntry>& entries);
  void Clear();
  bool empty() const { return patterns_.empty(); }
  size_t size() const { return patterns_.size(); }

  // True (logged with the word ID) when a pattern occurs in |text|.
  bool CheckSensitiveWord(const std::string& text) const;
  // |text| with every match of every pattern replaced, in pattern order. A
  // pattern that runs out of its step budget (logged) leaves the rest of
  // the text after its last match as it was.
  std::string ReplaceSensitiveWord(const std::string& text) const;

 private:
  struct Entry {
    std::unique_ptr<BoundedRegex> regex;
    std::wstring replacement;
    uint64_t word_id = 0;
  };

  std::vector<std::wstring> patterns_;  // in the order they were added
  std::map<std::wstring, Entry> entries_;
};

#endif  // NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_FUZZY_FILTER_H_
