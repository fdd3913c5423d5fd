/*
 * Feeds hand-built field bytes to OverloadPushCodec::Decode and checks its four outputs: first for
 * a full body, then for one with fields missing, then for bodies that must be refused.
 */
#include "core/network/address/overload_push_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using im::basic::NQCopyOnWriteBuffer;

NQCopyOnWriteBuffer OverloadPushCodecBytes(const std::vector<uint8_t>& bytes) { return NQCopyOnWriteBuffer(bytes.data(), bytes.size()); }

TEST(OverloadPushCodecTest, HandWrittenBody) {
  // 1: "Msg.Send", 2: 30, 3: -10114 (ten-byte varint), 4: "busy".
  const std::vector<uint8_t> body = {0x0a, 0x08, 'M', 'g', 's', '.', 'S', 'e', 'n', 'd', 0x10, 0x1e, 0x18,
                                     0xfe, 0xb0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01,
                                     0x22, 0x04, 'b', 'u', 's', 'y'};
  std::string command, message;
  int32_t seconds = 0, code = 0;
  ASSERT_TRUE(OverloadPushCodec::Decode(OverloadPushCodecBytes(body), &command, &seconds, &code, &message));
  EXPECT_EQ(command, "Mgs.Send");
  EXPECT_EQ(seconds, 30);
  // The varint is the sign-extended 64-bit form: fe b0 gives 0x7e + (0x30 << 7) = 6270, which is
  // 16384 - 10114, and the later bytes set all higher bits.
  EXPECT_EQ(code, -10114);
  EXPECT_EQ(message, "busy");
}

TEST(OverloadPushCodecTest, AbsentFieldsAndFaults) {
  // Starting values differ from the defaults, so the checks show that a successful decode resets
  // absent fields.
  std::string command = "x", message = "y";
  int32_t seconds = 5, code = 6;
  ASSERT_TRUE(OverloadPushCodec::Decode(OverloadPushCodecBytes({0x10, 0x07}), &command, &seconds, &code, &message));
  EXPECT_EQ(command, "");
  EXPECT_EQ(seconds, 7);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(message, "");

  // An empty body, a string announcing five bytes with one present, and a tag without its value.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x0a, 0x05, 'a'},
                                          std::vector<uint8_t>{0x10}}) {
    command = "keep";
    seconds = 9;
    EXPECT_FALSE(OverloadPushCodec::Decode(OverloadPushCodecBytes(bad), &command, &seconds, &code, &message));
    EXPECT_EQ(command, "keep");
    EXPECT_EQ(seconds, 9);
  }
}

}  // namespace
