// The last-message key buffer against bytes written from its layout.
#include <gtest/gtest.h>

#include "core/message/codec/message_key_codec.h"
#include "tests/engine/log_lines.h"

namespace {

std::vector<uint8_t> V(const std::string& bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }

im::MessageKey SampleKey() {
  im::MessageKey key;
  key.message_type = 1;
  key.is_message_sender = true;
  key.sender_user_id = "a";
  key.receiver_user_id = "b";
  key.sender_tiny_id = 10001;  // not kept
  key.client_time = 300;
  key.server_time = 2;
  key.sequence = (1ull << 32) + 5;
  key.random = (1ull << 33) + 7;
  return key;
}

TEST(MessageKeyCodecTest, BytesOfTheLayout) {
  // 1: 1, 2: true, 3: "a", 4: "b", 5: "", 6: 300 (ac 02), 7: 2, 8: 5, 9: 7.
  const std::string expected("\x08\x01\x10\x01\x1a\x01" "a" "\x22\x01" "b" "\x2a\x00\x30\xac\x02\x38\x02\x40\x05\x48\x07",
                             21);
  MessageKeyCodec codec;
  EXPECT_EQ(codec.Encode(SampleKey()), V(expected));
  const im::MessageKey back = codec.Decode(V(expected));
  EXPECT_EQ(back.message_type, 1);
  EXPECT_TRUE(back.is_message_sender);
  EXPECT_EQ(back.sender_user_id, "a");
  EXPECT_EQ(back.receiver_user_id, "b");
  EXPECT_EQ(back.sender_tiny_id, 0u);
  EXPECT_EQ(back.receiver_tiny_id, 0u);
  EXPECT_EQ(back.client_time, 300u);
  EXPECT_EQ(back.sequence, 5u);  // low 32 bits
  EXPECT_EQ(back.random, 7u);
  EXPECT_TRUE(back.IsValid());
}

TEST(MessageKeyCodecTest, RefusalsAndDefaults) {
  LogLines log;
  MessageKeyCodec codec;
  im::MessageKey no_time = SampleKey();
  no_time.client_time = 0;
  EXPECT_TRUE(codec.Encode(no_time).empty());
  EXPECT_TRUE(codec.Encode(im::MessageKey()).empty());
  EXPECT_EQ(log.Count("invalid byte_size"), 0);  // an invalid key is not an error

  im::MessageKey huge = SampleKey();
  huge.sender_user_id.assign(MessageKeyCodec::kMaxBufferSize, 'x');
  EXPECT_TRUE(codec.Encode(huge).empty());
  EXPECT_EQ(log.Count("invalid byte_size:102422"), 1);

  // Empty: a default key, no log; damaged: a default key and a log.
  EXPECT_FALSE(codec.Decode({}).IsValid());
  EXPECT_TRUE(codec.Decode({}).is_message_sender);
  EXPECT_EQ(log.Count("decode buffer failed"), 0);
  const im::MessageKey damaged = codec.Decode(V(std::string("\x1a\x05" "a", 3)));
  EXPECT_FALSE(damaged.IsValid());
  EXPECT_EQ(log.Count("decode buffer failed"), 1);
  // Field 2 absent reads as false, unlike a default key.
  EXPECT_FALSE(codec.Decode(V(std::string("\x08\x01", 2))).is_message_sender);
}

}  // namespace
