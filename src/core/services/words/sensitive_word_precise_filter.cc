/*
 * Finds literal words by walking a text backwards through an automaton of the reversed words, then
 * picking the matches forwards. SetWords builds a trie in local vectors and passes it through
 * Renumber, BuildFailureLinks and BuildDenseRows; the order matters, since the links rely on
 * breadth-first numbers and the dense rows on the links. Checks, replacements and match lists all
 * lower-case the text and go through FindHits. Number 0 is the root and also stands for no child
 * and no word.
 */
#include "core/services/words/sensitive_word_precise_filter.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/storage/config/system_config.h"

// Depths and start positions count wstring elements, so one element has to be one code point.
// Where wchar_t has 16 bits, as on Windows, the build stops here.
static_assert(sizeof(wchar_t) == 4, "texts are handled as 32-bit code points");

namespace {

// Only a to z count as touching a word: under the whole-word rule cat is passed over in cats but
// found in cat5.
bool IsAsciiLower(wchar_t c) { return c >= L'a' && c <= L'z'; }

// Lower-cases A to Z only, so the code points keep their positions.
std::wstring Lowered(const std::string& text) {
  std::string copy = text;
  CommonUtil::ToLower(&copy);
  return CommonUtil::Utf8ToWide(copy);
}

// Children with more edges than this are searched by bisection.
constexpr uint32_t kLinearEdges = 8;

}  // namespace

SensitiveWordPreciseFilter::SensitiveWordPreciseFilter() { Clear(); }

SensitiveWordPreciseFilter::~SensitiveWordPreciseFilter() = default;

// Leaves a lone root rather than no node, so that state 0 can be indexed and empty() holds. With
// every column back at 0, Next returns the root for ASCII before it would read the empty dense_.
void SensitiveWordPreciseFilter::Clear() {
  nodes_.assign(1, Node());
  info_.assign(1, NodeInfo());
  edges_.clear();
  shortest_.assign(1, 0);
  std::fill(std::begin(ascii_column_), std::end(ascii_column_), 0);
  dense_width_ = 1;
  dense_states_ = 0;
  dense_.clear();
  replacements_.clear();
}

void SensitiveWordPreciseFilter::SetWords(const std::vector<SensitiveWordEntry>& entries) {
  Clear();
  // Read once per build, so a changed setting takes effect at the next SetWords.
  const bool whole_word_rule = SystemConfig::GetInstance()->GetServerConfigUInt64(kDisableWholeWordKey) == 0;
  // The trie of the reversed words, numbered as nodes are made.
  std::vector<std::vector<Edge>> children(1);
  std::vector<NodeInfo> info(1);
  std::unordered_map<uint64_t, uint32_t> child_of;  // (node << 32 | code point) -> child
  for (const SensitiveWordEntry& entry : entries) {
    std::wstring word = Lowered(entry.word);
    if (word.empty()) continue;
    uint32_t node = 0;
    // Walks from the last code point, so words with a common ending share nodes: ab and cb share
    // the one for b.
    for (auto it = word.rbegin(); it != word.rend(); ++it) {
      const auto code_point = static_cast<uint32_t>(*it);
      const uint64_t key = (uint64_t{node} << 32) | code_point;
      auto found = child_of.find(key);
      if (found != child_of.end()) {
        node = found->second;
        continue;
      }
      const auto child = static_cast<uint32_t>(info.size());
      NodeInfo fresh;
      fresh.depth = info[node].depth + 1;
      info.push_back(std::move(fresh));
      children.emplace_back();
      children[node].push_back(Edge{code_point, child});
      child_of.emplace(key, child);
      node = child;
    }
    NodeInfo& end = info[node];
    end.word_end = true;
    end.word_id = entry.word_id;
    if (entry.action == SensitiveWordEntry::kReplace && end.replacement < 0) {
      end.replacement = static_cast<int32_t>(replacements_.size());
      replacements_.push_back(CommonUtil::Utf8ToWide(entry.replacement));
    }
    if (whole_word_rule && word.size() >= 2 && IsAsciiLower(word.front()) && IsAsciiLower(word.back())) {
      end.whole_word = true;
    }
    end.word = std::move(word);
  }
  Renumber(&children, &info);
  BuildFailureLinks();
  BuildDenseRows();
}

// Gives shallower nodes smaller numbers than deeper ones; order is both the queue and the result.
// Edges point to nodes with larger numbers, so all numbers are assigned before the second loop
// copies the edges. The sorting is what lets Child bisect. The records in info are moved from and
// not usable afterwards.
void SensitiveWordPreciseFilter::Renumber(std::vector<std::vector<Edge>>* children, std::vector<NodeInfo>* info) {
  const size_t count = info->size();
  std::vector<uint32_t> order;  // old numbers, breadth first
  std::vector<uint32_t> renumbered(count, 0);
  order.reserve(count);
  order.push_back(0);
  for (size_t head = 0; head < order.size(); ++head) {
    std::vector<Edge>& edges = (*children)[order[head]];
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.code_point < b.code_point; });
    for (const Edge& edge : edges) {
      renumbered[edge.target] = static_cast<uint32_t>(order.size());
      order.push_back(edge.target);
    }
  }
  nodes_.assign(count, Node());
  info_.assign(count, NodeInfo());
  edges_.clear();
  edges_.reserve(count - 1);
  for (size_t i = 0; i < count; ++i) {
    info_[i] = std::move((*info)[order[i]]);
    nodes_[i].edges_begin = static_cast<uint32_t>(edges_.size());
    for (const Edge& edge : (*children)[order[i]]) edges_.push_back(Edge{edge.code_point, renumbered[edge.target]});
    nodes_[i].edges_end = static_cast<uint32_t>(edges_.size());
  }
}

// Answers 0 when there is no such child, which is unambiguous because the root is nobody's child.
uint32_t SensitiveWordPreciseFilter::Child(uint32_t node, uint32_t code_point) const {
  const Node& n = nodes_[node];
  const Edge* begin = edges_.data() + n.edges_begin;
  const Edge* end = edges_.data() + n.edges_end;
  if (n.edges_end - n.edges_begin <= kLinearEdges) {
    for (const Edge* e = begin; e != end; ++e) {
      if (e->code_point == code_point) return e->target;
    }
    return 0;
  }
  const Edge* e = std::lower_bound(begin, end, code_point,
                                   [](const Edge& edge, uint32_t value) { return edge.code_point < value; });
  return e != end && e->code_point == code_point ? e->target : 0;
}

// Follows failure links until a child fits or the root is reached. For ASCII the walk stops at the
// first state with a dense row, whose entry already holds the final answer. Once words are loaded
// the root has such a row, so the loop ends.
uint32_t SensitiveWordPreciseFilter::Next(uint32_t state, uint32_t code_point) const {
  if (code_point < kAscii) {
    const uint32_t column = ascii_column_[code_point];
    if (column == 0) return 0;
    for (; state >= dense_states_; state = nodes_[state].fail) {
      const uint32_t next = Child(state, code_point);
      if (next != 0) return next;
    }
    return dense_[state * dense_width_ + column];
  }
  for (;;) {
    const uint32_t next = Child(state, code_point);
    if (next != 0 || state == 0) return next;
    state = nodes_[state].fail;
  }
}

// For the words a and ab the reversed paths are a (node 1) and b, a (nodes 2 and 3). Node 3 fails
// to node 1 and inherits its shortest, so where ab starts the shorter a is reported.
void SensitiveWordPreciseFilter::BuildFailureLinks() {
  // Nodes are numbered breadth first, so a node's failure target (always
  // shallower) is done before the node.
  for (uint32_t u = 0; u < nodes_.size(); ++u) {
    Node& node = nodes_[u];
    if (u != 0) {
      // An inherited word ends on a shallower node, so it is shorter than a word ending here and
      // goes first.
      const uint32_t inherited = nodes_[node.fail].shortest;
      node.shortest = inherited != 0 ? inherited : (info_[u].word_end ? u : 0);
    }
    for (uint32_t e = node.edges_begin; e < node.edges_end; ++e) {
      const Edge edge = edges_[e];
      uint32_t fail = 0;
      if (u != 0) {
        for (uint32_t f = node.fail;; f = nodes_[f].fail) {
          fail = Child(f, edge.code_point);
          if (fail != 0 || f == 0) break;
        }
      }
      nodes_[edge.target].fail = fail;
    }
  }
}

// Column 0 is kept for ASCII code points in no word. With 26 letters in use the width is 27, and
// 262144 / 27 allows 9709 rows; deeper nodes are stepped through Child.
void SensitiveWordPreciseFilter::BuildDenseRows() {
  shortest_.resize(nodes_.size());
  for (size_t i = 0; i < nodes_.size(); ++i) shortest_[i] = nodes_[i].shortest;
  std::vector<uint32_t> columns;  // column -> code point
  columns.push_back(0);
  for (const Edge& edge : edges_) {
    if (edge.code_point < kAscii && ascii_column_[edge.code_point] == 0) {
      ascii_column_[edge.code_point] = static_cast<uint8_t>(columns.size());
      columns.push_back(edge.code_point);
    }
  }
  dense_width_ = static_cast<uint32_t>(columns.size());
  dense_states_ = static_cast<uint32_t>(std::min<size_t>(nodes_.size(), kDenseBytes / sizeof(uint32_t) / dense_width_));
  dense_.assign(static_cast<size_t>(dense_states_) * dense_width_, 0);
  for (uint32_t u = 0; u < dense_states_; ++u) {
    for (uint32_t column = 1; column < dense_width_; ++column) {
      uint32_t next = Child(u, columns[column]);
      // A node's failure target has a smaller number, so its row is done.
      if (next == 0 && u != 0) next = dense_[nodes_[u].fail * dense_width_ + column];
      dense_[u * dense_width_ + column] = next;
    }
  }
}

// Reads right to left to suit the reversed words. With b as node 1 and ab as node 2, the text xab
// gives 0, 2, 1.
std::vector<uint32_t> SensitiveWordPreciseFilter::ShortestWordAt(const std::wstring& lowered) const {
  std::vector<uint32_t> at(lowered.size(), 0);
  uint32_t state = 0;
  for (size_t i = lowered.size(); i-- > 0;) {
    const auto code_point = static_cast<uint32_t>(lowered[i]);
    state = Next(state, code_point);
    at[i] = shortest_[state];
  }
  return at;
}

// In xab with the words b and ab, the whole-word rule rejects ab at 1 because x touches it, and
// the scan then finds b at 2. With the rule off it takes ab and goes on at 3, past the b.
std::vector<SensitiveWordPreciseFilter::Hit> SensitiveWordPreciseFilter::FindHits(const std::wstring& lowered,
                                                                                  bool first_only) const {
  std::vector<Hit> hits;
  if (empty()) return hits;
  const std::vector<uint32_t> at = ShortestWordAt(lowered);
  const size_t n = lowered.size();
  for (size_t p = 0; p < n;) {
    const uint32_t node = at[p];
    if (node == 0) {
      ++p;
      continue;
    }
    const size_t length = info_[node].depth;
    if (info_[node].whole_word &&
        ((p > 0 && IsAsciiLower(lowered[p - 1])) || (p + length < n && IsAsciiLower(lowered[p + length])))) {
      ++p;
      continue;
    }
    hits.push_back(Hit{node, static_cast<uint32_t>(p)});
    if (first_only) break;
    p += length;
  }
  return hits;
}

// Starts and lengths are counted in code points, not in UTF-8 bytes, and the word is given in
// lower case.
std::vector<PreciseMatch> SensitiveWordPreciseFilter::FindMatches(const std::string& text) const {
  std::vector<PreciseMatch> matches;
  for (const Hit& hit : FindHits(Lowered(text), false)) {
    const NodeInfo& node = info_[hit.node];
    matches.push_back(PreciseMatch{node.word, node.word_id, hit.start, node.depth});
  }
  return matches;
}

bool SensitiveWordPreciseFilter::CheckSensitiveWord(const std::string& text) const {
  if (empty()) return false;
  // Stops picking at the first match, though the backward pass still covers the whole text.
  std::vector<Hit> hits = FindHits(Lowered(text), true);
  if (hits.empty()) return false;
  NEROVA_LOG(kLogError, "blocked by sensitive word|word id:%llu",
             static_cast<unsigned long long>(info_[hits[0].node].word_id));
  return true;
}

std::string SensitiveWordPreciseFilter::ReplaceSensitiveWord(const std::string& text) const {
  if (empty()) return text;
  const std::vector<Hit> hits = FindHits(Lowered(text), false);
  const bool any = std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return info_[h.node].replacement >= 0; });
  if (!any) return text;
  // Lower-casing changed no length, so the positions hold in the original.
  const std::wstring original = CommonUtil::Utf8ToWide(text);
  std::wstring out;
  out.reserve(original.size());
  // The end of the last replaced match. A match without a replacement does not move it, so its
  // text goes out with the next stretch. Replacing ab by * in 1ab2 appends 1 and *, sets this to
  // 3, and the tail adds 2.
  size_t copied = 0;
  for (const Hit& hit : hits) {
    const NodeInfo& node = info_[hit.node];
    if (node.replacement < 0) continue;
    out.append(original, copied, hit.start - copied);
    out.append(replacements_[static_cast<size_t>(node.replacement)]);
    copied = hit.start + node.depth;
  }
  out.append(original, copied, std::wstring::npos);
  return CommonUtil::WideToUtf8(out);
}
