// The extension bodies against bytes written by hand from their layouts, and
// the answer and notification rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/extension/message_extension_codec.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/support/wire_bytes.h"
#include "tests/engine/log_lines.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::PbWireWriter;
using nerova::testing::WrittenBytes;

// The random is 2^32 + 3, so a request that kept all 64 bits would not match kC2CKey, which holds
// 3. The server and client times differ (100 and 99), so swapping fields 5 and 6 would show too.
im::MessageKey ExtensionC2CKey() {
  im::MessageKey key;
  key.message_type = 1;
  key.sender_tiny_id = 10001;
  key.receiver_tiny_id = 10002;
  key.sequence = 5;
  key.random = 0x100000003ull;
  key.server_time = 100;
  key.client_time = 99;
  return key;
}

// Field 1: the C2C key above; the server time comes before the client time.
const std::string kC2CKey = LiteralBytes(
    "\x0a\x0e"
    "\x08\x91\x4e\x10\x92\x4e"  // 1 sender 10001, 2 receiver 10002
    "\x18\x05\x20\x03"          // 3 sequence 5, 4 random (low 32 bits) 3
    "\x28\x64\x30\x63");        // 5 server time 100, 6 client time 99

im::MessageExtensionItem ExtensionItem(const std::string& key, const std::string& value, uint32_t sequence) {
  im::MessageExtensionItem item;
  item.key = key;
  item.value = value;
  item.sequence = sequence;
  return item;
}

// Each request is the message key followed by its own fields. In a set request field 3 is the
// operation and field 4 an item: \x22\x08 opens 8 bytes, 3 each for key and value and 2 for the
// sequence. Without the value, the item of a delete is 5 bytes.
TEST(MessageExtensionCodecTest, RequestsMatchTheLayouts) {
  const std::vector<im::MessageExtensionItem> items = {ExtensionItem("k", "v", 7)};
  EXPECT_EQ(WrittenBytes(MessageExtensionCodec::EncodeSetRequest(ExtensionC2CKey(), 1, items)),
            kC2CKey + LiteralBytes("\x18\x01" "\x22\x08\x0a\x01k\x12\x01v\x18\x07"));
  // A delete names keys and sequences only; a clear no items at all.
  EXPECT_EQ(WrittenBytes(MessageExtensionCodec::EncodeSetRequest(ExtensionC2CKey(), 2, items)),
            kC2CKey + LiteralBytes("\x18\x02" "\x22\x05\x0a\x01k\x18\x07"));
  // The clear is handed the same non-empty list, so the encoder itself has to drop the items.
  EXPECT_EQ(WrittenBytes(MessageExtensionCodec::EncodeSetRequest(ExtensionC2CKey(), 3, items)), kC2CKey + LiteralBytes("\x18\x03"));
  EXPECT_EQ(WrittenBytes(MessageExtensionCodec::EncodeGetRequest(ExtensionC2CKey(), 8)), kC2CKey + LiteralBytes("\x18\x08"));
  // Each sequence gets its own tag \x18. A packed list would be \x1a\x02\x06\x09 and would not
  // match.
  EXPECT_EQ(WrittenBytes(MessageExtensionCodec::EncodeGetBySequenceRequest(ExtensionC2CKey(), {6, 9})),
            kC2CKey + LiteralBytes("\x18\x06\x18\x09"));
}

// A group key goes into field 2 of the request, where a C2C key uses field 1. The community ID is
// the part of the group ID before "@TOPIC#"; the topic field holds the whole string. The length
// \x26 is 38 bytes: 9 for the community, 18 for the topic, 7 for sender, sequence and random, 4
// for the times.
TEST(MessageExtensionCodecTest, GroupKeyNamesTheCommunityAndTopicAndWritesTheClientTimeFirst) {
  im::MessageKey key;
  key.message_type = 2;
  key.group_id = "@QRV#_c@TOPIC#_t";
  key.sender_tiny_id = 10001;
  key.sequence = 2;
  key.random = 3;
  key.client_time = 99;
  key.server_time = 100;
  EXPECT_EQ(WrittenBytes(MessageExtensionCodec::EncodeGetRequest(key, 1)),
            LiteralBytes("\x12\x26"
                "\x0a\x07@QRV#_c"                   // 1 community
                "\x12\x10@QRV#_c@TOPIC#_t"          // 2 topic
                "\x18\x91\x4e\x20\x02\x28\x03"      // 3 sender, 4 sequence, 5 random
                "\x30\x63\x38\x64"                  // 6 client time, 7 server time
                "\x18\x01"));
  // Without a topic part the group ID is written to field 1 as it is and field 2 is left out, so
  // the key shrinks to \x13, 19 bytes: 8 for the ID and 11 for the numbers.
  key.group_id = "@TGS#1";
  EXPECT_EQ(WrittenBytes(MessageExtensionCodec::EncodeGetRequest(key, 1)),
            LiteralBytes("\x12\x13\x0a\x06@TGS#1\x18\x91\x4e\x20\x02\x28\x03\x30\x63\x38\x64\x18\x01"));
}

TEST(MessageExtensionCodecTest, AnswersReadTheirFieldsOnlyAfterASuccessfulHead) {
  PbWireWriter result;
  result.Varint(1, 23001);
  PbWireWriter item;
  item.Bytes(1, "k");
  item.Bytes(2, "server");
  item.Varint(3, 4);
  result.Message(2, item);
  PbWireWriter set;
  // No head (field 1) is written here. A missing head counts as success, hence code 0 and "OK"
  // below.
  set.Message(2, result);
  set.Varint(3, 9);
  MessageExtensionSetResult decoded = MessageExtensionCodec::DecodeSetResponse(AnswerBuffer(set.bytes()));
  EXPECT_EQ(decoded.code, 0);
  EXPECT_EQ(decoded.message, "OK");
  EXPECT_EQ(decoded.sequence, 9u);
  ASSERT_EQ(decoded.results.size(), 1u);
  EXPECT_EQ(decoded.results[0].error_code, 23001u);
  EXPECT_EQ(decoded.results[0].extension.value, "server");
  EXPECT_EQ(decoded.results[0].extension.sequence, 4u);

  PbWireWriter head;
  head.Varint(1, 80001);
  head.Bytes(2, "refused");
  PbWireWriter refused;
  refused.Message(1, head);
  // The sequence is on the wire, yet the decoded one must stay 0, because a head with a nonzero
  // code keeps the other fields from being taken over.
  refused.Varint(3, 9);
  decoded = MessageExtensionCodec::DecodeSetResponse(AnswerBuffer(refused.bytes()));
  EXPECT_EQ(decoded.code, 80001);
  EXPECT_EQ(decoded.message, "refused");
  EXPECT_EQ(decoded.sequence, 0u);

  PbWireWriter page;
  page.Varint(2, 1);
  page.Varint(3, 12);
  page.Varint(4, 3);
  page.Message(5, item);
  const MessageExtensionPage got = MessageExtensionCodec::DecodeGetResponse(AnswerBuffer(page.bytes()));
  EXPECT_TRUE(got.complete);
  EXPECT_EQ(got.sequence, 12u);
  EXPECT_EQ(got.clear_sequence, 3u);
  ASSERT_EQ(got.items.size(), 1u);
  EXPECT_EQ(got.items[0].key, "k");

  PbWireWriter with_items;
  with_items.Varint(1, 6);
  with_items.Message(2, item);
  // An entry without items gets no place in the map, so of the sequences 6 and 7 only 6 comes
  // back.
  PbWireWriter without_items;
  without_items.Varint(1, 7);
  PbWireWriter by_sequence;
  by_sequence.Message(2, with_items);
  by_sequence.Message(2, without_items);
  const MessageExtensionBySequence fetched =
      MessageExtensionCodec::DecodeGetBySequenceResponse(AnswerBuffer(by_sequence.bytes()));
  ASSERT_EQ(fetched.entries.size(), 1u);
  EXPECT_EQ(fetched.entries.count(6), 1u);

  // Both inputs are cut short: the first announces 127 bytes for field 1 and has none, the second
  // is a tag without a length. The log is created anew for each input, so the count of 3 is one
  // line from each decoder.
  for (const std::string& bad : {LiteralBytes("\x0a\x7f"), LiteralBytes("\x12")}) {
    LogLines log;
    EXPECT_EQ(MessageExtensionCodec::DecodeSetResponse(AnswerBuffer(bad)).message, "decode response failed");
    EXPECT_EQ(MessageExtensionCodec::DecodeGetResponse(AnswerBuffer(bad)).code, 6001);
    EXPECT_EQ(MessageExtensionCodec::DecodeGetBySequenceResponse(AnswerBuffer(bad)).code, 6001);
    EXPECT_EQ(log.Count("prase response failed"), 3);
  }
}

// When two entries carry the same sequence, the later one is dropped, not merged: 6 keeps one
// item, "first". A notify does the opposite and lets the last entry win, so the two decoders
// cannot share one insertion rule.
TEST(MessageExtensionCodecTest, AnAnswerRepeatingAGlobalSequenceKeepsItsFirstChange) {
  auto change = [](uint32_t sequence, const std::string& key) {
    PbWireWriter item;
    item.Bytes(1, key);
    item.Bytes(2, "v");
    item.Varint(3, 1);
    PbWireWriter entry;
    entry.Varint(1, sequence);
    entry.Message(2, item);
    return entry;
  };
  PbWireWriter answer;
  answer.Message(2, change(6, "first"));
  answer.Message(2, change(6, "second"));
  answer.Message(2, change(8, "other"));
  const MessageExtensionBySequence fetched = MessageExtensionCodec::DecodeGetBySequenceResponse(AnswerBuffer(answer.bytes()));
  ASSERT_EQ(fetched.entries.size(), 2u);
  ASSERT_EQ(fetched.entries.at(6).size(), 1u);
  EXPECT_EQ(fetched.entries.at(6)[0].key, "first");
  EXPECT_EQ(fetched.entries.at(8)[0].key, "other");
}

// The locators have different sequences, 5 for C2C and 41 for the group, so a decoded 41 shows
// that the C2C locator did not overwrite the group's numbers even when it was written last.
TEST(MessageExtensionCodecTest, ANotifyNamingBothLocatorsNamesTheGroupMessage) {
  PbWireWriter c2c;
  c2c.Varint(1, 10002);
  c2c.Varint(2, 10001);
  c2c.Varint(3, 5);
  PbWireWriter group;
  group.Bytes(1, "@TGS#1");
  group.Varint(3, 10002);
  group.Varint(4, 41);
  PbWireWriter cleared;
  cleared.Varint(1, 3);
  // The wire order of the two locators does not matter.
  for (bool group_first : {false, true}) {
    SCOPED_TRACE(group_first);
    PbWireWriter notify;
    if (group_first) notify.Message(2, group);
    notify.Message(1, c2c);
    if (!group_first) notify.Message(2, group);
    // Type 3 makes the decoder take its entries from field 7. The 3 looked up in the entries below
    // is the sequence inside the cleared entry, not this type.
    notify.Varint(4, 3);
    notify.Message(7, cleared);
    const MessageExtensionNotify decoded = MessageExtensionCodec::DecodeMessageExtensionsNotify(notify.bytes(), 10001);
    ASSERT_EQ(decoded.code, 0);
    EXPECT_EQ(decoded.key.message_type, 2);
    EXPECT_EQ(decoded.key.group_id, "@TGS#1");
    EXPECT_EQ(decoded.key.sequence, 41u);
    EXPECT_EQ(decoded.entries.count(3), 1u);
  }
}

// Field 4 selects the list that is read: type 1 takes the entries of field 5, type 2 those of
// field 6.
TEST(MessageExtensionCodecTest, NotifyReadsOnlyTheEntriesOfItsTypeAndTheTopicAsGroup) {
  PbWireWriter c2c;
  c2c.Varint(1, 10002);
  c2c.Varint(2, 10001);
  c2c.Varint(3, 5);
  PbWireWriter item;
  item.Bytes(1, "k");
  item.Bytes(2, "v");
  item.Varint(3, 6);
  PbWireWriter carried;
  carried.Varint(1, 6);
  carried.Message(4, item);
  PbWireWriter fetch;
  fetch.Varint(1, 7);
  fetch.Varint(3, 1);
  fetch.Message(4, item);  // not read: the entry says its items must be fetched
  PbWireWriter replaced;
  replaced.Varint(1, 6);
  PbWireWriter update;
  update.Message(1, c2c);
  update.Varint(4, 1);
  update.Message(5, carried);
  update.Message(5, fetch);
  update.Message(5, replaced);
  update.Message(6, carried);  // delete entries of an update: ignored
  MessageExtensionNotify notify = MessageExtensionCodec::DecodeMessageExtensionsNotify(update.bytes(), 10001);
  ASSERT_EQ(notify.code, 0);
  EXPECT_EQ(notify.key.message_type, 1);
  EXPECT_FALSE(notify.key.is_message_sender);
  EXPECT_EQ(notify.key.receiver_tiny_id, 10001u);
  // The size is checked before operator[] is used: looking up an absent sequence that way would
  // insert an empty entry, and the check for no items would then pass without proving anything.
  ASSERT_EQ(notify.entries.size(), 2u);
  EXPECT_TRUE(notify.entries[6].items.empty());  // the repeated sequence replaced the first
  EXPECT_TRUE(notify.entries[7].needs_fetch);
  EXPECT_TRUE(notify.entries[7].items.empty());

  PbWireWriter group;
  group.Bytes(1, "@QRV#_c");
  group.Bytes(2, "@QRV#_c@TOPIC#_t");
  // A delete entry holds its items in field 3, an update entry in field 4. The item still has the
  // value "v" on the wire, but a delete keeps only the key and sequence side of it, so the value
  // must come out empty.
  PbWireWriter deleted;
  deleted.Varint(1, 8);
  deleted.Message(3, item);
  PbWireWriter removal;
  removal.Message(2, group);
  removal.Varint(4, 2);
  removal.Message(6, deleted);
  notify = MessageExtensionCodec::DecodeMessageExtensionsNotify(removal.bytes(), 10001);
  EXPECT_EQ(notify.key.message_type, 2);
  EXPECT_EQ(notify.key.group_id, "@QRV#_c@TOPIC#_t");
  ASSERT_EQ(notify.entries[8].items.size(), 1u);
  EXPECT_EQ(notify.entries[8].items[0].key, "k");
  EXPECT_TRUE(notify.entries[8].items[0].value.empty());

  notify = MessageExtensionCodec::DecodeMessageExtensionsNotify(LiteralBytes("\x0a\x7f"), 10001);
  EXPECT_EQ(notify.code, 6001);
  EXPECT_EQ(notify.message, "decode pb failed");
}

}  // namespace
