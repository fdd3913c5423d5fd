// The send and push codecs: request bodies against bytes written from their
// layouts, answers and pushes written by the test service's own writer.
#include <gtest/gtest.h>

#include "core/foundation/value/value.h"
#include "core/message/codec/message_receiver_codec.h"
#include "core/message/codec/message_sender_codec.h"
#include "core/model/element/text_element.h"
#include "testing/server/message_bodies.h"
#include "testing/server/pb_wire_reader.h"
#include "tests/engine/log_lines.h"
#include "tests/message/wire_test_util.h"

namespace {

using namespace wire_test;
using nerova::testing::MessageBodies;
using nerova::testing::PbWireReader;
using nerova::testing::TestMessage;

// Every call fills in the same fixed values, so two messages of one type are equal until a test
// changes one. The tests lean on this to build an expected encoding from a second, fresh message.
std::unique_ptr<im::Message> Outgoing(int32_t type) {
  auto m = std::make_unique<im::Message>();
  m->message_type = type;
  m->sender_user_id = "alice";
  m->sender_tiny_id = kSelfTinyID;
  m->receiver_tiny_id = 20002;
  m->group_id = "g1";
  m->client_time = 1700000000;
  m->random = 42;
  auto text = std::make_unique<im::TextElement>();
  text->content = "hi";
  m->message_elements.push_back(std::move(text));
  return m;
}

TEST(MessageSenderCodecTest, RequestLayouts) {
  MessageSenderCodec codec(NewEncoder());
  struct Case {
    const char* name;
    int32_t type;
    std::vector<uint64_t> targets;
    bool need_read_receipt;
    std::vector<uint32_t> fields;  // top-level fields in wire order
  };
  // Each target gets its own field 4 entry, so two targets give 4, 4 in the order list. Field 5 is
  // there for a group even when no read receipt is wanted.
  const Case cases[] = {
      {"group to all", 2, {}, false, {1, 5}},
      {"group to some", 2, {20003, 20004}, true, {1, 4, 4, 5}},
      {"c2c never carries 4 or 5", 1, {20003}, true, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto message = Outgoing(c.type);
    message->target_group_member_tiny_id_list = c.targets;
    message->need_read_receipt = c.need_read_receipt;
    const std::string body = Bytes(codec.Encode(*message).get());
    PbWireReader reader;
    ASSERT_TRUE(reader.Parse(body));
    EXPECT_EQ(reader.FieldOrder(), c.fields);
    // The copy gets the receipt flag but not the targets. Equal bytes in field 1 therefore show
    // that the target list travels only in field 4 and leaves the embedded message unchanged.
    auto copy = Outgoing(c.type);
    copy->need_read_receipt = c.need_read_receipt;
    EXPECT_EQ(reader.Text(1), EncodeWhole(*copy, false));  // the send form
    // For type 1 the field order check above has already shown that 4 and 5 are absent, so there
    // is nothing to read.
    if (c.type == 2) {
      EXPECT_EQ(reader.Numbers(4), c.targets);
      EXPECT_EQ(reader.Number(5), c.need_read_receipt ? 1u : 0u);
    }
  }
  // Field 1 then field 5 = 0, byte for byte.
  auto group = Outgoing(2);
  const std::string whole = EncodeWhole(*Outgoing(2), false);
  PbWireWriter expected;
  expected.Bytes(1, whole);
  expected.Varint(5, 0);
  EXPECT_EQ(Bytes(codec.Encode(*group).get()), expected.bytes());

  LogLines log;
  // A type that is neither 1 nor 2 yields no buffer at all, so a caller has to test for null
  // before using the result.
  auto bad = Outgoing(3);
  EXPECT_EQ(codec.Encode(*bad), nullptr);
  EXPECT_EQ(log.Count("encode message failed, invalid message_type:3"), 1);
}

TEST(MessageSenderCodecTest, AnswersByMessageType) {
  MessageSenderCodec codec(NewEncoder());
  const std::string group_answer = MessageBodies::GroupSendAnswer(0, "", 77, 1700000005, {20003, 20004}, 3);
  // The type passed in picks both the layout and the prefix of the result keys; the bytes
  // themselves do not say which kind of answer they are.
  std::unique_ptr<base::Value> group = codec.Decode(2, Buffer(group_answer));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->FindKey("uint32_code")->GetUint32(), 0u);
  EXPECT_EQ(group->FindKey("Group::RspBody::uint32_msg_seq")->GetUint32(), 77u);
  EXPECT_EQ(group->FindKey("Group::RspBody::uint32_server_time")->GetUint32(), 1700000005u);
  EXPECT_EQ(group->FindKey("read_receipt_code")->GetUint32(), 3u);
  const base::Value* rejected = group->FindKey("Group::RspBody::rpt_uint64_invalid_group_member");
  ASSERT_NE(rejected, nullptr);
  ASSERT_EQ(rejected->GetList().size(), 2u);
  EXPECT_EQ(rejected->GetList()[1].GetUint64(), 20004u);

  // The same bytes read the C2C way: field 5 is the server time.
  std::unique_ptr<base::Value> c2c = codec.Decode(1, Buffer(group_answer));
  // The 3 was written as the group's read receipt code. Decoding with the wrong type raises no
  // error here, it just files the number under another meaning, so the caller must pass the type
  // it sent with.
  EXPECT_EQ(c2c->FindKey("C2C::RspBody::uint32_server_time")->GetUint32(), 3u);
  EXPECT_EQ(c2c->FindKey("read_receipt_code"), nullptr);

  // No rejected members: no key at all; no head: success.
  PbWireWriter bare;
  bare.Varint(2, 1);
  std::unique_ptr<base::Value> plain = codec.Decode(2, Buffer(bare.bytes()));
  EXPECT_EQ(plain->FindKey("Group::RspBody::rpt_uint64_invalid_group_member"), nullptr);
  // Code and error text are present even when the answer carries no head, while the rejected
  // member list is left out. Readers of that list must expect a null from FindKey.
  EXPECT_EQ(plain->FindKey("uint32_code")->GetUint32(), 0u);
  EXPECT_EQ(plain->FindKey("bytes_err_msg")->GetString(), "");

  // Here 20003 is the result code, not a member id as in the group answer above.
  std::unique_ptr<base::Value> failed = codec.Decode(1, Buffer(MessageBodies::C2CSendAnswer(20003, "blocked", 0)));
  EXPECT_EQ(failed->FindKey("uint32_code")->GetUint32(), 20003u);
  EXPECT_EQ(failed->FindKey("bytes_err_msg")->GetString(), "blocked");

  // 0x0a opens field 1 as length-delimited and 0x05 promises five bytes, but none follow. The
  // result is still a value, holding the error code and text without a sequence.
  std::unique_ptr<base::Value> damaged = codec.Decode(2, Buffer("\x0a\x05"));
  EXPECT_EQ(damaged->FindKey("uint32_code")->GetUint32(), 6001u);
  EXPECT_EQ(damaged->FindKey("bytes_err_msg")->GetString(), "decode pb failed");
  EXPECT_EQ(damaged->FindKey("Group::RspBody::uint32_msg_seq"), nullptr);

  LogLines log;
  // Unlike a damaged body, an unknown type gives null rather than a value with an error code. The
  // log text is matched up to the colon, so the lines for 3 and 0 both count.
  EXPECT_EQ(codec.Decode(3, Buffer(group_answer)), nullptr);
  EXPECT_EQ(codec.Decode(0, Buffer(group_answer)), nullptr);
  EXPECT_EQ(log.Count("decode message failed, invalid message_type:"), 2);
}

TestMessage Pushed(const std::string& text) {
  TestMessage m;
  m.sender_tiny_id = 20002;
  m.receiver_tiny_id = kSelfTinyID;
  m.sender_user_id = "bob";
  m.receiver_user_id = "alice";
  m.server_time = 1700000000;
  m.body = MessageBodies::TextBody(text);
  return m;
}

TEST(MessageReceiverCodecTest, SingleAndMultiplePushes) {
  MessageReceiverCodec codec(NewEncoder());
  struct Case {
    const char* name;
    std::string body;
    bool flag;
    bool no_need_ack;
  };
  // Built by hand with fields 1 and 2 alone, so the second case shows that both booleans read as
  // false when their fields are absent.
  PbWireWriter session_only;
  session_only.Bytes(1, MessageBodies::WholeMessage(Pushed("one")));
  session_only.Bytes(2, "sess");
  const Case cases[] = {
      {"all fields", MessageBodies::MessagePush(Pushed("one"), "sess", 2, true), true, true},
      {"no flag fields", session_only.Take(), false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared anew for each case, so a message left by the previous case cannot satisfy the null
    // check.
    std::shared_ptr<im::Message> message;
    const MessageReceiverCodec::PushHead result = codec.DecodeMessagePush(Buffer(c.body), &message);
    EXPECT_EQ(result.code, 0u);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(result.session_data, "sess");
    EXPECT_EQ(result.flag, c.flag);
    EXPECT_EQ(result.no_need_ack, c.no_need_ack);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->sender_user_id, "bob");
  }

  std::vector<std::shared_ptr<im::Message>> messages;
  const MessageReceiverCodec::PushHead multi = codec.DecodeMultiMessagePush(
      Buffer(MessageBodies::MultiMessagePush({Pushed("a"), Pushed("b"), Pushed("c")}, "s", 0, false)), &messages);
  EXPECT_EQ(multi.code, 0u);
  ASSERT_EQ(messages.size(), 3u);
  // Looking at the last entry checks that push order is kept. The cast holds because Pushed builds
  // its body with TextBody.
  EXPECT_EQ(static_cast<im::TextElement&>(*messages[2]->message_elements[0]).content, "c");

  // Without messages: code 0, an empty pointer, an empty list.
  PbWireWriter none;
  none.Bytes(2, "s");
  // Starts out non-null on purpose: the null check below then proves that the decoder resets the
  // pointer instead of leaving an old message in it.
  std::shared_ptr<im::Message> message = std::make_shared<im::Message>();
  EXPECT_EQ(codec.DecodeMessagePush(Buffer(none.bytes()), &message).code, 0u);
  EXPECT_EQ(message, nullptr);
  // Emptied by hand, so the check shows that nothing is added, not that the decoder drops earlier
  // entries.
  messages.clear();
  codec.DecodeMultiMessagePush(Buffer(none.bytes()), &messages);
  EXPECT_TRUE(messages.empty());

  // A body that does not parse: 6001 and nothing else.
  const MessageReceiverCodec::PushHead damaged = codec.DecodeMessagePush(Buffer("\x12\x07"), &message);
  // 0x12 opens field 2 and 0x07 promises seven bytes that never come, so the session data stays
  // empty.
  EXPECT_EQ(damaged.code, 6001u);
  EXPECT_EQ(damaged.error, "decode pb failed");
  EXPECT_EQ(damaged.session_data, "");
  EXPECT_FALSE(damaged.no_need_ack);
}

TEST(MessageReceiverCodecTest, AcknowledgementReturnsTheSessionData) {
  MessageReceiverCodec codec(NewEncoder());
  // The explicit lengths 3 and 5 keep the zero byte inside the strings; built from the bare
  // literals they would end before it. On the wire this is tag 0x12 for field 2, length 3, then
  // the data.
  EXPECT_EQ(Bytes(codec.EncodeAck(std::string("s\0d", 3)).get()), std::string("\x12\x03s\0d", 5));
  // Empty session data is still written, as a tag and a zero length, rather than leaving an empty
  // body.
  EXPECT_EQ(Bytes(codec.EncodeAck("").get()), std::string("\x12\x00", 2));
}

// The acknowledgement of a multiple push covers every message in it, so
// each one is taken, past a thousand too.
TEST(MessageReceiverCodecTest, MultiplePushIsTakenWhole) {
  // 1500 is well past a thousand, so a cap at that number would show up as a smaller count below.
  std::vector<TestMessage> many(1500, Pushed("x"));
  std::vector<std::shared_ptr<im::Message>> messages;
  MessageReceiverCodec(NewEncoder()).DecodeMultiMessagePush(Buffer(MessageBodies::MultiMessagePush(many, "", 0, false)),
                                                            &messages);
  EXPECT_EQ(messages.size(), many.size());
}

}  // namespace
