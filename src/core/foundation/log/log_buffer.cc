#include "core/foundation/log/log_buffer.h"

#include <algorithm>
#include <cstring>

#include "core/foundation/log/log_block_header.h"

namespace {

constexpr std::size_t kBufferHeader = LogBlockHeader::kHeaderLength;

// An upper bound of what a sync-flushed deflate of |n| more input bytes can
// emit, pending bits and the empty stored block of the flush included.
std::size_t DeflateBound(std::size_t n) { return n + n / 8 + 64; }

}  // namespace

LogBuffer::LogBuffer(void* area, std::size_t capacity, bool compress)
    : area_(area, capacity), compress_(compress), configured_compress_(compress) {
  std::memset(&stream_, 0, sizeof(stream_));
  area_.SetLength(capacity);
  const uint8_t* p = area_.data();
  const uint32_t body = LogBlockHeader::ReadLength(p, capacity);
  // A block is taken up only when its body and tail fit in the area.
  if (body != 0 && kBufferHeader + static_cast<std::size_t>(body) + LogBlockHeader::kTailLength <= capacity) {
    // A compressed block is written out whole whatever this opening's mode.
    // A plain one is too when compressing: its body alone, without a
    // header, would be bare text in a file of blocks.
    compress_ = compress || p[0] == LogBlockHeader::kMagicCompressed;
    area_.SetLength(kBufferHeader + body);
  } else {
    area_.SetLength(0);
  }
}

LogBuffer::~LogBuffer() {
  if (stream_made_) deflateEnd(&stream_);
}

bool LogBuffer::OpenBlock() {
  area_.Clear();
  if (compress_) {
    // One compressor serves every block: a reset starts the fresh stream
    // that each block needs without the allocation (and the page faults of
    // its fresh memory) of a new one.
    if (stream_made_ && deflateReset(&stream_) != Z_OK) {
      deflateEnd(&stream_);
      stream_made_ = false;
    }
    if (!stream_made_) {
      std::memset(&stream_, 0, sizeof(stream_));
      if (deflateInit2(&stream_, kLevel, Z_DEFLATED, -15, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::memset(&stream_, 0, sizeof(stream_));
        return false;
      }
      stream_made_ = true;
    }
    stream_open_ = true;
    stream_broken_ = false;
  }
  LogBlockHeader::Write(area_.data(), compress_);
  area_.SetLength(kBufferHeader);
  return true;
}

bool LogBuffer::Write(const void* line, std::size_t n) {
  if (line == nullptr || n == 0) return false;
  if (area_.length() == 0 && !OpenBlock()) return false;
  if (compress_) return WriteCompressed(static_cast<const uint8_t*>(line), n);
  const std::size_t copied = area_.Write(line, n);
  LogBlockHeader::AddLength(area_.data(), static_cast<uint32_t>(copied));
  return copied == n;
}

bool LogBuffer::WriteCompressed(const uint8_t* line, std::size_t n) {
  // A block taken up from a previous run has no stream to continue: it must
  // be flushed first (the appender does so right after construction).
  if (!stream_open_ || stream_broken_) return false;
  const std::size_t start = area_.length();
  const std::size_t usable = area_.capacity() - FixedBuffer::kReserve;
  const std::size_t bound = DeflateBound(n);
  const std::size_t max_chunks = bound / kMaxChunkPayload + 1;
  // Refuse the line before deflating: a line deflated without room would
  // leave the stream ahead of the stored chunks.
  if (start + 2 * max_chunks + bound > usable) return false;

  uint8_t* out = area_.data() + start + 2;
  stream_.next_in = const_cast<Bytef*>(line);
  stream_.avail_in = static_cast<uInt>(n);
  stream_.next_out = out;
  stream_.avail_out = static_cast<uInt>(usable - start - 2);
  const int rc = deflate(&stream_, Z_SYNC_FLUSH);
  if (rc != Z_OK || stream_.avail_in != 0) {
    stream_broken_ = true;
    return false;
  }
  const std::size_t produced = static_cast<std::size_t>(stream_.next_out - out);

  // One chunk per 4096 payload bytes: a long line is split, never cut. Move
  // later pieces up (last first) to open a 2-byte size before each.
  const std::size_t chunks = std::max<std::size_t>(1, (produced + kMaxChunkPayload - 1) / kMaxChunkPayload);
  uint8_t* base = area_.data() + start;
  for (std::size_t i = chunks; i-- > 0;) {
    const std::size_t offset = i * kMaxChunkPayload;
    const std::size_t size = std::min(kMaxChunkPayload, produced - offset);
    uint8_t* dest = base + i * (kMaxChunkPayload + 2);
    if (i != 0) std::memmove(dest + 2, out + offset, size);
    LogBlockHeader::WriteU16(dest, static_cast<uint16_t>(size));
  }
  const std::size_t total = produced + 2 * chunks;
  area_.SetLength(start + total);
  // Raised last: after a crash the header counts only complete chunks.
  LogBlockHeader::AddLength(area_.data(), static_cast<uint32_t>(total));
  return true;
}

void LogBuffer::Flush(GrowableBuffer* out) {
  // The block's stream ends here; the compressor stays for the next block.
  stream_open_ = false;
  stream_broken_ = false;
  uint8_t* p = area_.data();
  const uint32_t body = LogBlockHeader::ReadLength(p, area_.length());
  if (body != 0 && out != nullptr) {
    LogBlockHeader::SetEndHour(p, LogBlockHeader::CurrentLocalHour());
    p[kBufferHeader + body] = 0;  // the tail
    const std::size_t block = kBufferHeader + body + LogBlockHeader::kTailLength;
    if (compress_) {
      out->Append(p, block);
    } else {
      out->Append(p + kBufferHeader, block - kBufferHeader);
    }
  }
  area_.Clear();
  // A block taken up from the area may have been of the other kind; the
  // next block is of the kind this buffer was made for.
  compress_ = configured_compress_;
}

bool LogBuffer::WriteSyncBlock(const void* text, std::size_t n, void* out, std::size_t* capacity) {
  if (n == 0 || text == nullptr || out == nullptr || capacity == nullptr) return false;
  if (*capacity <= kBufferHeader) return false;
  auto* p = static_cast<uint8_t*>(out);
  const std::size_t body = std::min(n, *capacity - kBufferHeader - LogBlockHeader::kTailLength);
  std::memcpy(p + kBufferHeader, text, body);
  p[kBufferHeader + body] = 0;
  p[0] = LogBlockHeader::kMagicPlain;
  LogBlockHeader::WriteU16(p + 1, 0);
  const uint8_t hour = LogBlockHeader::CurrentLocalHour();
  p[3] = hour;
  p[4] = hour;
  LogBlockHeader::WriteU32(p + 5, static_cast<uint32_t>(body));
  *capacity = body + kBufferHeader + LogBlockHeader::kTailLength;
  return true;
}
