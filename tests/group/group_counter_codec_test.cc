// The group counter bodies against bytes written by hand from their
// layouts, and what the answer decoders read from hand-written answers.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/group/codec/group_response_head.h"
#include "core/group/counter/group_counter_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

using Counters = std::map<std::string, int64_t>;

TEST(GroupCounterCodecTest, RequestsCarryGroupKeyAndCountersInKeyOrder) {
  GroupCounterCodec codec;
  // Counters in key order whatever the map was built from; a negative value
  // is a ten-byte varint; the mode last.
  EXPECT_EQ(WrittenBytes(codec.EncodeUpdateCountersRequest("g", "mk", {{"b", -1}, {"a", 300}}, 2)),
            LiteralBytes("\x0a\x01g"
                "\x12\x02mk"
                "\x1a\x06\x0a\x01" "a" "\x10\xac\x02"
                "\x1a\x0e\x0a\x01" "b" "\x10\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01"
                "\x20\x02"));
  // The member key goes out even when empty; the mode even when 0.
  EXPECT_EQ(WrittenBytes(codec.EncodeUpdateCountersRequest("g", "", {{"a", 1}}, 0)),
            LiteralBytes("\x0a\x01g\x12\x00\x1a\x05\x0a\x01" "a" "\x10\x01\x20\x00"));
  EXPECT_EQ(WrittenBytes(codec.EncodeDeleteCountersRequest("g", "", {"y", "x"})),
            LiteralBytes("\x0a\x01g\x12\x00\x1a\x01x\x1a\x01y"));
  EXPECT_EQ(WrittenBytes(codec.EncodeGetCountersRequest("@QRV#_c", "k", {})), LiteralBytes("\x0a\x07@QRV#_c\x12\x01k"));
}

TEST(GroupCounterCodecTest, DecodersReadCountersSequenceAndRefusals) {
  GroupCounterCodec codec;
  Counters counters;
  uint64_t sequence = 0;
  // Two items with one key: the later wins; the sequence from field 3.
  base::Value result = codec.DecodeGetResponse(
      AnswerBuffer(LiteralBytes("\x0a\x02\x08\x00"
                 "\x12\x05\x0a\x01" "a" "\x10\x01"
                 "\x12\x05\x0a\x01" "a" "\x10\x07"
                 "\x12\x05\x0a\x01" "b" "\x10\x02"
                 "\x18\x09")),
      &counters, &sequence);
  EXPECT_EQ(GroupResultCode(result), 0);
  EXPECT_EQ(counters, (Counters{{"a", 7}, {"b", 2}}));
  EXPECT_EQ(sequence, 9u);

  // Without a result the answer is a success; without field 3 the
  // sequence is 0.
  Counters updated;
  result = codec.DecodeUpdateResponse(AnswerBuffer(LiteralBytes("\x12\x05\x0a\x01" "c" "\x10\x03")), &updated);
  EXPECT_EQ(GroupResultCode(result), 0);
  EXPECT_EQ(updated, (Counters{{"c", 3}}));

  struct Case {
    std::string body;
    int32_t code;
    std::string message;
  } cases[] = {
      {"", 6001, "parse response failed"},
      {LiteralBytes("\x0a\x05\x08\x01"), 6001, "parse response failed"},  // cut mid-field
      {LiteralBytes("\x0a\x07\x08\x0d\x12\x03" "bad" "\x12\x05\x0a\x01" "a" "\x10\x01"), 13, "bad"},
  };
  for (const Case& c : cases) {
    Counters untouched{{"keep", 1}};
    uint64_t kept = 4;
    EXPECT_EQ(GroupResultCode(codec.DecodeGetResponse(AnswerBuffer(c.body), &untouched, &kept)), c.code);
    EXPECT_EQ(GroupResultMessage(codec.DecodeUpdateResponse(AnswerBuffer(c.body), &untouched)), c.message);
    EXPECT_EQ(GroupResultCode(codec.DecodeDeleteResponse(AnswerBuffer(c.body))), c.code);
    EXPECT_EQ(untouched, (Counters{{"keep", 1}}));
    EXPECT_EQ(kept, 4u);
  }
}

}  // namespace
