#include "core/foundation/log/log_block_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/log/log_block_finder.h"
#include "core/foundation/log/log_buffer.h"

namespace {

std::string CompressedBlock(const std::vector<std::string>& lines) {
  std::vector<uint8_t> area(153600, 0);
  LogBuffer buffer(area.data(), area.size(), true);
  for (const std::string& line : lines) buffer.Write(line.data(), line.size());
  GrowableBuffer out;
  buffer.Flush(&out);
  return std::string(reinterpret_cast<const char*>(out.data()), out.length());
}

std::string PlainBlock(const std::string& note) {
  uint8_t out[8192] = {};
  std::size_t size = sizeof(out);
  LogBuffer::WriteSyncBlock(note.data(), note.size(), out, &size);
  return std::string(reinterpret_cast<char*>(out), size);
}

struct Decoded {
  std::vector<std::string> texts;
  int damaged = 0;
  std::size_t skipped = 0;
};

Decoded DecodeBlocks(const std::string& data) {
  Decoded d;
  LogBlockReader reader(data);
  LogBlock block;
  while (reader.Next(&block)) {
    d.texts.push_back(block.text);
    d.damaged += block.damaged ? 1 : 0;
  }
  d.skipped = reader.skipped_bytes();
  return d;
}

TEST(LogBlockReaderTest, ReadsCompressedAndPlainBlocksInOrder) {
  const std::string file = PlainBlock("~~~~~ begin of mmap ~~~~~\n") + CompressedBlock({"a\n", "b\n"}) +
                           PlainBlock("note\n") + CompressedBlock({"c\n"});
  const Decoded d = DecodeBlocks(file);
  EXPECT_EQ(d.texts, (std::vector<std::string>{"~~~~~ begin of mmap ~~~~~\n", "a\nb\n", "note\n", "c\n"}));
  EXPECT_EQ(d.damaged, 0);
  EXPECT_EQ(d.skipped, 0u);
  EXPECT_EQ(LogBlockReader::DecodeAll(file), "~~~~~ begin of mmap ~~~~~\na\nb\nnote\nc\n");
}

// Each damage is applied to [first block][second block]; the second block
// must always come through whole.
TEST(LogBlockReaderTest, SkipsDamageToTheNextValidBlock) {
  const std::string first = CompressedBlock({"line one\n", "line two\n", "line three\n"});
  const std::string second = CompressedBlock({"after damage\n"});
  const struct {
    const char* name;
    std::function<std::string()> make;
    std::string first_text;  // what the damaged first block still gives
  } cases[] = {
      {"garbage before", [&] { return std::string("garbage!") + first + second; },
       "line one\nline two\nline three\n"},
      {"garbage between", [&] { return first + std::string(37, '\x07') + second; },
       "line one\nline two\nline three\n"},
      {"tail byte broken",
       [&] {
         std::string f = first;
         f.back() = 'X';
         return f + second;
       },
       "line one\nline two\nline three\n"},
      {"cut inside the first block",
       [&] { return first.substr(0, first.size() - 6) + second; }, "line one\nline two\n"},
      {"length too large",
       [&] {
         std::string f = first;
         f[8] = '\x7F';
         return f + second;
       },
       "line one\nline two\nline three\n"},
      {"chunk payload corrupted",
       [&] {
         std::string f = first;
         for (std::size_t i = 16; i < 20 && i < f.size(); ++i) f[i] = '\xFF';
         return f + second;
       },
       ""},
  };
  for (const auto& c : cases) {
    const Decoded d = DecodeBlocks(c.make());
    ASSERT_FALSE(d.texts.empty()) << c.name;
    EXPECT_EQ(d.texts.back(), "after damage\n") << c.name;
    if (d.texts.size() == 2 && !c.first_text.empty()) {
      // Whatever the damaged block gives must be a prefix of its lines.
      EXPECT_EQ(c.first_text.rfind(d.texts[0], 0), 0u) << c.name << ": " << d.texts[0];
    }
  }
}

TEST(LogBlockReaderTest, TruncatedTailKeepsItsCompleteChunks) {
  const std::string block = CompressedBlock({"one\n", "two\n", "three\n"});
  const std::string file = PlainBlock("head\n") + block.substr(0, block.size() - 5);
  const Decoded d = DecodeBlocks(file);
  ASSERT_EQ(d.texts.size(), 2u);
  EXPECT_EQ(d.texts[0], "head\n");
  EXPECT_EQ(d.texts[1], "one\ntwo\n");
  EXPECT_EQ(d.damaged, 1);
}

TEST(LogBlockReaderTest, EmptyAndTinyInputs) {
  for (const std::string& data : {std::string(), std::string(1, '\x05'), std::string(13, '\x05'),
                                  std::string(100, '\0'),
                                  // A plausible header with nothing after it.
                                  std::string("\x03\x00\x00\x0e\x0e\x1a\0\0\0\0\0\0\0", 13)}) {
    const Decoded d = DecodeBlocks(data);
    for (const std::string& text : d.texts) EXPECT_TRUE(text.empty());
  }
}

// |count| compressed-block headers back to back, then |zeros| zero bytes.
// Every header claims a body that ends on the last zero, and reading its body
// as chunks (5-byte, then empty ones) runs through all later headers and the
// zeros in 2-byte steps, only to miss the end by one byte. A reader that walks
// each header's chunks anew does work quadratic in the size.
std::string HeaderLookalikes(std::size_t count, std::size_t zeros) {
  const std::size_t size = count * 13 + zeros;
  std::string data;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t body = size - 1 - (i + 1) * 13;
    const char header[13] = {5, 0, 1, 0, 0, static_cast<char>(body & 0xFF), static_cast<char>(body >> 8),
                             0, 0, 0, 0, 0, 0};
    data.append(header, sizeof(header));
  }
  data.append(zeros, '\0');
  return data;
}

TEST(LogBlockReaderTest, WorkStaysLinearOnHeaderLookalikes) {
  const std::string lookalikes = HeaderLookalikes(2000, 30000);
  const std::string after = CompressedBlock({"after\n"});
  const struct {
    const char* name;
    std::string data;
    std::vector<std::string> texts;
  } cases[] = {
      {"alone", lookalikes, {""}},
      {"then a block", lookalikes + after, {"", "after\n"}},
      {"between blocks", after + lookalikes + after, {"after\n", "", "after\n"}},
  };
  for (const auto& c : cases) {
    LogBlockReader reader(c.data);
    LogBlock block;
    std::vector<std::string> texts;
    while (reader.Next(&block)) texts.push_back(block.text);
    EXPECT_EQ(texts, c.texts) << c.name;
    EXPECT_LE(reader.chunk_reads(), 3 * c.data.size()) << c.name;
  }
}

// Past its cap the finder takes up no more lookalikes until those it holds
// are settled; the block after the crowd is still found, at the same cost.
TEST(LogBlockFinderTest, BlockAfterACrowdOfLookalikesIsFoundUnderACap) {
  const std::string lookalikes = HeaderLookalikes(2000, 30000);
  const std::string data = lookalikes + CompressedBlock({"after\n"});
  for (std::size_t cap : {std::size_t{1}, std::size_t{100}, LogBlockFinder::kMaxPending}) {
    LogBlockFinder finder(data, cap);
    std::size_t size = 0;
    EXPECT_EQ(finder.FindFrom(0, &size), lookalikes.size()) << cap;
    EXPECT_EQ(size, data.size() - lookalikes.size()) << cap;
    EXPECT_EQ(finder.FindFrom(data.size(), &size), data.size()) << cap;
    EXPECT_LE(finder.chunk_reads(), 2 * data.size()) << cap;
  }
}

// Where blocks start, which of them are cut short or broken (a block can
// also turn out damaged only when its chunks fail to inflate), and the
// skipped bytes, found the plain way: walk the chunks of every header-looking
// position until one is whole. Quadratic, so only for small inputs.
struct Layout {
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> broken;
  std::size_t skipped = 0;
};

std::string Describe(const Layout& layout) {
  std::string out;
  for (std::size_t offset : layout.offsets) out += std::to_string(offset) + " ";
  out += "broken:";
  for (std::size_t offset : layout.broken) out += " " + std::to_string(offset);
  return out + " skipped " + std::to_string(layout.skipped);
}

Layout PlainWalkLayout(const std::string& data) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(data[i]); };
  const auto u16 = [&](std::size_t i) { return static_cast<std::size_t>(byte(i) | byte(i + 1) << 8); };
  const auto looks_like_header = [&](std::size_t pos) {
    if (data.size() - pos < 13 || (byte(pos) != 3 && byte(pos) != 5)) return false;
    if (byte(pos + 3) > 23 || byte(pos + 4) > 23 || u16(pos + 9) != 0 || u16(pos + 11) != 0) return false;
    return (byte(pos) == 5) == (u16(pos + 1) != 0);
  };
  const auto body_of = [&](std::size_t pos) { return u16(pos + 5) | u16(pos + 7) << 16; };
  const auto valid_at = [&](std::size_t pos) {
    if (!looks_like_header(pos)) return false;
    const std::size_t body = body_of(pos);
    if (data.size() - pos < 14 + body || byte(pos + 13 + body) != 0) return false;
    std::size_t at = 0;
    while (byte(pos) == 5 && at < body) {
      if (body - at < 2 || u16(pos + 13 + at) > 4096 || u16(pos + 13 + at) > body - at - 2) return false;
      at += 2 + u16(pos + 13 + at);
    }
    return true;
  };
  Layout layout;
  std::size_t pos = 0;
  while (pos < data.size()) {
    if (valid_at(pos)) {
      layout.offsets.push_back(pos);
      pos += 14 + body_of(pos);
      continue;
    }
    std::size_t next = pos + 1;
    while (next < data.size() && !valid_at(next)) ++next;
    if (looks_like_header(pos)) {
      layout.offsets.push_back(pos);
      layout.broken.push_back(pos);
    } else {
      layout.skipped += next - pos;
    }
    pos = next;
  }
  return layout;
}

// Random files of whole blocks, blocks of random chunks, header lookalikes
// claiming random lengths, zero runs and garbage, then a few bytes changed:
// the reader must find the same blocks as the plain walk.
TEST(LogBlockReaderTest, FindsTheSameBlocksAsAPlainWalk) {
  std::mt19937 rng(20261214);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::string whole[] = {CompressedBlock({"a\n", "bb\n"}), PlainBlock("note\n"), CompressedBlock({})};
  for (int round = 0; round < 1000; ++round) {
    std::string data;
    while (data.size() < 600) {
      const std::size_t kind = pick(6);
      if (kind == 0) {
        data += whole[pick(3)];
      } else if (kind <= 2) {
        // A header, then chunks of 0 to 9 bytes; a tail 0 when they end.
        std::string body;
        for (std::size_t chunks = pick(8); chunks > 0; --chunks) {
          const std::size_t n = pick(10);
          body += static_cast<char>(n);
          body += '\0';
          for (std::size_t i = 0; i < n; ++i) body += static_cast<char>(pick(3) == 0 ? 5 : pick(256));
        }
        const std::size_t claimed = kind == 1 ? body.size() : pick(200);
        const char header[13] = {5, 1, 0, 3, 4, static_cast<char>(claimed), static_cast<char>(claimed >> 8),
                                 0, 0, 0, 0, 0, 0};
        data.append(header, sizeof(header)).append(body).append(1, '\0');
      } else if (kind == 3) {
        data.append(pick(40), '\0');
      } else {
        for (std::size_t n = pick(30); n > 0; --n) {
          const char bytes[] = {0, 0, 0, 3, 5, 1, 2};
          data += pick(2) == 0 ? bytes[pick(sizeof(bytes))] : static_cast<char>(pick(256));
        }
      }
    }
    for (std::size_t flips = pick(4); flips > 0; --flips) data[pick(data.size())] = static_cast<char>(pick(256));
    data.resize(data.size() - pick(20));

    const Layout expected = PlainWalkLayout(data);
    LogBlockReader reader(data);
    LogBlock block;
    Layout layout;
    std::vector<std::size_t> damaged;
    while (reader.Next(&block)) {
      layout.offsets.push_back(block.offset);
      if (block.damaged) damaged.push_back(block.offset);
    }
    layout.skipped = reader.skipped_bytes();
    for (std::size_t offset : expected.broken) {
      if (std::find(damaged.begin(), damaged.end(), offset) != damaged.end()) layout.broken.push_back(offset);
    }
    ASSERT_EQ(Describe(layout), Describe(expected)) << "round " << round;
  }
}

}  // namespace
