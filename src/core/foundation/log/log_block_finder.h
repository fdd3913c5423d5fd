// LogBlockFinder: finds, in the bytes of a daily log file, where the whole
// valid blocks start — a header that checks out, a tail byte 0 where the
// header's length puts it and, for a compressed block, chunks that tile the
// body exactly — in time linear in the input, however it is damaged.
//
// Checking one header alone walks its chunks; doing that at every byte that
// looks like a header costs the size of the file per header. Instead, after
// damage the finder sweeps the bytes once from left to right. The chunk walk
// of a body is a chain of positions (each chunk length gives the next one, at
// most 4098 bytes further), and two chains that meet go on as one: the sweep
// follows every chain started by a pending header at once, merging those that
// meet (union-find over a 4099-slot ring of positions ahead), so each
// position's chunk length is read at most once. A header is valid when its
// chain is at its tail position as the sweep passes it.
//
// Memory: 32 KiB for the ring, once a sweep starts, plus about 60 bytes for
// each header-looking position the sweep took up since it last started
// afresh (none on an intact file). Those are capped: past |max_pending|, the
// sweep takes up no more headers until the ones it holds are settled, so on a
// file crowded with that many lookalikes a block among them can be missed
// (read as damage) rather than memory growing with the file.
// Used by LogBlockReader; not thread-safe; |data| must outlive the finder.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_FINDER_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_FINDER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

class LogBlockFinder {
 public:
  // Header-looking positions followed at once, by default (about 15 MiB).
  static constexpr std::size_t kMaxPending = std::size_t{1} << 18;

  explicit LogBlockFinder(std::string_view data, std::size_t max_pending = kMaxPending);
  ~LogBlockFinder();

  LogBlockFinder(const LogBlockFinder&) = delete;
  LogBlockFinder& operator=(const LogBlockFinder&) = delete;

  // The start of the first whole valid block at or after |from|, with its
  // size (header, body and tail) in |*size|; the input size when there is
  // none. REQUIRES: |from| never decreases from one call to the next.
  std::size_t FindFrom(std::size_t from, std::size_t* size);

  // True when the 13 bytes at |pos| look like a block header: magic 3 or 5,
  // hours 0..23, reserved 0, and a sequence that fits the magic.
  bool LooksLikeHeaderAt(std::size_t pos) const;

  // Chunk lengths read so far.
  std::size_t chunk_reads() const { return chunk_reads_; }

 private:
  enum class State : uint8_t { kPending, kValid, kInvalid };
  struct Candidate {
    std::size_t pos;
    std::size_t tail;  // position of the tail byte
    std::size_t group;
    State state;
  };

  // Walks the chunks of the block at |pos| directly; true when it is whole
  // and valid, with its size in |*size|.
  bool IsValidBlockAt(std::size_t pos, std::size_t* size);
  // True when |pos| looks like a header whose body fits the input and whose
  // tail byte is 0: a block when its chunks tile the body. Sets the tail.
  bool HasTailAt(std::size_t pos, std::size_t* tail) const;
  // The next chain position after |pos|, or 0 when the chain ends there.
  std::size_t NextChunkAt(std::size_t pos);

  // Sweeps one position: takes up a header there, settles the candidates
  // whose tail it is, and moves the chain standing on it.
  void SweepOne();
  void Reset(std::size_t at);

  std::size_t& Slot(std::size_t pos) { return ring_[pos % ring_.size()]; }
  std::size_t NewGroup();
  std::size_t Find(std::size_t group);
  // Merges the groups; returns the root of the merged one.
  std::size_t Union(std::size_t a, std::size_t b);
  bool IsLive(std::size_t group) const { return group >= group_base_; }

  std::string_view data_;
  const std::size_t max_pending_;
  // Headers taken up since the last reset.
  std::size_t taken_ = 0;
  // Every position below |sweep_| has been swept.
  std::size_t sweep_ = 0;
  // Header-looking positions the sweep took up, in input order; the first
  // has id |first_id_|.
  std::deque<Candidate> candidates_;
  std::size_t first_id_ = 0;
  // Pending candidates by tail position, as a min-heap of (tail, id).
  std::vector<std::pair<std::size_t, std::size_t>> tails_;
  // Union-find over chains; ids below |group_base_| belong to chains dropped
  // by a reset, so stale ring entries need no clearing.
  std::vector<std::size_t> parent_;
  std::vector<uint8_t> rank_;
  std::size_t group_base_ = 1;
  // The group whose chain stands on each of the next 4099 positions.
  std::vector<std::size_t> ring_;
  std::size_t chunk_reads_ = 0;
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_FINDER_H_
