// The delete and clear bodies against bytes written by hand from their
// layouts, and the answer rules of both decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/delete/message_delete_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

// The tiny IDs need two varint bytes each: 10001 is 78 * 128 + 17, written low seven bits first as
// 91 4e. Sequence and random are 64 bits wide here so that a test can pass values beyond 32 bits.
im::MessageKey DeleteKey(uint64_t sequence, uint64_t random) {
  im::MessageKey key;
  key.message_type = 1;
  key.sender_tiny_id = 10001;
  key.receiver_tiny_id = 10002;
  key.sequence = sequence;
  key.random = random;
  key.server_time = 100;
  return key;
}

TEST(MessageDeleteCodecTest, C2CRequestHasOneEntryPerKeyAndSendsTheWholeRandom) {
  // A varint carries seven bits per byte, so bit 32 of the first random lands in the fifth byte as
  // 10. That is four bytes more than the random 7 of the second key, hence 16 bytes against 12.
  const std::string expected = LiteralBytes(
      "\x0a\x10"                               // 1: first key, 16 bytes
      "\x08\x91\x4e\x10\x92\x4e"               //   1 sender 10001, 2 receiver 10002
      "\x18\x05"                               //   3 sequence: low 32 bits of 0x100000005
      "\x20\x83\x80\x80\x80\x10"               //   4 random 0x100000003, all 64 bits
      "\x28\x64"                               //   5 server time 100
      "\x0a\x0c"                               // 1: second key, 12 bytes
      "\x08\x91\x4e\x10\x92\x4e\x18\x06\x20\x07\x28\x64");
  EXPECT_EQ(WrittenBytes(MessageDeleteCodec::EncodeDeleteC2CCloudMessageRequest({DeleteKey(0x100000005ull, 0x100000003ull),
                                                                                 DeleteKey(6, 7)})),
            expected);
  // Without keys the result is null, unlike the group request, which is written even for an empty
  // list.
  EXPECT_EQ(MessageDeleteCodec::EncodeDeleteC2CCloudMessageRequest({}), nullptr);
}

TEST(MessageDeleteCodecTest, GroupRequestCarriesKindTwoTheSequencesAndTheUserAndSplitsATopic) {
  // Of each key only the sequence is written; its random and server time do not appear. Every
  // sequence has its own tag 10 instead of sharing a packed field.
  EXPECT_EQ(WrittenBytes(MessageDeleteCodec::EncodeDeleteGroupCloudMessageRequest(
                "@TGS#1", 10003, {DeleteKey(7, 1), DeleteKey(0x100000008ull, 2)})),
            LiteralBytes("\x08\x02"                      // 1: 2
                         "\x1a\x0f"                      // 3: 15 bytes
                         "\x0a\x06@TGS#1"                //   1 group ID
                         "\x10\x07\x10\x08"              //   2 each sequence (low 32 bits), in order
                         "\x18\x93\x4e"));               //   3 own tiny ID 10003
  // The part before @TOPIC# goes into field 1 and the whole ID into field 4; 9 + 2 + 3 + 18 bytes
  // give the length 0x20.
  EXPECT_EQ(WrittenBytes(MessageDeleteCodec::EncodeDeleteGroupCloudMessageRequest("@QRV#_c@TOPIC#_t", 10003, {DeleteKey(7, 1)})),
            LiteralBytes("\x08\x02\x1a\x20"
                         "\x0a\x07@QRV#_c"               //   1 the community ID
                         "\x10\x07\x18\x93\x4e"
                         "\x22\x10@QRV#_c@TOPIC#_t"));   //   4 the topic ID
  // No keys: kind and group are still written.
  EXPECT_EQ(WrittenBytes(MessageDeleteCodec::EncodeDeleteGroupCloudMessageRequest("@TGS#1", 10003, {})),
            LiteralBytes("\x08\x02\x1a\x0b\x0a\x06@TGS#1\x18\x93\x4e"));
}

TEST(MessageDeleteCodecTest, ClearRequestNamesThePeerForC2CAndTheGroupOtherwise) {
  // The type decides which ID is written: 1 puts the peer into field 3 and leaves the group out, 2
  // puts the group into field 4 and drops the peer. A topic adds its whole ID as field 5.
  EXPECT_EQ(WrittenBytes(MessageDeleteCodec::EncodeClearCloudMessageRequest(1, 10001, 10002, "@TGS#1")),
            LiteralBytes("\x08\x91\x4e\x10\x01\x18\x92\x4e"));
  EXPECT_EQ(WrittenBytes(MessageDeleteCodec::EncodeClearCloudMessageRequest(2, 10001, 10002, "@TGS#1")),
            LiteralBytes("\x08\x91\x4e\x10\x02\x22\x06@TGS#1"));
  EXPECT_EQ(WrittenBytes(MessageDeleteCodec::EncodeClearCloudMessageRequest(2, 10001, 0, "@QRV#_c@TOPIC#_t")),
            LiteralBytes("\x08\x91\x4e\x10\x02\x22\x07@QRV#_c\x2a\x10@QRV#_c@TOPIC#_t"));
}

TEST(MessageDeleteCodecTest, AnswersFollowTheResultRules) {
  struct Case {
    const char* name;
    bool clear;
    std::string body;
    int32_t code;
    std::string text;
  };
  // An empty body is success for a delete but a decoding failure for a clear. Tag c8 3e is 62 *
  // 128 + 72 = 8008, field 1001 as a varint; d2 3e is 8018, field 1002 with a length. In the cut
  // cases a length of 5 promises more bytes than follow. The literal before "e" is closed first
  // because e would otherwise be read as another hex digit of the escape.
  const std::vector<Case> cases = {
      {"delete: empty", false, "", 0, "OK"},
      {"delete: no head", false, LiteralBytes("\x12\x00"), 0, "OK"},
      {"delete: code 0 drops its text", false, LiteralBytes("\x0a\x05\x08\x00\x12\x01x"), 0, "OK"},
      {"delete: refused", false, LiteralBytes("\x0a\x05\x08\x0b\x12\x01" "e"), 11, "e"},
      {"delete: cut", false, LiteralBytes("\x0a\x05\x08"), 6001, "decode response failed"},
      {"clear: empty", true, "", 6001, "decode pb failed"},
      {"clear: accepted", true, LiteralBytes("\xc8\x3e\x00"), 0, ""},
      {"clear: refused", true, LiteralBytes("\xc8\x3e\x05\xd2\x3e\x02no"), 5, "no"},
      {"clear: cut", true, LiteralBytes("\xd2\x3e\x05no"), 6001, "decode pb failed"},
  };
  for (const Case& c : cases) {
    const MessageDeleteResult result =
        c.clear ? MessageDeleteCodec::DecodeClearCloudMessageResponse(AnswerBuffer(c.body))
                : MessageDeleteCodec::DecodeDeleteGroupCloudMessageResponse(AnswerBuffer(c.body));
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(result.message, c.text) << c.name;
  }
}

}  // namespace
