// The modify request against bytes written by hand from its layout, the
// answer and notify decoders, and how a modified message from the test
// service's own encoder is read into a stored one.
#include <gtest/gtest.h>

#include <string>

#include "core/foundation/pb/pb_field_reader.h"
#include "core/message/modify/message_modify_codec.h"
#include "core/message/wire/message_encoder.h"
#include "core/model/element/text_element.h"
#include "testing/server/message_bodies.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::LiteralBytes;
using nerova::testing::MessageBodies;
using nerova::testing::PbWireWriter;
using nerova::testing::TestMessage;
using nerova::testing::WrittenBytes;

// The body of a message without elements: 4 cloud custom data "", 5 version 2
// (an empty rich text is left out).
const std::string kBody = LiteralBytes("\x1a\x04\x22\x00\x28\x02");

// Gives the encoder the user's own tiny ID. It equals neither 10002 nor 10003, so both senders in
// the last test are other users.
uint64_t SelfTinyID() { return 10001; }

// The locator is field 1 for C2C and field 2 for a group, and the body follows as field 3. Server
// time 0x100000064 goes out as 0x64 (100) and random 0x100000003 as 3. The client time 77 is set
// but must not appear, which leaves a locator of \x0c, 12 bytes: 3 + 3 + 2 + 2 + 2.
TEST(MessageModifyCodecTest, RequestLocatesC2CAndGroupMessagesAndCarriesTheBody) {
  im::Message c2c;
  c2c.message_type = 1;
  c2c.sender_tiny_id = 10001;
  c2c.receiver_tiny_id = 10002;
  c2c.server_time = 0x100000064ull;
  c2c.sequence = 5;
  c2c.random = 0x100000003ull;
  c2c.client_time = 77;
  c2c.message_version = 2;
  EXPECT_EQ(WrittenBytes(MessageModifyCodec::EncodeMessageModifyRequest(&c2c)),
            LiteralBytes("\x0a\x0c"
                "\x08\x91\x4e\x10\x92\x4e"   // 1 sender, 2 receiver
                "\x18\x64"                   // 3 server time (low 32 bits)
                "\x20\x05\x28\x03") +        // 4 sequence, 5 random (low 32 bits); no client time
                kBody);

  // A group message is located by group ID and sequence alone, the sequence cut to its low 32
  // bits, 9.
  im::Message group;
  group.message_type = 2;
  group.group_id = "@TGS#1";
  group.sequence = 0x100000009ull;
  group.message_version = 2;
  EXPECT_EQ(WrittenBytes(MessageModifyCodec::EncodeMessageModifyRequest(&group)),
            LiteralBytes("\x12\x0a\x0a\x06@TGS#1\x18\x09") + kBody);
  // The ID of a topic fills two fields, the community in 1 and the whole ID in 2. With the
  // sequence that is 9 + 18 + 2 = 29 bytes, the \x1d.
  group.group_id = "@QRV#_c@TOPIC#_t";
  EXPECT_EQ(WrittenBytes(MessageModifyCodec::EncodeMessageModifyRequest(&group)),
            LiteralBytes("\x12\x1d\x0a\x07@QRV#_c\x12\x10@QRV#_c@TOPIC#_t\x18\x09") + kBody);
  EXPECT_EQ(MessageModifyCodec::EncodeMessageModifyRequest(nullptr), nullptr);
}

TEST(MessageModifyCodecTest, AnswerGivesCodeTextAndTheServersMessageWhateverTheCode) {
  // Both outputs start with values that none of these answers carries, so a success has to
  // overwrite them as well, with 0 and an empty text.
  uint32_t code = 99;
  std::string text = "x";
  const std::string accepted = LiteralBytes("\x08\x00\x12\x00");
  EXPECT_EQ(MessageModifyCodec::DecodeMessageModifyResponse({accepted.data(), accepted.size()}, &code, &text),
            nullptr);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(text, "");

  // The server's message in field 3 is returned despite the nonzero code 42. The "c" starts a
  // literal of its own because \x01c would be read as one escape.
  const std::string conflict = LiteralBytes("\x08\x2a\x12\x01" "c\x1a\x02\x10\x01");
  std::shared_ptr<PbFieldReader> server =
      MessageModifyCodec::DecodeMessageModifyResponse({conflict.data(), conflict.size()}, &code, &text);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->GetUint32(2), 1u);
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(text, "c");

  // Field 3 announces 9 bytes and only one follows. The result is null, as for the accepted answer
  // without a message, so a caller can tell the two apart only by the code.
  const std::string cut = LiteralBytes("\x1a\x09\x10");
  EXPECT_EQ(MessageModifyCodec::DecodeMessageModifyResponse({cut.data(), cut.size()}, &code, &text), nullptr);
  EXPECT_EQ(code, 6001u);
  EXPECT_EQ(text, "decode response failed");
}

TEST(MessageModifyCodecTest, NotifyKeysC2CThenGroupAndReadsTheRiskType) {
  const std::string c2c = LiteralBytes(
      "\x1a\x0e"                                // 3 C2C locator
      "\x08\x92\x4e\x10\x91\x4e"                //   1 sender 10002, 2 receiver 10001
      "\x18\x05\x20\x07\x28\x64\x30\x63"        //   3 sequence, 4 random, 5 server time, 6 client time
      "\x28\x03");                              // 5 risk type 3
  ModifyNotify notify = MessageModifyCodec::DecodeModifyNotify(c2c, 10001);
  EXPECT_EQ(notify.code, 0);
  EXPECT_EQ(notify.key.message_type, 1);
  EXPECT_FALSE(notify.key.is_message_sender);
  EXPECT_EQ(notify.key.sender_tiny_id, 10002u);
  EXPECT_EQ(notify.key.receiver_tiny_id, 10001u);
  EXPECT_EQ(notify.key.sequence, 5u);
  EXPECT_EQ(notify.key.random, 7u);
  EXPECT_EQ(notify.key.server_time, 100u);
  EXPECT_EQ(notify.key.client_time, 99u);
  EXPECT_EQ(notify.risk_type, 3u);
  EXPECT_EQ(notify.modified, nullptr);
  // Read with the sender's tiny ID as the own one, the same bytes give the opposite flag: it comes
  // from comparing IDs, not from a field of the notify.
  EXPECT_TRUE(MessageModifyCodec::DecodeModifyNotify(c2c, 10002).key.is_message_sender);

  // A group locator (applied after a C2C one) wins; its topic ID names the
  // conversation.
  const std::string group = c2c + LiteralBytes(
      "\x22\x15"
      "\x0a\x04@G#1\x12\x04@T#2"                //   1 group ID, 2 topic ID
      "\x18\x93\x4e\x20\x08\x28\x09\x30\x0a");  //   3 sender, 4 sequence, 5 random, 6 client time
  // The buffer holds both locators, and the group's values replace the C2C ones: sequence 8
  // instead of 5, client time 10 instead of 99.
  notify = MessageModifyCodec::DecodeModifyNotify(group, 10001);
  EXPECT_EQ(notify.key.message_type, 2);
  EXPECT_EQ(notify.key.group_id, "@T#2");
  EXPECT_EQ(notify.key.sender_tiny_id, 10003u);
  EXPECT_EQ(notify.key.sequence, 8u);
  EXPECT_EQ(notify.key.client_time, 10u);

  notify = MessageModifyCodec::DecodeModifyNotify(LiteralBytes("\x1a\x05\x08"), 10001);
  EXPECT_EQ(notify.code, 6001);
  EXPECT_EQ(notify.message, "decode pb failed");
}

TEST(MessageModifyCodecTest, ModifiedMessageReplacesTheContentOnlyOfTheSameSendersMessage) {
  TestMessage server;
  server.kind = TestMessage::kKindGroup;
  server.group_id = "@TGS#1";
  server.sequence = 4;
  server.sender_tiny_id = 10002;
  server.sender_user_id = "bob";
  server.modified = true;
  const std::string text_body = MessageBodies::TextBody("new text");
  const std::string whole = MessageBodies::WholeMessage([&] {
    TestMessage m = server;
    // These bytes continue the body after its text as further fields of the same message. The
    // letters are written as \x63\x64 because a plain "cd" after \x02 would be taken into that
    // escape.
    m.body = text_body + LiteralBytes("\x22\x02\x63\x64\x28\x03");  // cloud custom data "cd", version 3
    return m;
  }());
  PbFieldReader reader;
  ASSERT_TRUE(reader.ParseFromArray(whole.data(), whole.size()));

  im::Message stored;
  stored.message_type = 2;
  stored.group_id = "@TGS#1";
  stored.sequence = 4;
  stored.sender_tiny_id = 10002;
  stored.sender_user_id = "bob";
  // The server's message carries no such string, so a decoder that rebuilt the stored message from
  // scratch would lose it.
  stored.local_custom_string = "mine";
  auto old_text = std::make_unique<im::TextElement>();
  old_text->content = "old text";
  stored.message_elements.push_back(std::move(old_text));

  // The copy is taken before anything is decoded into the stored message, so both start with "old
  // text" and differ only in the sender.
  im::Message other = std::move(*stored.Clone());
  other.sender_tiny_id = 10003;
  other.sender_user_id = "carol";
  const MessageEncoder encoder(&SelfTinyID);
  // Group and sequence match here, but the sender does not: the decoder returns false and leaves
  // the old element in place.
  EXPECT_FALSE(encoder.DecodeModifiedMessage(&reader, &other));
  ASSERT_EQ(other.message_elements.size(), 1u);
  EXPECT_EQ(static_cast<im::TextElement*>(other.message_elements[0].get())->content, "old text");

  // The reader from the refused attempt is used again. A single element afterwards means that the
  // new text replaced the old one and was not added to it.
  ASSERT_TRUE(encoder.DecodeModifiedMessage(&reader, &stored));
  ASSERT_EQ(stored.message_elements.size(), 1u);
  EXPECT_EQ(static_cast<im::TextElement*>(stored.message_elements[0].get())->content, "new text");
  EXPECT_EQ(stored.cloud_custom_data, "cd");
  EXPECT_EQ(stored.message_version, 3u);
  EXPECT_TRUE(stored.has_been_modified);
  EXPECT_EQ(stored.local_custom_string, "mine");
  EXPECT_EQ(stored.sequence, 4u);
}

}  // namespace
