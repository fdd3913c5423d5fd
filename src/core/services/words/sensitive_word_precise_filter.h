// SensitiveWordPreciseFilter: finds the precise sensitive words (matched
// literally, ASCII letters without regard to case) in a text of Unicode
// code points, and replaces those that have a replacement.
//
// Matching rule: from each position, left to right, the shortest word that
// starts there wins; a word whose end carries the whole-word flag does not
// count when an ASCII lower-case letter (after lower-casing) touches it on
// either side, and the position then moves on by one; after a match the
// scan goes on right after it, so matches never overlap.
//
// The words form an Aho-Corasick automaton over the reversed words: one
// right-to-left pass gives, for every position, the shortest word that
// starts there (the shortest output of the automaton's state), and one
// left-to-right pass picks the matches. Both passes are linear in the text,
// whatever the words (no rescanning of a long word at every position).
//
// Owned by SensitiveWordFilter; logic thread only.
#ifndef NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_PRECISE_FILTER_H_
#define NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_PRECISE_FILTER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/services/words/precise_match.h"
#include "core/services/words/sensitive_word_entry.h"

class SensitiveWordPreciseFilter {
 public:
  // Server configuration key: 1 turns the whole-word rule off.
  static constexpr char kDisableWholeWordKey[] = "disable_check_sensitive_word_matched_completely";

  SensitiveWordPreciseFilter();
  SensitiveWordPreciseFilter(const SensitiveWordPreciseFilter&) = delete;
  SensitiveWordPreciseFilter& operator=(const SensitiveWordPreciseFilter&) = delete;
  ~SensitiveWordPreciseFilter();

  // Rebuilds the filter from |entries| (whatever their match type). An entry
  // with action 2 gives its word a replacement, the first such entry of a
  // word winning; the word ID of a word is its last entry's. A word of two
  // or more code points that begins and ends with an ASCII letter gets the
  // whole-word flag unless the server configuration disables it. Empty
  // words are left out.
  void SetWords(const std::vector<SensitiveWordEntry>& entries);
  void Clear();
  bool empty() const { return nodes_.size() <= 1; }

  // True (logged with the first match's word ID) when a word occurs.
  bool CheckSensitiveWord(const std::string& text) const;
  // |text| with each match that has a replacement replaced; the text
  // outside the matches keeps its case.
  std::string ReplaceSensitiveWord(const std::string& text) const;
  std::vector<PreciseMatch> FindMatches(const std::string& text) const;

 private:
  // The automaton's hot part, walked for every code point.
  struct Node {
    uint32_t fail = 0;
    uint32_t edges_begin = 0;  // children in edges_[edges_begin, edges_end), by code point
    uint32_t edges_end = 0;
    // The word-end node of least depth among this node and its failure
    // chain, 0 when none: the shortest word that ends the reversed input.
    uint32_t shortest = 0;
  };
  // The rest of a node, read only where a word ends.
  struct NodeInfo {
    uint32_t depth = 0;
    bool word_end = false;
    bool whole_word = false;
    int32_t replacement = -1;  // index into replacements_
    uint64_t word_id = 0;
    std::wstring word;  // the word, lower-cased, on word-end nodes
  };
  struct Edge {
    uint32_t code_point;
    uint32_t target;
  };
  // A match: the word-end node and where it starts.
  struct Hit {
    uint32_t node;
    uint32_t start;
  };

  // The shallowest nodes (they are numbered breadth first), as many as
  // kDenseBytes hold, have a full transition row for the ASCII code points
  // that occur in the words (one column each, ascii_column_), so most steps
  // are one table read. An ASCII code point in no word always leads to the
  // root.
  static constexpr size_t kDenseBytes = 1u << 20;
  static constexpr uint32_t kAscii = 128;

  // For each position of |lowered|: the node of the shortest word that
  // starts there, or 0.
  std::vector<uint32_t> ShortestWordAt(const std::wstring& lowered) const;
  std::vector<Hit> FindHits(const std::wstring& lowered, bool first_only) const;
  uint32_t Child(uint32_t node, uint32_t code_point) const;
  uint32_t Next(uint32_t state, uint32_t code_point) const;
  // Numbers the trie of |children| (built with |info|) breadth first into
  // nodes_, info_ and edges_.
  void Renumber(std::vector<std::vector<Edge>>* children, std::vector<NodeInfo>* info);
  void BuildFailureLinks();
  void BuildDenseRows();

  std::vector<Node> nodes_;  // nodes_[0] is the root
  std::vector<NodeInfo> info_;
  std::vector<Edge> edges_;
  std::vector<uint32_t> shortest_;  // nodes_[i].shortest, packed for the scan
  uint8_t ascii_column_[kAscii] = {};  // 0: in no word
  uint32_t dense_width_ = 1;
  uint32_t dense_states_ = 0;
  std::vector<uint32_t> dense_;  // dense_states_ rows of dense_width_ next states
  std::vector<std::wstring> replacements_;
};

#endif  // NEROVA_CORE_SERVICES_WORDS_SENSITIVE_WORD_PRECISE_FILTER_H_
