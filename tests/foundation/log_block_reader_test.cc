#include "core/foundation/log/log_block_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

}  // namespace
