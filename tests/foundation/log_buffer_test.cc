#include "core/foundation/log/log_buffer.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/foundation/log/log_block_header.h"
#include "core/foundation/log/log_block_reader.h"
#include "foundation/log_test_util.h"

namespace {

uint8_t g_hour = 14;
uint8_t FakeHour() { return g_hour; }

class LogBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_hour = 14;
    LogBlockHeader::SetHourSourceForTesting(&FakeHour);
    LogBlockHeader::SetLastSequenceForTesting(0);
    area_.assign(kCapacity, 0);
  }
  void TearDown() override { LogBlockHeader::SetHourSourceForTesting(nullptr); }

  std::string Flush(LogBuffer* buffer) {
    GrowableBuffer out;
    buffer->Flush(&out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.length());
  }

  static constexpr std::size_t kCapacity = 153600;
  std::vector<uint8_t> area_;
};

// Inflates a compressed block by hand (raw inflate, sync flush, no final
// deflate block expected), independent of LogBlockReader.
std::string InflateByHand(const std::string& block, std::size_t* chunks) {
  const auto* p = reinterpret_cast<const uint8_t*>(block.data());
  const uint32_t body = p[5] | (p[6] << 8) | (p[7] << 16) | (p[8] << 24);
  z_stream zs = {};
  EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
  std::string text;
  std::size_t at = 13;
  *chunks = 0;
  while (at < 13 + body) {
    const std::size_t n = p[at] | (p[at + 1] << 8);
    EXPECT_LE(n, 4096u);
    zs.next_in = const_cast<uint8_t*>(p + at + 2);
    zs.avail_in = static_cast<uInt>(n);
    char out[65536];
    do {
      zs.next_out = reinterpret_cast<Bytef*>(out);
      zs.avail_out = sizeof(out);
      int rc = inflate(&zs, Z_SYNC_FLUSH);
      EXPECT_TRUE(rc == Z_OK || rc == Z_BUF_ERROR) << rc;
      text.append(out, sizeof(out) - zs.avail_out);
    } while (zs.avail_in > 0);
    at += 2 + n;
    ++*chunks;
  }
  EXPECT_EQ(at, 13 + body);
  inflateEnd(&zs);
  return text;
}

TEST_F(LogBufferTest, CompressedBlockMatchesTheDocumentedLayout) {
  // The first compressed block of a process, started at 14:xx and closed at
  // 15:xx: 05, sequence 01 00, hours 0E 0F, length LE, reserved zero.
  const uint8_t golden_head[] = {0x05, 0x01, 0x00, 0x0E, 0x0F};
  LogBuffer buffer(area_.data(), kCapacity, true);
  const std::vector<std::string> lines = {"first line\n", "second line\n", "third|key:value\n"};
  for (const std::string& line : lines) ASSERT_TRUE(buffer.Write(line.data(), line.size()));
  g_hour = 15;
  const std::string block = Flush(&buffer);
  ASSERT_GT(block.size(), 14u);
  EXPECT_EQ(std::memcmp(block.data(), golden_head, sizeof(golden_head)), 0);
  const auto* p = reinterpret_cast<const uint8_t*>(block.data());
  EXPECT_EQ(static_cast<std::size_t>(p[5] | (p[6] << 8) | (p[7] << 16) | (p[8] << 24)),
            block.size() - 14);
  EXPECT_EQ(std::string(block.data() + 9, 4), std::string(4, '\0'));
  EXPECT_EQ(block.back(), '\0');
  std::size_t chunks = 0;
  EXPECT_EQ(InflateByHand(block, &chunks), lines[0] + lines[1] + lines[2]);
  EXPECT_EQ(chunks, lines.size());
  // Flushing cleared the area.
  EXPECT_EQ(buffer.Length(), 0u);
  EXPECT_EQ(Flush(&buffer), "");
}

TEST_F(LogBufferTest, PlainBlockMatchesTheDocumentedLayout) {
  // The documented example's 300-byte body: length 2C 01 00 00.
  const uint8_t golden[] = {0x03, 0x00, 0x00, 0x0E, 0x0E, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const std::string note(300, 'n');
  uint8_t out[1024] = {};
  std::size_t size = sizeof(out);
  ASSERT_TRUE(LogBuffer::WriteSyncBlock(note.data(), note.size(), out, &size));
  EXPECT_EQ(size, 314u);
  EXPECT_EQ(std::memcmp(out, golden, sizeof(golden)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out) + 13, 300), note);
  EXPECT_EQ(out[313], 0);

  // A 256-byte area keeps the first 242 bytes of a 300-byte note.
  uint8_t small[256] = {};
  size = sizeof(small);
  ASSERT_TRUE(LogBuffer::WriteSyncBlock(note.data(), note.size(), small, &size));
  EXPECT_EQ(size, 256u);
  EXPECT_EQ(small[5], 242);
  size = 13;
  EXPECT_FALSE(LogBuffer::WriteSyncBlock(note.data(), note.size(), small, &size));
  size = sizeof(small);
  EXPECT_FALSE(LogBuffer::WriteSyncBlock(note.data(), 0, small, &size));
}

TEST_F(LogBufferTest, ReaderDecodesTheDocumentedExampleHeader) {
  // Written from the documented example, with a 300-byte body of plain
  // deflate output: one stored block holding 295 bytes, as one chunk.
  std::string block("\x05\x01\x00\x0E\x0F\x2C\x01\x00\x00\x00\x00\x00\x00", 13);
  const std::string text(293, 'x');
  std::string chunk;
  chunk.push_back('\x00');  // stored block, not final
  chunk += std::string("\x25\x01\xDA\xFE", 4);  // LEN 293, NLEN
  chunk += text;
  block.push_back(static_cast<char>(chunk.size() & 0xFF));
  block.push_back(static_cast<char>(chunk.size() >> 8));
  block += chunk;
  ASSERT_EQ(block.size(), 13u + 300u);
  block.push_back('\0');
  LogBlockReader reader(block);
  LogBlock decoded;
  ASSERT_TRUE(reader.Next(&decoded));
  EXPECT_EQ(decoded.kind, LogBlock::Kind::kCompressed);
  EXPECT_EQ(decoded.sequence, 1);
  EXPECT_EQ(decoded.begin_hour, 14);
  EXPECT_EQ(decoded.end_hour, 15);
  EXPECT_FALSE(decoded.damaged);
  EXPECT_EQ(decoded.text, text);
  EXPECT_FALSE(reader.Next(&decoded));
}

// The compressor is kept from block to block: each block must still be a
// stream of its own, which inflates without the blocks before it (a line
// repeated from the previous block is not a reference into it).
TEST_F(LogBufferTest, EachBlockInflatesAloneThoughTheCompressorIsKept) {
  LogBuffer buffer(area_.data(), kCapacity, true);
  const std::string line = "tcp channel connect|channel id:7|server address:127.0.0.1:8000|cost:3ms\n";
  for (int block = 0; block < 3; ++block) {
    ASSERT_TRUE(buffer.Write(line.data(), line.size()));
    ASSERT_TRUE(buffer.Write(line.data(), line.size()));
    std::size_t chunks = 0;
    EXPECT_EQ(InflateByHand(Flush(&buffer), &chunks), line + line) << "block " << block;
  }
}

TEST_F(LogBufferTest, SequenceWrapsToOneAndNeverUsesZero) {
  LogBlockHeader::SetLastSequenceForTesting(65534);
  uint16_t sequences[3];
  for (uint16_t& sequence : sequences) {
    LogBuffer buffer(area_.data(), kCapacity, true);
    ASSERT_TRUE(buffer.Write("x", 1));
    const std::string block = Flush(&buffer);
    sequence = static_cast<uint16_t>(static_cast<uint8_t>(block[1]) | (static_cast<uint8_t>(block[2]) << 8));
  }
  EXPECT_EQ(sequences[0], 65535);
  EXPECT_EQ(sequences[1], 1);
  EXPECT_EQ(sequences[2], 2);
}

TEST_F(LogBufferTest, RecoversTheOpenBlockLeftInTheArea) {
  std::string first;
  {
    LogBuffer buffer(area_.data(), kCapacity, true);
    ASSERT_TRUE(buffer.Write("kept 1\n", 7));
    ASSERT_TRUE(buffer.Write("kept 2\n", 7));
    // No flush: the "process" ends here, the area keeps the block.
  }
  LogBuffer again(area_.data(), kCapacity, true);
  EXPECT_GT(again.Length(), 13u);
  // A recovered block takes no more lines (its stream is gone) until flushed.
  EXPECT_FALSE(again.Write("late\n", 5));
  const std::string block = Flush(&again);
  std::size_t chunks = 0;
  EXPECT_EQ(InflateByHand(block, &chunks), "kept 1\nkept 2\n");
  EXPECT_TRUE(again.Write("next\n", 5));
}

TEST_F(LogBufferTest, IgnoresWhatIsNotABlock) {
  struct Case {
    const char* name;
    uint8_t magic;
    uint32_t length;
  };
  for (Case c : {Case{"magic 4", 4, 10}, Case{"too long", 5, 200000}, Case{"fills the area", 5, kCapacity - 13},
                 Case{"empty", 0, 0}}) {
    std::fill(area_.begin(), area_.end(), 0);
    area_[0] = c.magic;
    LogBlockHeader::WriteU32(&area_[5], c.length);
    LogBuffer buffer(area_.data(), kCapacity, true);
    EXPECT_EQ(buffer.Length(), 0u) << c.name;
    EXPECT_EQ(Flush(&buffer), "") << c.name;
  }
}

TEST_F(LogBufferTest, LongLinesSplitIntoChunksAndAFullAreaRefusesLines) {
  std::mt19937 rng(42);
  std::string noise(16254, '\0');
  for (char& ch : noise) ch = static_cast<char>(rng());
  LogBuffer buffer(area_.data(), kCapacity, true);
  ASSERT_TRUE(buffer.Write(noise.data(), noise.size()));
  std::size_t chunks = 0;
  const std::string block = Flush(&buffer);
  EXPECT_EQ(InflateByHand(block, &chunks), noise);
  EXPECT_GE(chunks, 4u);

  // Fill the area with incompressible lines until one is refused; every
  // stored line must decode, none after the refusal point is half-stored.
  std::string expected;
  int stored = 0;
  for (;;) {
    for (char& ch : noise) ch = static_cast<char>(rng());
    if (!buffer.Write(noise.data(), noise.size())) break;
    expected += noise;
    ++stored;
  }
  EXPECT_GE(stored, 8);
  EXPECT_LE(buffer.Length(), kCapacity - 16);
  EXPECT_TRUE(buffer.Write("small\n", 6));  // a short line still fits
  expected += "small\n";
  EXPECT_EQ(InflateByHand(Flush(&buffer), &chunks), expected);
}

TEST_F(LogBufferTest, PlainModeKeepsTheLastSixteenBytesFree) {
  std::vector<uint8_t> small(64, 0);
  LogBuffer buffer(small.data(), small.size(), false);
  const std::string text(100, 'p');
  EXPECT_FALSE(buffer.Write(text.data(), text.size()));  // cut to fit
  EXPECT_EQ(buffer.Length(), 64u - 16u);
  GrowableBuffer out;
  buffer.Flush(&out);
  // Plain flush hands out the body and tail without the header.
  EXPECT_EQ(out.length(), 64u - 16u - 13u + 1u);
}

}  // namespace
