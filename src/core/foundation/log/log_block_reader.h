// LogBlockReader: decodes the bytes of a daily log file — a concatenation of
// compressed blocks (raw-deflated lines in chunks) and plain blocks (the
// appender's notes) — back into text, block by block. Damaged bytes are
// skipped up to the next block whose header, chunks and tail all check out;
// a damaged or truncated block gives what its intact chunks decode to.
// Memory per block is bounded, and the work is linear in the input however it
// is damaged (LogBlockFinder). Not thread-safe; one reader per caller.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_READER_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/foundation/log/log_block_finder.h"

struct LogBlock {
  enum class Kind { kCompressed, kPlain };
  Kind kind = Kind::kPlain;
  uint16_t sequence = 0;
  uint8_t begin_hour = 0;
  uint8_t end_hour = 0;
  // Where the block starts in the input.
  std::size_t offset = 0;
  // The decoded lines (compressed) or the note (plain).
  std::string text;
  // True when the block was cut short or failed to decode; |text| then holds
  // what could be recovered.
  bool damaged = false;
};

class LogBlockReader {
 public:
  // Largest text one block may decode to; more is dropped and the block
  // marked damaged.
  static constexpr std::size_t kMaxBlockText = 16 << 20;

  // |data| must outlive the reader.
  explicit LogBlockReader(std::string_view data) : data_(data), finder_(data) {}

  // The next block; false at the end of the input.
  bool Next(LogBlock* block);

  // Bytes that belonged to no block at all (skipped while searching).
  std::size_t skipped_bytes() const { return skipped_; }

  // Chunk headers read so far, while looking for block boundaries and while
  // decoding: the reader's work, which must stay linear in the input however
  // the input is damaged (tests check it).
  std::size_t chunk_reads() const { return finder_.chunk_reads() + chunk_reads_; }

  // Decodes everything and returns the concatenated texts of all blocks.
  static std::string DecodeAll(std::string_view data);

 private:
  void Decode(std::size_t pos, std::size_t body_end, LogBlock* block) const;

  std::string_view data_;
  LogBlockFinder finder_;
  std::size_t pos_ = 0;
  std::size_t skipped_ = 0;
  mutable std::size_t chunk_reads_ = 0;
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_BLOCK_READER_H_
