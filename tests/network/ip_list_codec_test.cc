/*
 * Checks the codec of the server address list in both directions: requests are compared with bytes
 * written by hand, and answers are decoded from frames put together here. IPListFrame wraps a
 * protobuf body in the outer frame, and Decode passes it to the codec and gathers the four output
 * values in an Outs. Tests preset some of those values, because the codec leaves certain outputs
 * alone and a preset shows whether one was written.
 */
#include "core/network/address/ip_list_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::AnswerBuffer;

std::vector<uint8_t> ToVector(const NQCopyOnWriteBuffer& buffer) {
  return std::vector<uint8_t>(buffer.cdata(), buffer.cdata() + buffer.size());
}

// Wraps a body in a frame written out by hand: 0x02, big-endian total length,
// eight zero bytes, body, 0x03.
std::vector<uint8_t> IPListFrame(const std::vector<uint8_t>& body) {
  // 14 is the cost of the frame itself: start byte 1, length 4, zeros 8, end byte 1. The length
  // counts the whole frame, so an empty body gives 14, not 0.
  const uint32_t total = static_cast<uint32_t>(body.size() + 14);
  std::vector<uint8_t> frame = {0x02, static_cast<uint8_t>(total >> 24), static_cast<uint8_t>(total >> 16),
                                static_cast<uint8_t>(total >> 8), static_cast<uint8_t>(total), 0, 0, 0, 0, 0,
                                0, 0, 0};
  frame.insert(frame.end(), body.begin(), body.end());
  frame.push_back(0x03);
  return frame;
}

// The codec's output values. The cache lifetime starts at 0 and not at the 86400 default, so a
// default seen in a test was written by the decoder.
struct Outs {
  uint32_t cache_seconds = 0;
  bool force_use = false;
  bool quic_enabled = false;
  uint32_t bits = 0;
};

// Hands the values in |outs| to the codec as they are, without resetting them, so presets reach
// it.
std::vector<im::ServerAddress> Decode(const std::vector<uint8_t>& bytes, Outs* outs) {
  return IPListCodec::Decode(AnswerBuffer(bytes), &outs->cache_seconds, &outs->force_use, &outs->quic_enabled, &outs->bits);
}

TEST(IPListCodecTest, RequestFrameMatchesHandWrittenBytes) {
  // server type 3, app id 1400000000, number 0, network type 2, QUIC wanted.
  const std::vector<uint8_t> expected = {
      0x02, 0x00, 0x00, 0x00, 0x23, 0, 0, 0, 0, 0, 0, 0, 0,
      0x08, 0x14,              // 1: 20
      0x12, 0x01, '0',         // 2: "0"
      0x1a, 0x00,              // 3: ""
      0x20, 0x02,              // 4: network type 2
      0x28, 0x80, 0x9c, 0xc9, 0x9b, 0x05,  // 5: 1400000000
      0x32, 0x00,              // 6: ""
      0x38, 0x03,              // 7: server type 3
      0x40, 0x01,              // 8: want QUIC
      0x03};
  // The length byte 0x23 is 35: 21 body bytes plus 14 of frame. Empty strings are written as
  // fields of length 0, not left out.
  EXPECT_EQ(ToVector(IPListCodec::Encode(3, 1400000000u, 0, 2, true)), expected);
}

TEST(IPListCodecTest, RequestNumberIsDecimalTextAndQuicFlagZero) {
  // The largest 64-bit number has 20 digits, hence the length byte 0x14 after the tag 0x12 in the
  // search text. It would not survive a conversion to a signed type.
  const std::vector<uint8_t> frame = ToVector(IPListCodec::Encode(0, 1, 18446744073709551615ull, 0, false));
  const std::string text(frame.begin(), frame.end());
  EXPECT_NE(text.find(std::string("\x12\x14") + "18446744073709551615"), std::string::npos);
  // Counted from the end: tag of field 8, its value, end marker. A false flag is written as an
  // explicit 0.
  EXPECT_EQ(frame[frame.size() - 3], 0x40);
  EXPECT_EQ(frame[frame.size() - 2], 0x00);
}

// One answer frame written byte by byte from the layout: a TCP entry
// 5.6.7.8:8080, cache 1000 s, force use, a QUIC entry 1.2.3.4:443, control
// bits 5.
const std::vector<uint8_t> kAnswerBody = {
    0x12, 0x0c, 0x0a, 0x07, '5', '.', '6', '.', '7', '.', '8', 0x10, 0x90, 0x3f,  // 2: TCP
    0x28, 0xe8, 0x07,                                                             // 5: 1000
    0x30, 0x01,                                                                   // 6: force
    0x3a, 0x0c, 0x0a, 0x07, '1', '.', '2', '.', '3', '.', '4', 0x10, 0xbb, 0x03,  // 7: QUIC
    0x40, 0x05,                                                                   // 8: bits
};

TEST(IPListCodecTest, GoldenAnswerFrame) {
  // 0x31 is 49: the 35 bytes of kAnswerBody plus 14.
  std::vector<uint8_t> frame = {0x02, 0x00, 0x00, 0x00, 0x31, 0, 0, 0, 0, 0, 0, 0, 0};
  frame.insert(frame.end(), kAnswerBody.begin(), kAnswerBody.end());
  frame.push_back(0x03);
  // Checks the helper against a header written by hand, since the tests below depend on it.
  ASSERT_EQ(frame, IPListFrame(kAnswerBody));

  Outs outs;
  const std::vector<im::ServerAddress> list = Decode(frame, &outs);
  ASSERT_EQ(list.size(), 2u);
  // The QUIC entry stands last in the body but first in the list. Its port bytes 0xbb 0x03 are 59
  // + 3 * 128 = 443.
  EXPECT_EQ(list[0].ip, "1.2.3.4");
  EXPECT_EQ(list[0].port, 443);
  EXPECT_TRUE(list[0].channel_type);
  EXPECT_FALSE(list[0].is_ipv6);
  EXPECT_EQ(list[1].ip, "5.6.7.8");
  EXPECT_EQ(list[1].port, 8080);
  EXPECT_FALSE(list[1].channel_type);
  EXPECT_EQ(outs.cache_seconds, 1000u);
  EXPECT_TRUE(outs.force_use);
  EXPECT_TRUE(outs.quic_enabled);
  EXPECT_EQ(outs.bits, 5u);
}

TEST(IPListCodecTest, QuicEntriesComeFirstInOrder) {
  PbFieldWriter writer;
  // Field 2 adds a TCP entry and field 7 a QUIC one; both hold the IP in field 1 and the port in
  // field 2.
  auto add = [&](uint32_t field, const std::string& ip, uint32_t port) {
    auto entry = writer.AddMessage(field);
    entry->AddString(1, ip);
    entry->AddUint32(2, port);
  };
  add(2, "10.0.0.1", 80);
  add(7, "10.0.0.2", 443);
  add(7, "10.0.0.3", 0x10000 + 444);  // only the low 16 bits count
  auto body = IPbCodec::Encode(&writer);
  Outs outs;
  const auto list = Decode(IPListFrame(std::vector<uint8_t>(body->cdata(), body->cdata() + body->size())), &outs);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].ToString(), "10.0.0.2:443");
  // The port on the wire is 65980, which leaves 444 in 16 bits.
  EXPECT_EQ(list[1].ToString(), "10.0.0.3:444");
  EXPECT_EQ(list[2].ToString(), "10.0.0.1:80");
  EXPECT_TRUE(list[1].channel_type);
  EXPECT_FALSE(list[2].channel_type);
  // Without field 5 the lifetime falls back to one day.
  EXPECT_EQ(outs.cache_seconds, 86400u);
  EXPECT_FALSE(outs.force_use);
}

TEST(IPListCodecTest, TcpOnlyAndEmptyBodies) {
  // TCP entry only, with an empty IP (kept) and no port.
  Outs outs;
  // An entry of two bytes: the tag of the IP and a length of 0.
  auto list = Decode(IPListFrame({0x12, 0x02, 0x0a, 0x00}), &outs);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].ip, "");
  EXPECT_EQ(list[0].port, 0);
  EXPECT_FALSE(outs.quic_enabled);
  EXPECT_EQ(outs.cache_seconds, 86400u);
  EXPECT_EQ(outs.bits, 0u);

  // A 14-byte frame: valid, empty, default lifetime.
  Outs empty;
  // Preset to true, because a false afterwards could not be told from the initial value.
  empty.force_use = true;
  EXPECT_TRUE(Decode(IPListFrame({}), &empty).empty());
  EXPECT_EQ(empty.cache_seconds, 86400u);
  EXPECT_TRUE(empty.force_use);  // not written without field 6

  // force use 0 clears a preset flag; control bits 0 are written.
  Outs zero;
  zero.force_use = true;
  zero.bits = 9;
  // Field 6 and field 8, both present with the value 0: being present is what makes the decoder
  // write them.
  EXPECT_TRUE(Decode(IPListFrame({0x30, 0x00, 0x40, 0x00}), &zero).empty());
  EXPECT_FALSE(zero.force_use);
  EXPECT_EQ(zero.bits, 0u);
}

TEST(IPListCodecTest, DamagedFramesFailWithOutsUntouched) {
  const std::vector<uint8_t> good = IPListFrame(kAnswerBody);
  std::vector<std::vector<uint8_t>> cases;
  cases.push_back({});                                                  // nothing
  // One byte less than the smallest frame, which is 14 bytes.
  cases.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 13));  // 13 bytes
  auto bad_start = good;
  bad_start[0] = 0x03;
  cases.push_back(bad_start);
  auto bad_end = good;
  bad_end.back() = 0x02;
  cases.push_back(bad_end);
  auto long_field = good;  // length field larger than the frame
  long_field[1] = 0x7f;
  cases.push_back(long_field);
  auto short_field = good;
  // 48 where the frame has 49 bytes: being off by one is enough to be refused.
  short_field[4] = 0x30;
  cases.push_back(short_field);
  auto truncated = good;  // cut mid-body, markers kept
  // Keeps the first 20 bytes and the end marker. Both markers are right, so only the length, still
  // 49 for 21 bytes, gives the damage away.
  truncated.erase(truncated.begin() + 20, truncated.end() - 1);
  cases.push_back(truncated);
  // The frame around this body is correct; the entry claims 12 bytes and only one follows, so the
  // fault shows up only when the body is parsed.
  cases.push_back(IPListFrame({0x12, 0x0c, 0x0a}));  // body cut mid-field
  cases.push_back(IPListFrame({0x0b, 0x00}));        // start-group wire type

  for (size_t i = 0; i < cases.size(); ++i) {
    Outs outs;
    // 7 and 3 are neither the defaults nor the 1000 and 5 of the good answer, so a partial decode
    // that wrote its results before failing would show.
    outs.cache_seconds = 7;
    outs.bits = 3;
    EXPECT_TRUE(Decode(cases[i], &outs).empty()) << "case " << i;
    EXPECT_EQ(outs.cache_seconds, 7u) << "case " << i;
    EXPECT_EQ(outs.bits, 3u) << "case " << i;
    EXPECT_FALSE(outs.quic_enabled) << "case " << i;
  }
}

TEST(IPListCodecTest, AddressCountIsBounded) {
  PbFieldWriter writer;
  // Five entries over the limit, all alike, since only their number matters.
  for (size_t i = 0; i < IPListCodec::kMaxAddresses + 5; ++i) {
    auto entry = writer.AddMessage(2);
    entry->AddString(1, "10.0.0.1");
    entry->AddUint32(2, 80);
  }
  auto body = IPbCodec::Encode(&writer);
  Outs outs;
  const auto list = Decode(IPListFrame(std::vector<uint8_t>(body->cdata(), body->cdata() + body->size())), &outs);
  // The surplus is dropped and the answer kept; the default lifetime below confirms that the
  // decode did not fail.
  EXPECT_EQ(list.size(), IPListCodec::kMaxAddresses);
  EXPECT_EQ(outs.cache_seconds, 86400u);
}

}  // namespace
