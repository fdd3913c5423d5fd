// The reaction bodies against bytes written by hand from their layouts, and
// the answer and notification rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/reaction/message_reaction_codec.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::PbWireWriter;
using nerova::testing::WrittenBytes;

// Checks MessageReactionCodec in both directions: requests encoded from message keys must equal
// literal bytes, and hand-built answers and notifies must decode to the expected structs. The
// request tests share the C2C key made here, whose wire form is kC2CKeyBody, so the two have to
// change together. Incoming bodies are assembled from the inside out with PbWireWriter: a key and
// reactions go into an entry, and the entry goes into a body. Answers then reach their decoder
// wrapped in AnswerBuffer, while notifies are passed as plain bytes.
im::MessageKey ReactionCodecC2CKey() {
  im::MessageKey key;
  key.message_type = 1;
  key.sender_tiny_id = 10001;
  key.receiver_tiny_id = 10002;
  key.sequence = 5;
  key.random = 3;
  key.server_time = 100;
  key.client_time = 99;
  return key;
}

// The C2C key above, without its field tag and length.
const std::string kC2CKeyBody = LiteralBytes("\x08\x91\x4e\x10\x92\x4e\x18\x05\x20\x03\x28\x64\x30\x63");

TEST(MessageReactionCodecTest, RequestsMatchTheLayouts) {
  // add and remove: key, 3 reaction ID, 4 the user's tiny ID.
  EXPECT_EQ(WrittenBytes(MessageReactionCodec::EncodeReactionRequest(ReactionCodecC2CKey(), "ok", 10001)),
            LiteralBytes("\x0a\x0e") + kC2CKeyBody + LiteralBytes("\x1a\x02ok\x20\x91\x4e"));
  // statistics: C2C keys in field 1, group keys in field 2, 3 users per
  // reaction.
  im::MessageKey group;
  group.message_type = 2;
  group.group_id = "@TGS#1";
  group.sequence = 2;
  // The group key is passed first, yet the C2C key comes out first, because keys are sorted by
  // kind into their fields. Zero values in the group locator are still written, so its length is 8
  // bytes for the group ID plus five two-byte fields, 18 in total (0x12).
  EXPECT_EQ(WrittenBytes(MessageReactionCodec::EncodeGetReactionsRequest({group, ReactionCodecC2CKey()}, 10)),
            LiteralBytes("\x0a\x0e") + kC2CKeyBody +
                LiteralBytes("\x12\x12\x0a\x06@TGS#1\x18\x00\x20\x02\x28\x00\x30\x00\x38\x00" "\x18\x0a"));
  // user list: key, 3 reaction ID, 4 cursor, 5 count.
  EXPECT_EQ(WrittenBytes(MessageReactionCodec::EncodeGetReactionUsersRequest(ReactionCodecC2CKey(), "ok", 0, 100)),
            LiteralBytes("\x0a\x0e") + kC2CKeyBody + LiteralBytes("\x1a\x02ok\x20\x00\x28\x64"));
}

// The total is written as given and is not tied to the user list, so a test can describe a
// reaction with a total of 3 that names two users. Users go out unpacked, one field 3 per user.
PbWireWriter Reaction(const std::string& id, uint32_t total, const std::vector<uint64_t>& users) {
  PbWireWriter reaction;
  reaction.Bytes(1, id);
  reaction.Varint(2, total);
  for (uint64_t user : users) reaction.Varint(3, user);
  return reaction;
}

// The receiver is fixed and the random and both times are left out, so two keys made here are
// equal when sender and sequence are. No message type is written: the decoders have to derive it
// from the field that holds the key.
PbWireWriter C2CWireKey(uint64_t sender, uint32_t sequence) {
  PbWireWriter key;
  key.Varint(1, sender);
  key.Varint(2, 10002);
  key.Varint(3, sequence);
  return key;
}

TEST(MessageReactionCodecTest, StatisticsAndUserPagesFollowTheHead) {
  PbWireWriter entry_head;
  entry_head.Varint(1, 7011);
  entry_head.Bytes(2, "gone");
  PbWireWriter entry;
  // This head belongs to one entry. The answer itself gets no field 1, which is why the decoded
  // result below is still 0 and "OK".
  entry.Message(1, entry_head);
  entry.Message(2, C2CWireKey(10001, 5));
  entry.Message(4, Reaction("ok", 3, {10001, 10003}));
  PbWireWriter statistics;
  statistics.Message(2, entry);
  const MessageReactionStatistics decoded =
      MessageReactionCodec::DecodeGetReactionsResponse(AnswerBuffer(statistics.bytes()), 10001);
  EXPECT_EQ(decoded.code, 0);
  EXPECT_EQ(decoded.message, "OK");
  ASSERT_EQ(decoded.entries.size(), 1u);
  // An entry's error stays with that entry: it neither fails the whole answer nor drops the key
  // and reactions that came with it.
  EXPECT_EQ(decoded.entries[0].error_code, 7011u);
  EXPECT_EQ(decoded.entries[0].error_message, "gone");
  // The flag is not on the wire. It is set because the key's sender equals the user's tiny ID,
  // 10001, passed as the second argument.
  EXPECT_TRUE(decoded.entries[0].message_key.is_message_sender);
  EXPECT_EQ(decoded.entries[0].message_key.sequence, 5u);
  ASSERT_EQ(decoded.entries[0].reaction_item_list.size(), 1u);
  EXPECT_EQ(decoded.entries[0].reaction_item_list[0].total_user_count, 3u);
  EXPECT_EQ(decoded.entries[0].reaction_item_list[0].user_tiny_id_list, (std::vector<uint64_t>{10001, 10003}));

  PbWireWriter page;
  page.Varint(2, 20);
  page.Varint(3, 10004);
  page.Varint(3, 10005);
  const MessageReactionUserPage users = MessageReactionCodec::DecodeGetReactionUsersResponse(AnswerBuffer(page.bytes()));
  EXPECT_EQ(users.next_seq, 20u);
  EXPECT_EQ(users.tiny_ids, (std::vector<uint64_t>{10004, 10005}));

  PbWireWriter head;
  head.Varint(1, 10);
  head.Bytes(2, "no");
  PbWireWriter refused;
  refused.Message(1, head);
  // A next sequence is present on purpose: after a refusal the page must still report 0, which
  // shows that the decoder stops at the head.
  refused.Varint(2, 20);
  const MessageReactionUserPage none = MessageReactionCodec::DecodeGetReactionUsersResponse(AnswerBuffer(refused.bytes()));
  EXPECT_EQ(none.code, 10);
  EXPECT_EQ(none.message, "no");
  EXPECT_EQ(none.next_seq, 0u);
  // The same bytes serve the decoder for add and remove answers, which needs just the head.
  EXPECT_EQ(MessageReactionCodec::DecodeReactionResponse(AnswerBuffer(refused.bytes())).code, 10);
  EXPECT_EQ(MessageReactionCodec::DecodeReactionResponse(AnswerBuffer("")).message, "OK");
  // Field 1 announces 127 bytes (0x7f) and none follow, so parsing fails. That is reported as a
  // local error, unlike the empty answer above, which counts as success.
  EXPECT_EQ(MessageReactionCodec::DecodeReactionResponse(AnswerBuffer(LiteralBytes("\x0a\x7f"))).message, "decode response failed");
  EXPECT_EQ(MessageReactionCodec::DecodeGetReactionsResponse(AnswerBuffer(LiteralBytes("\x0a\x7f")), 1).code, 6001);
}

TEST(MessageReactionCodecTest, NotifyKeepsTheFirstEntryOfAMessage) {
  PbWireWriter first;
  first.Message(1, C2CWireKey(10002, 5));
  first.Message(3, Reaction("a", 1, {10002}));
  first.Message(3, Reaction("b", 0, {}));
  // This entry has the same key as the first but another reaction. Were the two merged or the
  // later one preferred, "z" would show up in the checks below.
  PbWireWriter again;
  again.Message(1, C2CWireKey(10002, 5));
  again.Message(3, Reaction("z", 1, {10002}));
  PbWireWriter group_key;
  group_key.Bytes(1, "@QRV#_c");
  // With both a community and a topic in the locator, the topic's ID becomes the key's group_id.
  group_key.Bytes(2, "@QRV#_c@TOPIC#_t");
  PbWireWriter topic;
  topic.Message(2, group_key);
  topic.Message(3, Reaction("c", 2, {10001, 10002}));
  PbWireWriter body;
  body.Message(1, first);
  body.Message(1, again);
  body.Message(1, topic);
  const MessageReactionNotify notify = MessageReactionCodec::DecodeMessageReactionsNotify(body.bytes(), 10001);
  ASSERT_EQ(notify.code, 0);
  ASSERT_EQ(notify.reactions.size(), 2u);
  // Entries are told apart by message type, so the test does not depend on the order in which the
  // container yields them.
  for (const auto& [key, items] : notify.reactions) {
    if (key.message_type == 1) {
      EXPECT_FALSE(key.is_message_sender);
      ASSERT_EQ(items.size(), 2u);
      EXPECT_EQ(items[0].reaction_id, "a");
      // A reaction whose total has dropped to 0 is kept in the list, so a receiver can see that
      // nobody holds it now.
      EXPECT_EQ(items[1].total_user_count, 0u);
    } else {
      EXPECT_EQ(key.group_id, "@QRV#_c@TOPIC#_t");
      ASSERT_EQ(items.size(), 1u);
    }
  }
  EXPECT_EQ(MessageReactionCodec::DecodeMessageReactionsNotify(LiteralBytes("\x0a\x7f"), 1).message, "decode pb failed");
}

// Which key an entry of a statistics answer and of a notify stands for, by
// the locators it carries (in wire order).
TEST(MessageReactionCodecTest, TheGroupKeyWinsAndAnEntryWithoutAKeyStandsUnderTheDefaultKey) {
  PbWireWriter group_key;
  group_key.Bytes(1, "@TGS#1");
  group_key.Varint(4, 41);
  struct Case {
    const char* name;
    std::vector<bool> locators;  // true: group, false: C2C
    int32_t type;                // of the key read
  };
  // The two mixed cases differ in wire order alone and both expect type 2, which rules out a
  // decoder that lets the last locator, or the first, decide.
  const std::vector<Case> cases = {
      {"C2C only", {false}, 1},
      {"group only", {true}, 2},
      {"C2C then group", {false, true}, 2},
      {"group then C2C", {true, false}, 2},
      {"none", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Statistics entries carry C2C keys in field 2 and group keys in 3;
    // notify entries in 1 and 2.
    PbWireWriter stat_entry;
    PbWireWriter notify_entry;
    for (bool group : c.locators) {
      stat_entry.Message(group ? 3 : 2, group ? group_key : C2CWireKey(10001, 5));
      notify_entry.Message(group ? 2 : 1, group ? group_key : C2CWireKey(10001, 5));
    }
    stat_entry.Message(4, Reaction("ok", 1, {10001}));
    notify_entry.Message(3, Reaction("ok", 1, {10001}));
    PbWireWriter statistics;
    statistics.Message(2, stat_entry);
    PbWireWriter notify_body;
    notify_body.Message(1, notify_entry);
    // In the "none" case both entries fall under the default key, so they collapse into one just
    // like entries with a real key.
    notify_body.Message(1, notify_entry);  // the same message again: the first stays

    const MessageReactionStatistics stat =
        MessageReactionCodec::DecodeGetReactionsResponse(AnswerBuffer(statistics.bytes()), 10001);
    ASSERT_EQ(stat.entries.size(), 1u);
    const MessageReactionNotify notify = MessageReactionCodec::DecodeMessageReactionsNotify(notify_body.bytes(), 10001);
    ASSERT_EQ(notify.code, 0);
    ASSERT_EQ(notify.reactions.size(), 1u);
    for (const im::MessageKey& key : {stat.entries[0].message_key, notify.reactions.begin()->first}) {
      EXPECT_EQ(key.message_type, c.type);
      EXPECT_EQ(key.group_id, c.type == 2 ? "@TGS#1" : "");
      // The sequences differ by source, 41 for the group locator and 5 for the C2C one, so a key
      // mixed from both would be noticed.
      EXPECT_EQ(key.sequence, c.type == 0 ? 0u : c.type == 2 ? 41u : 5u);
    }
    EXPECT_EQ(notify.reactions.begin()->second.size(), 1u);
  }
}

}  // namespace
