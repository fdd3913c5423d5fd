// The cloud search bodies: requests against bytes written by hand from the
// layout, and the answer rules (errors, undecodable bodies, which
// conversation entries count, the messages they carry).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/message/search/message_search_codec.h"
#include "testing/server/message_bodies.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/support/wire_bytes.h"
#include "tests/message/wire_test_util.h"

namespace {

using nerova::testing::LiteralBytes;
using nerova::testing::MessageBodies;
using nerova::testing::PbWireWriter;
using nerova::testing::TestMessage;

// Fills in the fields that the cases vary. The window ends at position and reaches back by period,
// so 1000 and 100 ask for 900 to 1000. A position of 0 leaves the end to the current time given to
// the codec, and a period of 0 leaves the start open.
im::MessageSearchParam Param(std::vector<std::string> keywords, uint32_t match, uint64_t position, uint64_t period) {
  im::MessageSearchParam param;
  param.keyword_list = std::move(keywords);
  param.keyword_list_match_type = match;
  param.search_time_position = position;
  param.search_time_period = period;
  return param;
}

// The expected strings spell out tags, lengths and varints, so a field that moves, vanishes or
// appears breaks the comparison. Varints carry seven bits a byte, lowest group first: 0x91 0x4e is
// 17 + 78 * 128 = 10001. In the last case the period 5000 exceeds the time 2000, and the start
// must be 0 rather than a wrapped unsigned difference.
TEST(MessageSearchCodecTest, RequestsMatchTheLayout) {
  // A group conversation with a sender, a type and a time window.
  im::MessageSearchParam group = Param({"hi"}, 1, 1000, 100);
  group.conversation_key = std::make_unique<im::ConversationKey>(2, "g1");
  group.message_type_list = {1};
  group.search_count = 20;
  // The last argument is the current time. Its 5000 must not show up in the bytes, because the
  // position 1000 already sets the end.
  EXPECT_EQ(wire_test::Bytes(MessageSearchCodec::EncodeRequest(group, 0, {10001}, "", 5000).get()),
            LiteralBytes("\x0a\x02g1"        // 1: group ID
                "\x10\x91\x4e"      // 2: sender 10001
                "\x22\x02hi"        // 4: keyword
                "\x28\x01"          // 5: all keywords
                "\x30\x84\x07"      // 6: start 900 (end minus period)
                "\x38\xe8\x07"      // 7: end 1000 (the position)
                "\x40\x01"          // 8: text
                "\x48\x00"          // 9: false
                "\x50\x14"          // 10: count 20
                "\x5a\x00"));       // 11: no cookie yet

  // A C2C conversation: the peer instead of a group, and a cursor earlier
  // than the position ends the window.
  im::MessageSearchParam c2c = Param({"a"}, 0, 1000, 0);
  // The key holds only the user ID, so the peer's tiny ID 10002 comes in as the second argument.
  // Field 1 is left out for a peer, and fields 2 and 8 are missing because no sender or type is
  // set.
  c2c.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
  c2c.search_count = 5;
  // The cursor is text and must be parsed first. 950 is written as 0xb6 0x07, which is 54 + 7 *
  // 128.
  c2c.search_cursor = "950";
  EXPECT_EQ(wire_test::Bytes(MessageSearchCodec::EncodeRequest(c2c, 10002, {}, "c1", 5000).get()),
            LiteralBytes("\x18\x92\x4e"      // 3: peer 10002
                "\x22\x01" "a"      // 4: keyword
                "\x28\x00\x30\x00"  // 5: any keyword, 6: no start
                "\x38\xb6\x07"      // 7: end 950 (the cursor)
                "\x48\x00\x50\x05"  // 9, 10: count 5
                "\x5a\x02" "c1"));  // 11: the cookie

  // All conversations: no count, the current time as end, a period longer
  // than that leaves no start.
  EXPECT_EQ(wire_test::Bytes(MessageSearchCodec::EncodeRequest(Param({"x"}, 0, 0, 5000), 0, {}, "", 2000).get()),
            LiteralBytes("\x22\x01x\x28\x00\x30\x00\x38\xd0\x0f\x48\x00\x5a\x00"));
}

// A cursor may only pull the end back. One past the position (1500), a zero, plain text, a signed
// number and one too large for 64 bits all leave the end at 1000, without an error.
TEST(MessageSearchCodecTest, EndTimeTakesOnlyAnEarlierNumericCursorOfAConversationSearch) {
  im::MessageSearchParam param = Param({"a"}, 0, 1000, 0);
  param.conversation_key = std::make_unique<im::ConversationKey>(1, "bob");
  const struct {
    const char* cursor;
    uint64_t end;
  } cases[] = {{"950", 950}, {"1500", 1000}, {"0", 1000}, {"abc", 1000}, {"", 1000}, {"-5", 1000},
               {"99999999999999999999999", 1000}};
  for (const auto& c : cases) {
    param.search_cursor = c.cursor;
    EXPECT_EQ(MessageSearchCodec::RequestEndTime(param, 3000), c.end) << c.cursor;
  }
  // Without a conversation key the same cursor 950 that counted above is ignored, so the position
  // decides again.
  param.conversation_key.reset();
  param.search_cursor = "950";
  EXPECT_EQ(MessageSearchCodec::RequestEndTime(param, 3000), 1000u);
  // With neither a usable cursor nor a position, the end falls back to the current time, 3000.
  param.search_time_position = 0;
  EXPECT_EQ(MessageSearchCodec::RequestEndTime(param, 3000), 3000u);
}

TEST(MessageSearchCodecTest, AnswerKeepsNamedConversationsAndTheirMessages) {
  TestMessage from_bob;
  from_bob.sender_tiny_id = 10002;
  from_bob.sender_user_id = "bob";
  from_bob.receiver_tiny_id = wire_test::kSelfTinyID;
  from_bob.receiver_user_id = "alice";
  from_bob.sequence = 7;
  from_bob.random = 77;
  from_bob.server_time = 900;
  from_bob.client_time = 900;
  from_bob.body = MessageBodies::TextBody("hello there");

  PbWireWriter c2c;
  c2c.Varint(1, 10002);
  c2c.Bytes(2, "bob");
  // Field 4 is the server's own match count. It says 3 although a single readable message follows,
  // and the decoder must report it as sent instead of counting messages.
  c2c.Varint(4, 3);
  c2c.Varint(5, 900);
  c2c.Bytes(6, MessageBodies::WholeMessage(from_bob));
  // 0xff is a tag byte that announces another byte, and none follows, so this entry cannot be
  // parsed. It must not spoil the message before it or the conversation around it.
  c2c.Bytes(6, "\xff");  // not a message: skipped
  PbWireWriter nameless;  // a tiny ID too small and no group: skipped with its message
  nameless.Varint(1, 9999);
  nameless.Bytes(2, "x");
  nameless.Bytes(6, MessageBodies::WholeMessage(from_bob));
  PbWireWriter group;
  // A group is named by field 3 alone. That makes it conversation type 2, while the tiny ID and
  // user ID of fields 1 and 2 make type 1.
  group.Bytes(3, "g1");
  group.Varint(4, 1);
  group.Varint(5, 800);
  PbWireWriter error;  // code 0: not a failure
  error.Varint(1, 0);
  PbWireWriter answer;
  answer.Message(1, error);
  answer.Varint(2, 1);
  answer.Varint(3, 42);
  answer.Message(4, c2c);
  answer.Message(4, nameless);
  answer.Message(4, group);
  answer.Bytes(5, "next");

  MessageSearchCodec codec(&wire_test::SelfTinyID);
  CloudSearchAnswer decoded = codec.DecodeResponse(wire_test::Buffer(answer.Take()));
  EXPECT_EQ(decoded.code, 0);
  EXPECT_EQ(decoded.message, "OK");
  EXPECT_TRUE(decoded.complete);
  EXPECT_EQ(decoded.total_count, 42u);
  EXPECT_EQ(decoded.cookie, "next");
  ASSERT_EQ(decoded.conversations.size(), 2u);
  EXPECT_EQ(decoded.conversations[0].conversation_type, 1);
  EXPECT_EQ(decoded.conversations[0].conversation_id, "bob");
  EXPECT_EQ(decoded.conversations[0].message_count, 3u);
  EXPECT_EQ(decoded.conversations[0].message_time, 900u);
  // Decoded messages go into the flat list of the answer, not into the conversation that carried
  // them, so this list stays empty even for bob.
  EXPECT_TRUE(decoded.conversations[0].message_list.empty());
  EXPECT_EQ(decoded.conversations[1].conversation_type, 2);
  EXPECT_EQ(decoded.conversations[1].conversation_id, "g1");
  // Three message entries were sent. The unreadable one and the one inside the nameless
  // conversation are gone, which leaves bob's.
  ASSERT_EQ(decoded.messages.size(), 1u);
  EXPECT_EQ(decoded.messages[0]->sender_tiny_id, 10002u);
  EXPECT_EQ(decoded.messages[0]->sequence, 7u);
  EXPECT_FALSE(decoded.messages[0]->is_message_sender);
}

// Both caps cut the surplus silently: the answer still decodes and the lists stop at their limits.
// The same message bytes are repeated, so equal messages are not merged either.
TEST(MessageSearchCodecTest, AnAnswerYieldsAtMostItsCaps) {
  TestMessage message;
  message.sender_tiny_id = 10002;
  message.receiver_tiny_id = wire_test::kSelfTinyID;
  message.body = MessageBodies::TextBody("x");
  const std::string whole = MessageBodies::WholeMessage(message);
  PbWireWriter crowded;
  crowded.Bytes(3, "g1");
  for (size_t i = 0; i < MessageSearchCodec::kMaxMessages + 5; ++i) crowded.Bytes(6, whole);
  PbWireWriter answer;
  answer.Message(4, crowded);
  PbWireWriter empty_group;
  empty_group.Bytes(3, "g2");
  // These groups carry no messages, so they press on the conversation cap alone. With the crowded
  // group in front, six entries are over the limit.
  for (size_t i = 0; i < MessageSearchCodec::kMaxConversations + 5; ++i) answer.Message(4, empty_group);
  MessageSearchCodec codec(&wire_test::SelfTinyID);
  CloudSearchAnswer decoded = codec.DecodeResponse(wire_test::Buffer(answer.Take()));
  EXPECT_EQ(decoded.messages.size(), MessageSearchCodec::kMaxMessages);
  EXPECT_EQ(decoded.conversations.size(), MessageSearchCodec::kMaxConversations);
}

TEST(MessageSearchCodecTest, FailedAnswers) {
  PbWireWriter error;
  error.Varint(1, 70001);
  error.Bytes(2, "busy");
  PbWireWriter refused;
  refused.Message(1, error);
  // The answer claims to be complete, but the error code must win and leave complete false.
  refused.Varint(2, 1);
  PbWireWriter incomplete;
  // A total without field 2: a missing completion flag reads as false, and the code is still 0.
  incomplete.Varint(3, 5);
  const struct {
    std::string body;
    int32_t code;
    const char* message;
    bool complete;
  } cases[] = {
      {LiteralBytes("\xff\xff\xff"), 6001, "decode response failed", false},
      {LiteralBytes("\x0a\x05\x08"), 6001, "decode response failed", false},  // cut inside field 1
      {refused.Take(), 70001, "busy", false},
      {incomplete.Take(), 0, "OK", false},
      {"", 0, "OK", false},  // nothing at all: not complete, nothing found
  };
  MessageSearchCodec codec(&wire_test::SelfTinyID);
  // Undecodable bodies get the local code 6001 and a fixed text, while a server error passes on
  // its own code and message. None of the rows may yield a conversation.
  for (const auto& c : cases) {
    CloudSearchAnswer decoded = codec.DecodeResponse(wire_test::Buffer(c.body));
    EXPECT_EQ(decoded.code, c.code) << c.message;
    EXPECT_EQ(decoded.message, c.message);
    EXPECT_EQ(decoded.complete, c.complete) << c.message;
    EXPECT_TRUE(decoded.conversations.empty());
  }
}

}  // namespace
