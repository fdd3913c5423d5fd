/*
 * Walks the input once from front to back and turns what it finds into blocks of text. Next asks
 * the finder for the nearest valid block: one starting right at pos_ is decoded whole, a damaged
 * one as far as its chunks hold, and bytes that are neither are counted in skipped_. Decode serves
 * both cases but leaves pos_ alone; Next moves it.
 */
#include "core/foundation/log/log_block_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/foundation/log/log_block_header.h"
#include "core/foundation/log/log_buffer.h"

namespace {

constexpr std::size_t kBlockHeader = LogBlockHeader::kHeaderLength;

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

// Needs |body_end| at or past the end of the header, or the body length would wrap around.
// |damaged| is set here but not cleared, so Next hands in a fresh block.
void LogBlockReader::Decode(std::size_t pos, std::size_t body_end, LogBlock* block) const {
  const uint8_t* p = Bytes(data_) + pos;
  block->kind = p[0] == LogBlockHeader::kMagicCompressed ? LogBlock::Kind::kCompressed
                                                         : LogBlock::Kind::kPlain;
  block->sequence = LogBlockHeader::ReadU16(p + 1);
  block->begin_hour = p[3];
  block->end_hour = p[4];
  block->offset = pos;
  block->text.clear();
  const std::size_t body_begin = pos + kBlockHeader;
  if (block->kind == LogBlock::Kind::kPlain) {
    block->text.assign(data_.substr(body_begin, std::min(body_end - body_begin, kMaxBlockText)));
    return;
  }

  // One stream runs through all chunks of the block, since a later chunk may refer back to text of
  // an earlier one.
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  if (inflateInit2(&zs, -15) != Z_OK) {
    block->damaged = true;
    return;
  }
  uint8_t out[16384];
  std::size_t at = body_begin;
  bool ok = true;
  while (ok && at < body_end) {
    if (body_end - at < 2) {
      block->damaged = true;
      break;
    }
    ++chunk_reads_;
    const std::size_t n = LogBlockHeader::ReadU16(Bytes(data_) + at);
    if (n > LogBuffer::kMaxChunkPayload || n > body_end - at - 2) {
      block->damaged = true;
      break;
    }
    zs.next_in = const_cast<Bytef*>(Bytes(data_) + at + 2);
    zs.avail_in = static_cast<uInt>(n);
    at += 2 + n;
    // Drain the chunk; a stream is never finished, so Z_BUF_ERROR (no
    // progress possible) just means "wait for the next chunk".
    for (;;) {
      zs.next_out = out;
      zs.avail_out = sizeof(out);
      const int rc = inflate(&zs, Z_SYNC_FLUSH);
      const std::size_t got = sizeof(out) - zs.avail_out;
      if (block->text.size() + got > kMaxBlockText) {
        block->damaged = true;
        ok = false;
        break;
      }
      // Appended before |rc| is checked, so output made ahead of an error in the same call is
      // kept.
      block->text.append(reinterpret_cast<char*>(out), got);
      if (rc == Z_STREAM_END) {
        // The writer never ends a stream; anything after it is not ours.
        if (zs.avail_in > 0 || at < body_end) block->damaged = true;
        ok = false;
        break;
      }
      if (rc == Z_BUF_ERROR) break;
      if (rc != Z_OK) {
        block->damaged = true;
        ok = false;
        break;
      }
      // A full |out| may mean more is pending: a chunk giving exactly 16384 bytes goes round once
      // more.
      if (zs.avail_in == 0 && zs.avail_out != 0) break;
    }
  }
  inflateEnd(&zs);
}

bool LogBlockReader::Next(LogBlock* block) {
  *block = LogBlock();
  while (pos_ < data_.size()) {
    std::size_t size = 0;
    const std::size_t next = finder_.FindFrom(pos_, &size);
    if (next == pos_) {
      // |size| includes the tail byte, which is not body.
      Decode(pos_, pos_ + size - 1, block);
      pos_ += size;
      return true;
    }
    // Not a whole block here; the next valid one starts at |next|.
    if (finder_.LooksLikeHeaderAt(pos_)) {
      // A damaged or truncated block: decode the chunks that are intact.
      const std::size_t claimed = pos_ + kBlockHeader + LogBlockHeader::ReadU32(Bytes(data_) + pos_ + 5);
      // The length field may itself be damaged, so |next| and the input's end limit it: with pos_
      // 100, length 5000 and |next| 600, the claim is 5113 but the body ends at 600.
      const std::size_t body_end = std::min(next, std::min(claimed, data_.size()));
      Decode(pos_, std::max(body_end, pos_ + kBlockHeader), block);
      block->damaged = true;
      pos_ = next;
      return true;
    }
    skipped_ += next - pos_;
    pos_ = next;
  }
  return false;
}

std::string LogBlockReader::DecodeAll(std::string_view data) {
  LogBlockReader reader(data);
  LogBlock block;
  std::string text;
  while (reader.Next(&block)) text += block.text;
  return text;
}
