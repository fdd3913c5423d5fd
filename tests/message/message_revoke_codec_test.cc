// The revoke bodies against bytes written by hand from their layouts, and
// the recall answer rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/revoke/message_revoke_codec.h"
#include "core/foundation/pb/i_pb_codec.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

TEST(MessageRevokeCodecTest, C2CRequestMatchesTheLayoutAndSendsLow32BitsOfTheKey) {
  im::MessageKey key;
  key.message_type = 1;
  key.sender_tiny_id = 10001;
  key.receiver_tiny_id = 10002;
  key.sequence = 5;
  // 0x100000003 is 2^32 + 3, so only the 3 may reach the wire.
  key.random = 0x100000003ull;
  key.server_time = 100;
  // 10001 is 78 * 128 + 17, which as a varint is 91 4e: the low seven bits with the continuation
  // bit set, then 78. The message's 12 bytes are two three-byte fields and three two-byte ones.
  const std::string expected = LiteralBytes(
      "\x08\x07"                      // 1: SDK app ID 7
      "\x10\x09"                      // 2: framework app ID 9
      "\x1a\x0c"                      // 3: the message, 12 bytes
      "\x08\x91\x4e\x10\x92\x4e"      //   1 sender 10001, 2 receiver 10002
      "\x18\x05\x20\x03\x28\x64"      //   3 sequence 5, 4 random (low 32 bits) 3, 5 server time 100
      "\x32\x01x");                   // 6: reason "x"
  EXPECT_EQ(WrittenBytes(MessageRevokeCodec::EncodeC2CRevokeRequest(7, 9, key, "x")), expected);
}

// The same encoder serves both kinds of group; the form of the ID decides whether field 3 is
// written.
TEST(MessageRevokeCodecTest, GroupRequestNamesTheCommunityAndTopicOfATopicMessage) {
  im::MessageKey key;
  key.message_type = 2;
  key.group_id = "@TGS#1";
  // Cut to its low 32 bits as well: 2^32 + 2 goes out as 10 02.
  key.sequence = 0x100000002ull;
  EXPECT_EQ(WrittenBytes(MessageRevokeCodec::EncodeGroupRevokeRequest(key, "r")),
            LiteralBytes("\x0a\x06@TGS#1\x10\x02\x22\x01r"));
  // The part before @TOPIC# is the community and goes into field 1 (7 bytes); the whole ID goes
  // into field 3 (16 bytes). The plain group above has no field 3.
  key.group_id = "@QRV#_c@TOPIC#_t";
  EXPECT_EQ(WrittenBytes(MessageRevokeCodec::EncodeGroupRevokeRequest(key, "r")),
            LiteralBytes("\x0a\x07@QRV#_c\x10\x02\x1a\x10@QRV#_c@TOPIC#_t\x22\x01r"));
}

TEST(MessageRevokeCodecTest, RecallAnswersFollowTheResultRules) {
  // The rules in the order they apply: bytes that do not parse give 6001; without a head the
  // answer is a success, whatever its entries say; a head with a code of its own decides alone;
  // otherwise the entry with the asked sequence decides, and 8002 means there was none.
  struct Case {
    const char* name;
    std::string body;
    int32_t code;
    std::string text;
  };
  // head {1 code, 2 text}; entries {1 sequence, 2 code}.
  const std::vector<Case> cases = {
      {"empty", "", 0, ""},
      {"no head", LiteralBytes("\x12\x04\x08\x05\x10\x01"), 0, ""},
      {"head refuses", LiteralBytes("\x0a\x05\x08\x0b\x12\x01" "e"), 11, "e"},
      // An empty head (code 0 on the wire) is present: the results count.
      {"this message ok", LiteralBytes("\x0a\x00\x12\x04\x08\x05\x10\x00"), 0, ""},
      {"time limit", LiteralBytes("\x0a\x00\x12\x05\x08\x05\x10\xaf\x4e"), 10031,
       "Time limit exceed, 2 minutes as default"},
      {"other sequence only", LiteralBytes("\x0a\x00\x12\x04\x08\x06\x10\x00"), 8002, "not this message"},
      {"other then this", LiteralBytes("\x0a\x00\x12\x04\x08\x06\x10\x00\x12\x04\x08\x05\x10\x07"), 7, ""},
      {"not protobuf", LiteralBytes("\x0a\x7f"), 6001, "decode pb failed"},
  };
  for (const Case& c : cases) {
    // 5 is the sequence asked about. Entries for sequence 6 are passed over, even when they come
    // first.
    const RevokeResult result = MessageRevokeCodec::DecodeGroupRevokeResponse(AnswerBuffer(c.body), 5);
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.message, c.text) << c.name;
  }
}

// The group entry is written before the one-to-one entry on purpose: the keys must come back
// one-to-one first, so their order follows the kind and not the bytes.
TEST(MessageRevokeCodecTest, NotifyListsC2CKeysThenGroupKeysAndMarksTheUsersOwn) {
  PbFieldWriter writer;
  auto group = writer.AddMessage(4);
  group->AddString(1, "@TGS#1");
  group->AddUint32(2, 8);
  // The sender is the user given to the decoder, 10001, which is what marks this key as the user's
  // own.
  group->AddUint64(5, 10001);
  group->AddUint64(6, 50);
  // The random is taken from field 7, so the 60 is expected below and not the 50 of field 6.
  group->AddUint64(7, 60);
  auto c2c = writer.AddMessage(3);
  c2c->AddUint64(1, 10002);
  c2c->AddUint64(2, 10001);
  c2c->AddUint32(3, 3);
  c2c->AddUint64(4, 4);
  c2c->AddUint64(5, 5);
  c2c->AddUint64(8, 6);
  const std::string content = WrittenBytes(IPbCodec::Encode(&writer));
  std::vector<im::MessageKey> keys;
  // The second argument is the tiny ID of the user who is logged in; each key's sender is compared
  // with it.
  ASSERT_EQ(MessageRevokeCodec::DecodeRevokeNotify(content, 10001, &keys).code, 0);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].message_type, 1);
  EXPECT_FALSE(keys[0].is_message_sender);
  EXPECT_EQ(keys[0].sender_tiny_id, 10002u);
  EXPECT_EQ(keys[0].client_time, 6u);
  EXPECT_EQ(keys[1].message_type, 2);
  EXPECT_TRUE(keys[1].is_message_sender);
  EXPECT_EQ(keys[1].group_id, "@TGS#1");
  EXPECT_EQ(keys[1].sequence, 8u);
  EXPECT_EQ(keys[1].random, 60u);
  // Field 3 announces 127 bytes and none follow, so the whole notification is refused.
  EXPECT_EQ(MessageRevokeCodec::DecodeRevokeNotify(LiteralBytes("\x1a\x7f"), 1, &keys).code, 6001);
}

}  // namespace
