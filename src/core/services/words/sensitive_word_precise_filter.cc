#include "core/services/words/sensitive_word_precise_filter.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/storage/config/system_config.h"

static_assert(sizeof(wchar_t) == 4, "texts are handled as 32-bit code points");

namespace {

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

void SensitiveWordPreciseFilter::Clear() {
  nodes_.assign(1, Node());
  edges_.clear();
  root_ascii_.fill(0);
  replacements_.clear();
}

void SensitiveWordPreciseFilter::SetWords(const std::vector<SensitiveWordEntry>& entries) {
  Clear();
  const bool whole_word_rule = SystemConfig::GetInstance()->GetServerConfigUInt64(kDisableWholeWordKey) == 0;
  std::vector<std::vector<Edge>> children(1);
  std::unordered_map<uint64_t, uint32_t> child_of;  // (node << 32 | code point) -> child
  for (const SensitiveWordEntry& entry : entries) {
    std::wstring word = Lowered(entry.word);
    if (word.empty()) continue;
    uint32_t node = 0;
    for (auto it = word.rbegin(); it != word.rend(); ++it) {
      const auto code_point = static_cast<uint32_t>(*it);
      const uint64_t key = (uint64_t{node} << 32) | code_point;
      auto found = child_of.find(key);
      if (found != child_of.end()) {
        node = found->second;
        continue;
      }
      const auto child = static_cast<uint32_t>(nodes_.size());
      Node fresh;
      fresh.depth = nodes_[node].depth + 1;
      nodes_.push_back(std::move(fresh));
      children.emplace_back();
      children[node].push_back(Edge{code_point, child});
      child_of.emplace(key, child);
      node = child;
    }
    Node& end = nodes_[node];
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
  BuildEdges(children);
  BuildFailureLinks();
}

void SensitiveWordPreciseFilter::BuildEdges(const std::vector<std::vector<Edge>>& children) {
  for (size_t i = 0; i < children.size(); ++i) {
    std::vector<Edge> sorted = children[i];
    std::sort(sorted.begin(), sorted.end(),
              [](const Edge& a, const Edge& b) { return a.code_point < b.code_point; });
    nodes_[i].edges_begin = static_cast<uint32_t>(edges_.size());
    edges_.insert(edges_.end(), sorted.begin(), sorted.end());
    nodes_[i].edges_end = static_cast<uint32_t>(edges_.size());
  }
  for (uint32_t e = nodes_[0].edges_begin; e < nodes_[0].edges_end; ++e) {
    if (edges_[e].code_point < root_ascii_.size()) root_ascii_[edges_[e].code_point] = edges_[e].target;
  }
}

uint32_t SensitiveWordPreciseFilter::Child(uint32_t node, uint32_t code_point) const {
  if (node == 0 && code_point < root_ascii_.size()) return root_ascii_[code_point];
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

void SensitiveWordPreciseFilter::BuildFailureLinks() {
  // Breadth first, so a node's failure target (always shallower) is done
  // before the node.
  std::vector<uint32_t> queue;
  queue.reserve(nodes_.size());
  queue.push_back(0);
  for (size_t head = 0; head < queue.size(); ++head) {
    const uint32_t u = queue[head];
    Node& node = nodes_[u];
    if (u != 0) {
      const uint32_t inherited = nodes_[node.fail].shortest;
      node.shortest = inherited != 0 ? inherited : (node.word_end ? u : 0);
    }
    for (uint32_t e = node.edges_begin; e < node.edges_end; ++e) {
      const Edge edge = edges_[e];
      uint32_t fail = 0;
      if (u != 0) {
        for (uint32_t f = nodes_[u].fail;; f = nodes_[f].fail) {
          fail = Child(f, edge.code_point);
          if (fail != 0 || f == 0) break;
        }
      }
      nodes_[edge.target].fail = fail;
      queue.push_back(edge.target);
    }
  }
}

std::vector<uint32_t> SensitiveWordPreciseFilter::ShortestWordAt(const std::wstring& lowered) const {
  std::vector<uint32_t> at(lowered.size(), 0);
  uint32_t state = 0;
  for (size_t i = lowered.size(); i-- > 0;) {
    const auto code_point = static_cast<uint32_t>(lowered[i]);
    for (;;) {
      const uint32_t next = Child(state, code_point);
      if (next != 0) {
        state = next;
        break;
      }
      if (state == 0) break;
      state = nodes_[state].fail;
    }
    at[i] = nodes_[state].shortest;
  }
  return at;
}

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
    const size_t length = nodes_[node].depth;
    if (nodes_[node].whole_word &&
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

std::vector<PreciseMatch> SensitiveWordPreciseFilter::FindMatches(const std::string& text) const {
  std::vector<PreciseMatch> matches;
  for (const Hit& hit : FindHits(Lowered(text), false)) {
    const Node& node = nodes_[hit.node];
    matches.push_back(PreciseMatch{node.word, node.word_id, hit.start, node.depth});
  }
  return matches;
}

bool SensitiveWordPreciseFilter::CheckSensitiveWord(const std::string& text) const {
  if (empty()) return false;
  std::vector<Hit> hits = FindHits(Lowered(text), true);
  if (hits.empty()) return false;
  NEROVA_LOG(kLogError, "blocked by sensitive word|word id:%llu",
             static_cast<unsigned long long>(nodes_[hits[0].node].word_id));
  return true;
}

std::string SensitiveWordPreciseFilter::ReplaceSensitiveWord(const std::string& text) const {
  if (empty()) return text;
  const std::vector<Hit> hits = FindHits(Lowered(text), false);
  const bool any = std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return nodes_[h.node].replacement >= 0; });
  if (!any) return text;
  // Lower-casing changed no length, so the positions hold in the original.
  const std::wstring original = CommonUtil::Utf8ToWide(text);
  std::wstring out;
  out.reserve(original.size());
  size_t copied = 0;
  for (const Hit& hit : hits) {
    const Node& node = nodes_[hit.node];
    if (node.replacement < 0) continue;
    out.append(original, copied, hit.start - copied);
    out.append(replacements_[static_cast<size_t>(node.replacement)]);
    copied = hit.start + node.depth;
  }
  out.append(original, copied, std::wstring::npos);
  return CommonUtil::WideToUtf8(out);
}
