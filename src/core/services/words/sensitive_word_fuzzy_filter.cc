/*
 * Checks and rewrites texts with regular expressions that are compiled when they are added. A text
 * is widened once and handed to the patterns in the order of patterns_, while entries_, keyed by
 * the same pattern text, holds what each one needs. The two containers must hold the same
 * patterns, since at() throws for a missing key. A check stops at the first match; a replacement
 * passes its output on from pattern to pattern.
 */
#include "core/services/words/sensitive_word_fuzzy_filter.h"

#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"

SensitiveWordFuzzyFilter::SensitiveWordFuzzyFilter() = default;

SensitiveWordFuzzyFilter::~SensitiveWordFuzzyFilter() = default;

// AddWords only adds, so a list is exchanged for another by calling this first.
void SensitiveWordFuzzyFilter::Clear() {
  patterns_.clear();
  entries_.clear();
}

void SensitiveWordFuzzyFilter::AddWords(const std::vector<SensitiveWordEntry>& entries) {
  for (size_t index = 0; index < entries.size(); ++index) {
    const SensitiveWordEntry& entry = entries[index];
    std::wstring pattern = CommonUtil::Utf8ToWide(entry.word);
    // Tested before compiling, so a held pattern costs no second compilation. A refused pattern is
    // not stored, so its repeat is compiled and logged again.
    if (entries_.count(pattern) != 0) continue;
    std::string error;
    std::unique_ptr<BoundedRegex> regex = BoundedRegex::Compile(pattern, &error);
    if (regex == nullptr) {
      NEROVA_LOG(kLogError, "fuzzy sensitive word refused|index:%zu|word id:%llu|reason:%s", index,
                 static_cast<unsigned long long>(entry.word_id), error.c_str());
      continue;
    }
    Entry stored;
    stored.regex = std::move(regex);
    if (entry.action == SensitiveWordEntry::kReplace) stored.replacement = CommonUtil::Utf8ToWide(entry.replacement);
    stored.word_id = entry.word_id;
    // Copied here because the next line moves the string into the map as its key.
    patterns_.push_back(pattern);
    entries_.emplace(std::move(pattern), std::move(stored));
  }
}

bool SensitiveWordFuzzyFilter::CheckSensitiveWord(const std::string& text) const {
  if (patterns_.empty()) return false;
  const std::wstring wide = CommonUtil::Utf8ToWide(text);
  for (size_t index = 0; index < patterns_.size(); ++index) {
    const Entry& entry = entries_.at(patterns_[index]);
    const RegexMatcher::Result result = entry.regex->Find(wide);
    if (result == RegexMatcher::Result::kMatch) {
      NEROVA_LOG(kLogError, "blocked by sensitive word|word id:%llu", static_cast<unsigned long long>(entry.word_id));
      return true;
    }
    // A single search stays inside its budget by construction; should one
    // not, the pattern is reported and counts as absent.
    if (result == RegexMatcher::Result::kOverBudget) {
      NEROVA_LOG(kLogError, "fuzzy sensitive word over its step budget|index:%zu|word id:%llu", index,
                 static_cast<unsigned long long>(entry.word_id));
    }
  }
  return false;
}

std::string SensitiveWordFuzzyFilter::ReplaceSensitiveWord(const std::string& text) const {
  if (patterns_.empty()) return text;
  std::wstring current = CommonUtil::Utf8ToWide(text);
  std::wstring replaced;
  for (size_t index = 0; index < patterns_.size(); ++index) {
    const Entry& entry = entries_.at(patterns_[index]);
    if (!entry.regex->ReplaceAll(current, entry.replacement, &replaced)) {
      NEROVA_LOG(kLogError, "fuzzy sensitive word over its step budget|index:%zu|word id:%llu", index,
                 static_cast<unsigned long long>(entry.word_id));
    }
    // Makes this output the next pattern's input, also after a failed ReplaceAll. With a to b
    // followed by b to c, the text a ends as c.
    current.swap(replaced);
  }
  return CommonUtil::WideToUtf8(current);
}
