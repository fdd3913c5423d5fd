#include "core/foundation/log/log_block_finder.h"

#include <algorithm>
#include <functional>

#include "core/foundation/log/log_block_header.h"
#include "core/foundation/log/log_buffer.h"

namespace {

constexpr std::size_t kHeader = LogBlockHeader::kHeaderLength;
// A chunk moves the chain by 2 to 2 + 4096 bytes, so the chains stand on at
// most this many positions ahead of the sweep, the sweep's own included.
constexpr std::size_t kRingSize = 2 + LogBuffer::kMaxChunkPayload + 1;
// Ring entry that names no chain: below every live group id.
constexpr std::size_t kNoGroup = 0;

using TailOrder = std::greater<std::pair<std::size_t, std::size_t>>;

}  // namespace

LogBlockFinder::LogBlockFinder(std::string_view data, std::size_t max_pending)
    : data_(data), max_pending_(std::max<std::size_t>(max_pending, 1)) {}

LogBlockFinder::~LogBlockFinder() = default;

bool LogBlockFinder::LooksLikeHeaderAt(std::size_t pos) const {
  if (pos > data_.size() || data_.size() - pos < kHeader) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data()) + pos;
  if (p[0] != LogBlockHeader::kMagicCompressed && p[0] != LogBlockHeader::kMagicPlain) return false;
  if (p[3] > 23 || p[4] > 23) return false;
  if (LogBlockHeader::ReadU32(p + 9) != 0) return false;
  const uint16_t sequence = LogBlockHeader::ReadU16(p + 1);
  return p[0] == LogBlockHeader::kMagicCompressed ? sequence != 0 : sequence == 0;
}

bool LogBlockFinder::HasTailAt(std::size_t pos, std::size_t* tail) const {
  if (!LooksLikeHeaderAt(pos)) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data()) + pos;
  const std::size_t body = LogBlockHeader::ReadU32(p + 5);
  const std::size_t left = data_.size() - pos;
  if (left < kHeader + 1 || body > left - kHeader - 1) return false;
  if (p[kHeader + body] != 0) return false;
  *tail = pos + kHeader + body;
  return true;
}

std::size_t LogBlockFinder::NextChunkAt(std::size_t pos) {
  ++chunk_reads_;
  if (data_.size() - pos < 2) return 0;
  const std::size_t n = LogBlockHeader::ReadU16(reinterpret_cast<const uint8_t*>(data_.data()) + pos);
  if (n > LogBuffer::kMaxChunkPayload) return 0;
  // No tail byte lies at or past the end of the input.
  const std::size_t next = pos + 2 + n;
  return next < data_.size() ? next : 0;
}

bool LogBlockFinder::IsValidBlockAt(std::size_t pos, std::size_t* size) {
  std::size_t tail = 0;
  if (!HasTailAt(pos, &tail)) return false;
  if (static_cast<uint8_t>(data_[pos]) == LogBlockHeader::kMagicCompressed) {
    // The chunks must tile the body exactly.
    std::size_t at = pos + kHeader;
    while (at < tail) {
      at = NextChunkAt(at);
      if (at == 0 || at > tail) return false;
    }
  }
  *size = tail - pos + 1;
  return true;
}

std::size_t LogBlockFinder::FindFrom(std::size_t from, std::size_t* size) {
  for (;;) {
    while (!candidates_.empty() &&
           (candidates_.front().pos < from || candidates_.front().state == State::kInvalid)) {
      candidates_.pop_front();
      ++first_id_;
    }
    if (!candidates_.empty() && candidates_.front().state == State::kValid) {
      *size = candidates_.front().tail - candidates_.front().pos + 1;
      return candidates_.front().pos;
    }
    if (candidates_.empty()) {
      if (from >= data_.size()) return data_.size();
      if (sweep_ <= from) {
        // Nothing swept here yet: on an intact file the block at |from| is
        // whole, and one walk of its chunks shows it. If it is not, the
        // sweep starts at |from| and takes that header up again, so the
        // sweep passes everything this walk read before the next walk.
        if (IsValidBlockAt(from, size)) return from;
        Reset(from);
      } else if (taken_ != 0) {
        // No header is pending: the chains followed so far serve nobody.
        Reset(sweep_);
      }
    }
    if (candidates_.empty()) {
      // No header to settle and no chain to follow: only a magic byte can
      // start something.
      while (sweep_ < data_.size() && data_[sweep_] != LogBlockHeader::kMagicCompressed &&
             data_[sweep_] != LogBlockHeader::kMagicPlain) {
        ++sweep_;
      }
    }
    // Every pending header has its tail inside the input, so the sweep
    // settles them all before it reaches the end.
    if (sweep_ >= data_.size()) return data_.size();
    SweepOne();
  }
}

void LogBlockFinder::Reset(std::size_t at) {
  if (ring_.empty()) ring_.assign(kRingSize, kNoGroup);
  sweep_ = at;
  taken_ = 0;
  tails_.clear();
  group_base_ += parent_.size();
  parent_.clear();
  rank_.clear();
}

void LogBlockFinder::SweepOne() {
  const std::size_t x = sweep_++;
  std::size_t tail = 0;
  if (taken_ < max_pending_ && HasTailAt(x, &tail)) {
    ++taken_;
    Candidate candidate{x, tail, kNoGroup, State::kValid};
    // A plain block, or a compressed one with an empty body, needs no walk.
    if (static_cast<uint8_t>(data_[x]) == LogBlockHeader::kMagicCompressed && tail > x + kHeader) {
      std::size_t& start = Slot(x + kHeader);
      if (!IsLive(start)) start = NewGroup();
      candidate.group = start;
      candidate.state = State::kPending;
      tails_.emplace_back(tail, first_id_ + candidates_.size());
      std::push_heap(tails_.begin(), tails_.end(), TailOrder());
    }
    candidates_.push_back(candidate);
  }

  std::size_t& here = Slot(x);
  const std::size_t group = IsLive(here) ? Find(here) : kNoGroup;
  here = kNoGroup;
  // A header whose tail this is: valid exactly when its chain stands here.
  while (!tails_.empty() && tails_.front().first <= x) {
    const std::size_t id = tails_.front().second;
    std::pop_heap(tails_.begin(), tails_.end(), TailOrder());
    tails_.pop_back();
    if (id < first_id_) continue;  // already dropped
    Candidate& candidate = candidates_[id - first_id_];
    candidate.state =
        group != kNoGroup && Find(candidate.group) == group ? State::kValid : State::kInvalid;
  }
  if (group == kNoGroup) return;
  const std::size_t next = NextChunkAt(x);
  if (next == 0) return;
  std::size_t& there = Slot(next);
  there = IsLive(there) ? Union(there, group) : group;
}

std::size_t LogBlockFinder::NewGroup() {
  const std::size_t id = group_base_ + parent_.size();
  parent_.push_back(id);
  rank_.push_back(0);
  return id;
}

std::size_t LogBlockFinder::Find(std::size_t group) {
  while (parent_[group - group_base_] != group) {
    std::size_t& parent = parent_[group - group_base_];
    parent = parent_[parent - group_base_];
    group = parent;
  }
  return group;
}

std::size_t LogBlockFinder::Union(std::size_t a, std::size_t b) {
  a = Find(a);
  b = Find(b);
  if (a == b) return a;
  if (rank_[a - group_base_] < rank_[b - group_base_]) std::swap(a, b);
  parent_[b - group_base_] = a;
  if (rank_[a - group_base_] == rank_[b - group_base_]) ++rank_[a - group_base_];
  return a;
}
