/*
 * Checks that messages built field by field come out in the protobuf wire format, and that such
 * bytes read back to the same values. Writers are filled, turned into bytes through Serialize or
 * IPbCodec::Encode, and compared with hand-written bytes or with what generated code gives for the
 * same values. Readers are fed generated, hand-written or writer-made bytes and asked for present,
 * repeated and absent fields. Nothing to carry counts as failure on both sides: Encode and Decode
 * then return null. Further tests pin down lifetimes: sub-messages outlive their parents, and
 * objects built in turn share no values.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec_test.pb.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::test::Inner;
using nerova::test::Sample;
using nerova::testing::ByteString;

// Sizes the string by ByteSize, then lets the writer fill it. An empty writer gives "" without the
// call, because SerializeToArray returns false when there is nothing to write.
std::string Serialize(const PbFieldWriter& writer) {
  std::string out(writer.ByteSize(), '\0');
  if (!out.empty()) { EXPECT_TRUE(writer.SerializeToArray(reinterpret_cast<uint8_t*>(out.data()))); }
  return out;
}

// Golden bytes written from the wire format: tag = field << 3 | wire type.
TEST(PbFieldWriterTest, GoldenBytes) {
  struct Case {
    const char* name;
    void (*fill)(PbFieldWriter*);
    std::string bytes;
  };
  // 300 is binary 10 0101100: the low seven bits 0x2C get the continuation bit, giving 0xAC, then
  // comes 0x02. Field 16 makes the tag 16 << 3 = 128, the first that needs two bytes. The kind of
  // the last Add call decides how a field is written: -1 added as int32 and followed by a uint32
  // goes out as 0xFFFFFFFF in five bytes instead of ten, while a string followed by a number under
  // the same field is dropped.
  const Case cases[] = {
      {"ascending field order", [](PbFieldWriter* w) { w->AddUint32(2, 1); w->AddUint32(1, 5); },
       ByteString({0x08, 0x05, 0x10, 0x01})},
      {"negative int32 takes ten bytes", [](PbFieldWriter* w) { w->AddInt32(1, -1); },
       ByteString({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"empty child left out", [](PbFieldWriter* w) { w->AddUint32(1, 5); w->AddMessage(2); },
       ByteString({0x08, 0x05})},
      {"zero and empty values are written", [](PbFieldWriter* w) { w->AddUint64(1, 0); w->AddString(2, ""); },
       ByteString({0x08, 0x00, 0x12, 0x00})},
      {"double little-endian", [](PbFieldWriter* w) { w->AddDouble(6, 1.5); },
       ByteString({0x31, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F})},
      {"bool", [](PbFieldWriter* w) { w->AddBool(1, true); w->AddBool(1, false); },
       ByteString({0x08, 0x01, 0x08, 0x00})},
      {"repeated unpacked, order kept", [](PbFieldWriter* w) { w->AddUint32(3, 300); w->AddUint32(3, 1); },
       ByteString({0x18, 0xAC, 0x02, 0x18, 0x01})},
      {"bytes with a zero byte", [](PbFieldWriter* w) { w->AddBytes(7, "a\0b", 3); },
       ByteString({0x3A, 0x03, 'a', 0x00, 'b'})},
      {"nested child", [](PbFieldWriter* w) { w->AddMessage(9)->AddMessage(1)->AddUint32(1, 2); },
       ByteString({0x4A, 0x04, 0x0A, 0x02, 0x08, 0x02})},
      {"two-byte tag", [](PbFieldWriter* w) { w->AddUint32(16, 1); }, ByteString({0x80, 0x01, 0x01})},
      {"number kinds share one list, written as the last kind",
       [](PbFieldWriter* w) { w->AddInt32(1, -1); w->AddUint32(1, 5); },
       ByteString({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x08, 0x05})},
      {"only the last kind's list is written",
       [](PbFieldWriter* w) { w->AddString(1, "x"); w->AddUint32(1, 7); },
       ByteString({0x08, 0x07})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PbFieldWriter writer;
    c.fill(&writer);
    EXPECT_EQ(writer.ByteSize(), c.bytes.size());
    EXPECT_EQ(Serialize(writer), c.bytes);
  }
}

TEST(PbFieldWriterTest, EmptyWritersEncodeToNothing) {
  PbFieldWriter none;
  EXPECT_EQ(none.ByteSize(), 0u);
  uint8_t byte = 0;
  EXPECT_FALSE(none.SerializeToArray(&byte));
  EXPECT_EQ(IPbCodec::Encode(&none), nullptr);
  EXPECT_EQ(IPbCodec::Encode(nullptr), nullptr);

  PbFieldWriter only_empty_child;
  // Emptiness passes upward: child 3 has no bytes, so child 2 has none, and the top writer encodes
  // to nothing.
  only_empty_child.AddMessage(2)->AddMessage(3);
  EXPECT_EQ(only_empty_child.ByteSize(), 0u);
  EXPECT_EQ(IPbCodec::Encode(&only_empty_child), nullptr);
  // HasField reports what was added here, even if it will not be written; 3 was added to the
  // child, not to this writer.
  EXPECT_TRUE(only_empty_child.HasField(2));
  EXPECT_FALSE(only_empty_child.HasField(3));

  // A value too large to encode makes the whole message unencodable rather
  // than silently cut (the bytes are never read).
  PbFieldWriter oversized;
  oversized.AddUint32(1, 5);
  // The length claims 0x80000000 bytes, one more than INT32_MAX, while only "x" is behind it. The
  // failure sits in the child but zeroes the size of the parent too, valid field 1 included.
  oversized.AddMessage(2)->AddBytes(1, "x", 0x80000000u);
  EXPECT_EQ(oversized.ByteSize(), 0u);
  EXPECT_EQ(IPbCodec::Encode(&oversized), nullptr);

  PbFieldWriter two;
  two.AddUint32(1, 5);
  two.AddMessage(2);
  auto buffer = IPbCodec::Encode(&two);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->cdata()), buffer->size()), ByteString({0x08, 0x05}));
}

// Fills the same values into generated code and into a writer.
void FillBoth(Sample* sample, PbFieldWriter* writer) {
  // The numbers given to the writer must be those of the matching fields in Sample, since byte
  // equality depends on it. Change both halves of a pair together.
  sample->set_b(true);
  writer->AddBool(1, true);
  sample->set_i32(-123456);
  writer->AddInt32(2, -123456);
  sample->set_u32(std::numeric_limits<uint32_t>::max());
  writer->AddUint32(3, std::numeric_limits<uint32_t>::max());
  sample->set_i64(std::numeric_limits<int64_t>::min());
  writer->AddInt64(4, std::numeric_limits<int64_t>::min());
  // Zero is set on purpose: the writer puts out 28 00, so the bytes match only if the generated
  // field tracks presence and writes a set zero as well.
  sample->set_u64(0);
  writer->AddUint64(5, 0);
  sample->set_d(-0.1);
  writer->AddDouble(6, -0.1);
  std::string raw(300, '\xAB');
  sample->set_raw(raw);
  writer->AddBytes(7, raw.data(), static_cast<uint32_t>(raw.size()));
  sample->set_text("");
  writer->AddString(8, "");
  sample->mutable_inner()->set_id(7);
  sample->mutable_inner()->set_name("inner");
  auto inner = writer->AddMessage(9);
  inner->AddUint32(1, 7);
  inner->AddString(2, "inner");
  for (uint64_t v : {uint64_t{1}, uint64_t{1} << 40, uint64_t{0}}) {
    sample->add_list(v);
    writer->AddUint64(10, v);
  }
  // Item 0 still holds the two bytes 08 00. Without its AddUint32 call it would be empty and left
  // out by the writer, leaving two items.
  for (uint32_t i = 0; i < 3; ++i) {
    Inner* item = sample->add_items();
    item->set_id(i);
    auto w = writer->AddMessage(11);
    w->AddUint32(1, i);
  }
  // Neither name can be read as a message, which the reader test relies on: "a" is 0x61, a fixed64
  // tag with no value after it, and "bc" is a length-delimited tag with length 0x63 = 99 and
  // nothing behind it.
  sample->add_names("a");
  sample->add_names("bc");
  writer->AddString(12, "a");
  writer->AddString(12, "bc");
  sample->set_f63(63);
  writer->AddUint32(63, 63);
  sample->set_f1000(1000);
  writer->AddUint32(1000, 1000);
}

// Writers built one after another on a thread reuse one store: nothing of
// the last one shows in the next, and one still alive is never disturbed.
TEST(PbFieldWriterTest, WritersOneAfterAnotherKeepNothingOfTheLast) {
  for (int round = 0; round < 3; ++round) {
    {
      PbFieldWriter big;
      big.AddString(1, std::string(300, 'a'));
      big.AddMessage(2)->AddUint32(1, 7);
      // 3 bytes are the tag and two-byte length of the string, 300 its text, and the last 4 are 12
      // 02 08 07 for the child.
      EXPECT_EQ(big.ByteSize(), 3u + 300u + 4u);
    }
    PbFieldWriter small;
    small.AddString(1, "b");
    PbFieldWriter alongside;  // built while |small| holds the store
    alongside.AddUint32(3, 9);
    EXPECT_EQ(Serialize(small), ByteString({0x0A, 0x01, 'b'}));
    EXPECT_EQ(Serialize(alongside), ByteString({0x18, 0x09}));
  }
}

TEST(PbFieldWriterTest, BytesEqualGeneratedCodeAndParseBack) {
  Sample sample;
  PbFieldWriter writer;
  FillBoth(&sample, &writer);
  std::string ours = Serialize(writer);
  EXPECT_EQ(ours, sample.SerializeAsString());

  Sample back;
  ASSERT_TRUE(back.ParseFromString(ours));
  EXPECT_EQ(back.i32(), -123456);
  EXPECT_EQ(back.i64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(back.inner().name(), "inner");
  EXPECT_EQ(back.items_size(), 3);
  EXPECT_EQ(back.items(2).id(), 2u);
  EXPECT_EQ(back.f1000(), 1000u);

  // Fields added out of order still come out ascending, like generated code.
  PbFieldWriter reversed;
  reversed.AddUint32(1000, 1000);
  reversed.AddUint32(63, 63);
  reversed.AddString(12, "a");
  reversed.AddString(8, "t");
  reversed.AddString(12, "bc");
  Sample expected;
  expected.set_text("t");
  expected.add_names("a");
  expected.add_names("bc");
  expected.set_f63(63);
  expected.set_f1000(1000);
  EXPECT_EQ(Serialize(reversed), expected.SerializeAsString());
  EXPECT_EQ(Serialize(reversed), Serialize(reversed));  // serialising twice is stable
}

TEST(PbFieldReaderTest, ReadsGeneratedBytes) {
  Sample sample;
  // FillBoth wants a writer, but the reader gets only generated bytes here, so a mistake shared by
  // our writer and reader can't cancel out.
  PbFieldWriter unused;
  FillBoth(&sample, &unused);
  // Fields 13 and 14 are set here because FillBoth does not cover them. The high bits are set so
  // that sign extension or a cut to 32 bits would change the result.
  sample.set_f32(0xFFFFFFFFu);
  sample.set_f64(0x8000000000000001ull);
  sample.add_packed(1);
  sample.add_packed(300);
  std::string bytes = sample.SerializeAsString();

  PbFieldReader reader;
  ASSERT_TRUE(reader.ParseFromArray(bytes.data(), bytes.size()));
  EXPECT_TRUE(reader.GetBool(1));
  EXPECT_EQ(reader.GetInt32(2), -123456);
  EXPECT_EQ(reader.GetUint32(3), std::numeric_limits<uint32_t>::max());
  EXPECT_EQ(reader.GetInt64(4), std::numeric_limits<int64_t>::min());
  EXPECT_TRUE(reader.HasField(5));
  EXPECT_EQ(reader.GetUint64(5), 0u);
  EXPECT_EQ(reader.GetDouble(6), -0.1);
  EXPECT_EQ(reader.GetString(7), std::string(300, '\xAB'));
  EXPECT_TRUE(reader.HasField(8));
  EXPECT_EQ(reader.GetString(8), "");
  EXPECT_EQ(reader.GetRepeatedUint64Size(10), 3u);
  EXPECT_EQ(reader.GetRepeatedUint64(10, 1), uint64_t{1} << 40);
  // An index equal to the count is one past the end and gives the default, here 0, and "" for
  // strings.
  EXPECT_EQ(reader.GetRepeatedUint64(10, 3), 0u);
  EXPECT_EQ(reader.GetRepeatedStringSize(12), 2u);
  EXPECT_EQ(reader.GetRepeatedString(12, 1), "bc");
  EXPECT_EQ(reader.GetRepeatedString(12, 2), "");
  // fixed32 is zero-extended; fixed64 keeps its bits.
  EXPECT_EQ(reader.GetUint64(13), 0xFFFFFFFFull);
  EXPECT_EQ(reader.GetUint64(14), 0x8000000000000001ull);
  // A packed field is one byte string and no numbers.
  EXPECT_EQ(reader.GetRepeatedStringSize(16), 1u);
  EXPECT_EQ(reader.GetRepeatedUint32Size(16), 0u);
  EXPECT_EQ(reader.GetUint32(16), 0u);
  EXPECT_TRUE(reader.HasField(63));
  EXPECT_TRUE(reader.HasField(1000));
  EXPECT_FALSE(reader.HasField(62));
  EXPECT_FALSE(reader.HasField(999));
  // Absent fields.
  EXPECT_FALSE(reader.GetBool(50));
  EXPECT_EQ(reader.GetDouble(50), 0.0);
  EXPECT_EQ(reader.GetString(50), "");
  EXPECT_EQ(reader.GetMessage(50), nullptr);
  EXPECT_EQ(reader.GetRepeatedMessageSize(50), 0);

  auto inner = reader.GetMessage(9);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetUint32(1), 7u);
  EXPECT_EQ(inner->GetString(2), "inner");
  EXPECT_EQ(reader.GetMessage(9), inner);  // cached
  ASSERT_EQ(reader.GetRepeatedMessageSize(11), 3);
  EXPECT_EQ(reader.GetRepeatedMessage(11, 2)->GetUint32(1), 2u);
  EXPECT_EQ(reader.GetRepeatedMessage(11, 3), nullptr);
  // Strings that do not parse as messages are not counted.
  EXPECT_EQ(reader.GetRepeatedMessageSize(12), 0);
}

// Repeats are gathered across the gaps: field 3 holds {5, 6}, field 1 {1, 3} and field 2 {2}. The
// single getters return the first value, whereas generated protobuf code keeps the last one for a
// non-repeated field.
TEST(PbFieldReaderTest, RepeatedScalarFirstValueWinsAndOrderIsKept) {
  // Field 3 twice, with field 1 between and field 2 after: out of order.
  std::string bytes = ByteString({0x18, 0x05, 0x08, 0x01, 0x18, 0x06, 0x10, 0x02, 0x08, 0x03});
  PbFieldReader reader;
  ASSERT_TRUE(reader.ParseFromArray(bytes.data(), bytes.size()));
  EXPECT_EQ(reader.GetRepeatedUint32Size(3), 2u);
  EXPECT_EQ(reader.GetUint32(3), 5u);
  EXPECT_EQ(reader.GetRepeatedUint32(3, 1), 6u);
  EXPECT_EQ(reader.GetUint32(1), 1u);
  EXPECT_EQ(reader.GetRepeatedUint32(1, 1), 3u);
  EXPECT_EQ(reader.GetUint32(2), 2u);
}

TEST(PbFieldReaderTest, EmptyEmbeddedMessage) {
  std::string bytes = ByteString({0x4A, 0x00, 0x4A, 0x02, 0x08, 0x01});
  PbFieldReader reader;
  ASSERT_TRUE(reader.ParseFromArray(bytes.data(), bytes.size()));
  EXPECT_TRUE(reader.HasField(9));
  EXPECT_EQ(reader.GetMessage(9), nullptr);  // the first value is empty
  // The repeated message getters skip the empty value, so the count is 1 and index 0 is the second
  // value on the wire. Message indexes therefore need not equal positions on the wire.
  EXPECT_EQ(reader.GetRepeatedMessageSize(9), 1);
  EXPECT_EQ(reader.GetRepeatedMessage(9, 0)->GetUint32(1), 1u);
}

struct ParseCase {
  const char* name;
  std::string bytes;
  bool ok;
};

TEST(PbFieldReaderTest, MalformedInputFailsCleanly) {
  // A length of FF FF FF FF 0F is 4294967295, far past the one byte that follows. Three things end
  // a message early with success: a zero tag, the same zero spelled 80 00, and an end-group tag
  // such as 0C (field 1, wire type 4). The 0F behind the last two is wire type 7 and would fail if
  // it were read, which proves that parsing stops. 02 00 is field 0 with an empty string; its tag
  // is not zero, so it does not end the message.
  const ParseCase cases[] = {
      {"empty", "", false},
      {"tag without value", ByteString({0x08}), false},
      {"truncated varint value", ByteString({0x08, 0x80}), false},
      {"truncated tag", ByteString({0x08, 0x01, 0x80}), false},
      {"varint of eleven bytes", ByteString({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), false},
      {"length past the end", ByteString({0x12, 0x05, 'a', 'b'}), false},
      {"length near 4 GiB", ByteString({0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'}), false},
      {"truncated length", ByteString({0x12, 0x80}), false},
      {"truncated fixed64", ByteString({0x09, 0x01, 0x02, 0x03}), false},
      {"truncated fixed32", ByteString({0x0D, 0x01, 0x02}), false},
      {"start group", ByteString({0x0B, 0x08, 0x01}), false},
      {"wire type 6", ByteString({0x0E}), false},
      {"wire type 7", ByteString({0x0F}), false},
      {"zero byte ends the message", ByteString({0x08, 0x05, 0x00, 0x10, 0x07}), true},
      {"overlong zero tag ends the message", ByteString({0x08, 0x05, 0x80, 0x00, 0x0F}), true},
      {"end group ends the message", ByteString({0x08, 0x05, 0x0C, 0x0F}), true},
      {"field zero is kept", ByteString({0x02, 0x00}), true},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    PbFieldReader reader;
    EXPECT_EQ(reader.ParseFromArray(c.bytes.data(), c.bytes.size()), c.ok);
    im::basic::NQCopyOnWriteBuffer buffer(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(IPbCodec::Decode(buffer) != nullptr, c.ok);
    if (c.ok && c.bytes[0] == 0x08) {
      EXPECT_EQ(reader.GetUint32(1), 5u);
      // 10 07 behind the zero byte is a well-formed field 2, so it would show up here if parsing
      // ran on.
      EXPECT_FALSE(reader.HasField(2));
    }
  }
  PbFieldReader reader;
  EXPECT_FALSE(reader.ParseFromArray(nullptr, 4));
  // The fields read before a fault stay in a reader parsed directly.
  std::string partial = ByteString({0x08, 0x05, 0x12, 0x09});
  // Field 2 announces nine bytes and none follow. The result is false, yet field 1 was stored
  // before that, so a caller must check the result rather than the fields.
  EXPECT_FALSE(reader.ParseFromArray(partial.data(), partial.size()));
  EXPECT_EQ(reader.GetUint32(1), 5u);
}

TEST(PbFieldReaderTest, DeepNestingIsReadWithoutRecursion) {
  constexpr int kDepth = 1500;
  PbFieldWriter top;
  std::shared_ptr<PbFieldWriter> level = top.AddMessage(1);
  for (int i = 1; i < kDepth; ++i) level = level->AddMessage(1);
  // Without a value at the bottom every level would be empty and Encode would return null.
  level->AddUint32(2, 42);
  auto buffer = IPbCodec::Encode(&top);
  ASSERT_NE(buffer, nullptr);
  std::shared_ptr<PbFieldReader> reader = IPbCodec::Decode(*buffer);
  ASSERT_NE(reader, nullptr);
  for (int i = 0; i < kDepth; ++i) {
    auto child = reader->GetMessage(1);
    ASSERT_NE(child, nullptr) << i;
    reader = child;
  }
  EXPECT_EQ(reader->GetUint32(2), 42u);
}

// Sub-messages handed out stay readable (and writable) after the reader or
// writer they came from is gone or has parsed something else.
TEST(PbFieldReaderTest, SubMessagesOutliveTheirParent) {
  const std::string large(5000, 'L');
  std::shared_ptr<PbFieldWriter> kept_writer;
  std::string bytes;
  {
    PbFieldWriter writer;
    auto first = writer.AddMessage(1);
    first->AddString(2, large);
    first->AddUint32(3, 9);
    writer.AddMessage(1)->AddString(2, "short");
    kept_writer = writer.AddMessage(4);
    bytes = Serialize(writer);
  }
  // |writer| is gone by now; the child still accepts a value and serialises as a message of its
  // own.
  kept_writer->AddUint32(1, 5);
  EXPECT_EQ(Serialize(*kept_writer), ByteString({0x08, 0x05}));

  std::shared_ptr<PbFieldReader> first, second, nested_text;
  {
    PbFieldReader reader;
    ASSERT_TRUE(reader.ParseFromArray(bytes.data(), bytes.size()));
    ASSERT_EQ(reader.GetRepeatedMessageSize(1), 2);
    first = reader.GetRepeatedMessage(1, 0);
    second = reader.GetRepeatedMessage(1, 1);
    // 08 01 makes field 1 a number, so after this second parse it counts no messages, while
    // |first| and |second| must keep the old bytes.
    std::string other = ByteString({0x08, 0x01});
    ASSERT_TRUE(reader.ParseFromArray(other.data(), other.size()));
    EXPECT_EQ(reader.GetRepeatedMessageSize(1), 0);
  }
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetString(2), large);
  EXPECT_EQ(first->GetUint32(3), 9u);
  EXPECT_EQ(second->GetString(2), "short");
  // A text parsed as a message fails cleanly and can be asked again.
  EXPECT_EQ(second->GetMessage(2), nullptr);
  // "short" starts with 0x73, the tag of a group start (field 14, wire type 3), which the parser
  // refuses. The first failed try must leave nothing behind that changes the second answer.
  EXPECT_EQ(second->GetMessage(2), nullptr);
  EXPECT_EQ(second->GetRepeatedMessageSize(2), 0);
}

TEST(PbFieldReaderTest, MessagesParsedOneAfterAnotherKeepNothingOfTheLast) {
  PbFieldWriter big;
  big.AddString(1, std::string(300, 'a'));
  big.AddMessage(2)->AddUint32(1, 7);
  big.AddUint64(3, 1u << 20);
  const std::string first = Serialize(big);
  PbFieldWriter small;
  small.AddString(1, "b");
  const std::string second = Serialize(small);
  for (int round = 0; round < 3; ++round) {
    {
      PbFieldReader reader;
      ASSERT_TRUE(reader.ParseFromArray(first.data(), first.size()));
      EXPECT_EQ(reader.GetString(1), std::string(300, 'a'));
      ASSERT_NE(reader.GetMessage(2), nullptr);
      EXPECT_EQ(reader.GetMessage(2)->GetUint32(1), 7u);
      EXPECT_EQ(reader.GetUint64(3), 1u << 20);
    }
    PbFieldReader reader;
    ASSERT_TRUE(reader.ParseFromArray(second.data(), second.size()));
    EXPECT_EQ(reader.GetString(1), "b");
    // Fields 2 and 3 exist only in the longer message; a value here would come from the reader
    // before.
    EXPECT_EQ(reader.GetMessage(2), nullptr);
    EXPECT_FALSE(reader.HasField(3));
  }
}

TEST(IPbCodecTest, EncodeDecodeRoundTrip) {
  PbFieldWriter writer;
  writer.AddUint64(5, 1ull << 63);
  writer.AddString(8, "text");
  auto buffer = IPbCodec::Encode(&writer);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->size(), writer.ByteSize());
  auto reader = IPbCodec::Decode(*buffer);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->GetUint64(5), 1ull << 63);
  EXPECT_EQ(reader->GetString(8), "text");
  EXPECT_EQ(IPbCodec::Decode(im::basic::NQCopyOnWriteBuffer()), nullptr);
}

}  // namespace
