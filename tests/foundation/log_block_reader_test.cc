#include "core/foundation/log/log_block_reader.h"

#include <gtest/gtest.h>

#include <functional>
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

}  // namespace
