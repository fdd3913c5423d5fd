// LogBuffer: builds one log block at a time in a fixed memory area that the
// caller owns — the appender's memory-mapped cache file, so that an unflushed
// block survives a crash and is taken up again by the next construction over
// the same area. Lines are raw-deflated one by one (window bits -15, sync
// flush) and stored as chunks of a 2-byte size and at most 4096 payload
// bytes; the header length always counts only complete chunks. No lock: the
// appender serialises every call under its buffer lock.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_BUFFER_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_BUFFER_H_

#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "core/foundation/log/fixed_buffer.h"
#include "core/foundation/log/growable_buffer.h"

class LogBuffer {
 public:
  static constexpr std::size_t kMaxChunkPayload = 4096;
  // The compression and memory levels. An inflater needs neither (a raw
  // stream of any level reads alike): zlib's default level, because on log
  // text level 9 costs about half as much again per line for about 1% less
  // output, and the default memory level, whose output here is the same.
  static constexpr int kLevel = 6;
  static constexpr int kMemoryLevel = 8;

  // Attaches |area| (|capacity| bytes). A block already in the area (magic 3
  // or 5, and small enough to fit with its tail) becomes the open block, so
  // the next Flush writes it out (whole, header included, when either it or
  // this buffer is compressed); anything else is ignored. Blocks after it
  // follow |compress|.
  LogBuffer(void* area, std::size_t capacity, bool compress);
  ~LogBuffer();
  LogBuffer(const LogBuffer&) = delete;
  LogBuffer& operator=(const LogBuffer&) = delete;

  // Stores one line. False when the line is not stored: empty input, a
  // compressor failure, or no room left in the area (the line is lost; the
  // block stays decodable).
  bool Write(const void* line, std::size_t n);
  // Closes the current block (end hour, tail byte), appends it to |out| and
  // clears the area. Appends nothing when no block is open.
  void Flush(GrowableBuffer* out);
  // Bytes of the open block in the area (0 when none is open).
  std::size_t Length() const { return area_.length(); }
  bool compress() const { return compress_; }

  // Builds one plain block of |text| in |out| (at most |*capacity| bytes;
  // the text is cut to fit) and sets |*capacity| to the block size. False for
  // empty input or a capacity of 13 bytes or less. |out| should be
  // zero-filled: the reserved bytes are left as they are.
  static bool WriteSyncBlock(const void* text, std::size_t n, void* out, std::size_t* capacity);

 private:
  bool OpenBlock();
  bool WriteCompressed(const uint8_t* line, std::size_t n);

  FixedBuffer area_;
  // How the open block is written out; differs from configured_compress_
  // only for a compressed block taken up from an uncompressing area.
  bool compress_;
  const bool configured_compress_;
  z_stream stream_;
  // Set while stream_ holds a compressor (kept from block to block).
  bool stream_made_ = false;
  // Set while the open block has a stream of this buffer's (a block taken up
  // from a previous run has none).
  bool stream_open_ = false;
  // Set when deflate failed mid-line: the stream no longer matches the
  // stored chunks, so the block takes no more lines until it is flushed.
  bool stream_broken_ = false;
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_BUFFER_H_
