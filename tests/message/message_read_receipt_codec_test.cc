// The read-receipt bodies against bytes written by hand from their layouts,
// and the answer and notify decoders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/message/receipt/message_read_receipt_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

// Compares the bodies that MessageReadReceiptCodec encodes with literal bytes, then feeds literal
// answers and a notify to its decoders. Requests take 64-bit sequences but put just the low 32
// bits on the wire. The decoders return a ReceiptResult with code and text and fill a caller-owned
// list or page through a pointer. Result code 0 with "OK" also stands for an answer without a
// result head, while damaged bytes give 6001.
TEST(MessageReadReceiptCodecTest, C2CRequestNamesThePeerAndEachMessageWithLow32Bits) {
  im::MessageKey key;
  key.message_type = 1;
  key.sender_tiny_id = 10002;
  key.receiver_tiny_id = 10001;
  // Bit 32 is set above the value 5, so an encoder that wrote the full 64 bits would produce a
  // longer varint and a different message length.
  key.sequence = 0x100000005ull;
  key.random = 7;
  key.server_time = 100;
  key.client_time = 99;
  const std::string expected = LiteralBytes(
      "\x08\x92\x4e"              // 1: peer 10002
      "\x12\x0e"                  // 2: one message, 14 bytes
      "\x08\x92\x4e\x10\x91\x4e"  //   1 sender 10002, 2 receiver 10001
      "\x18\x05\x20\x07"          //   3 sequence (low 32 bits) 5, 4 random 7
      "\x28\x64\x30\x63");        //   5 server time 100, 6 client time 99
  EXPECT_EQ(WrittenBytes(MessageReadReceiptCodec::EncodeSendC2CReceiptsRequest(10002, {key})), expected);
}

TEST(MessageReadReceiptCodecTest, GroupRequestsListTheSequencesUnpackedInOrder) {
  // The sequence tag 0x10 is repeated for each value; a packed list would be one length-delimited
  // field instead. Sending receipts and asking for counts share this layout, so one expected
  // string serves both, and 0x100000004 is cut to 4.
  const std::string expected = LiteralBytes("\x0a\x06@TGS#1\x10\x03\x10\x04");
  EXPECT_EQ(WrittenBytes(MessageReadReceiptCodec::EncodeSendGroupReceiptsRequest("@TGS#1", {3, 0x100000004ull})), expected);
  EXPECT_EQ(WrittenBytes(MessageReadReceiptCodec::EncodeGetGroupReceiptsRequest("@TGS#1", {3, 4})), expected);
}

TEST(MessageReadReceiptCodecTest, ReadMembersRequestMatchesTheLayout) {
  // The cursor 300 takes two varint bytes: 0xac carries the low seven bits, 44, and 0x02 adds 2 *
  // 128.
  EXPECT_EQ(WrittenBytes(MessageReadReceiptCodec::EncodeGetGroupReadMembersRequest("@TGS#1", 0x100000009ull, 1, 300, 20)),
            LiteralBytes("\x0a\x06@TGS#1"  // 1 group
                "\x10\x09"        // 2 sequence (low 32 bits)
                "\x18\x01"        // 3 filter
                "\x20\xac\x02"    // 4 next sequence 300
                "\x28\x14"));     // 5 count 20
}

TEST(MessageReadReceiptCodecTest, ResultOnlyAnswersFollowTheResultRules) {
  struct Case {
    const char* name;
    std::string body;
    int32_t code;
    std::string message;
  } cases[] = {
      {"empty body", "", 0, "OK"},
      {"code 0", LiteralBytes("\x0a\x02\x08\x00"), 0, "OK"},
      {"no result head", LiteralBytes("\x10\x01"), 0, "OK"},
      {"refused", LiteralBytes("\x0a\x06\x08\x05\x12\x02no"), 5, "no"},
      {"cut in a field", LiteralBytes("\x0a\x05\x08"), 6001, "decode response failed"},
  };
  for (const Case& c : cases) {
    // Both decoders must keep the same signature, since the loop deduces one function pointer type
    // from the list.
    for (auto decode : {&MessageReadReceiptCodec::DecodeSendC2CReceiptsResponse,
                        &MessageReadReceiptCodec::DecodeSendGroupReceiptsResponse}) {
      // In the "cut in a field" case the head announces five bytes but one follows, so the decoder
      // must report its own error and not take the missing code for 0.
      const ReceiptResult result = decode(AnswerBuffer(c.body));
      EXPECT_EQ(result.code, c.code) << c.name;
      EXPECT_EQ(result.message, c.message) << c.name;
    }
  }
}

TEST(MessageReadReceiptCodecTest, GroupCountsAnswerGivesOneEntryPerMessageOfTheAskedGroup) {
  std::vector<im::GroupMessageReceiptInfo> receipts;
  // The entries carry a sequence, a read count and an unread count but no group, so the decoder
  // copies the asked group ID into each of them.
  const ReceiptResult ok = MessageReadReceiptCodec::DecodeGetGroupReceiptsResponse(
      AnswerBuffer(LiteralBytes("\x0a\x02\x08\x00"
                 "\x12\x06\x10\x03\x18\x01\x20\x02"
                 "\x12\x06\x10\x04\x18\x00\x20\x03")),
      "@TGS#1", &receipts);
  EXPECT_EQ(ok.code, 0);
  ASSERT_EQ(receipts.size(), 2u);
  EXPECT_EQ(receipts[0].group_id, "@TGS#1");
  EXPECT_EQ(receipts[0].message_sequence, 3u);
  EXPECT_EQ(receipts[0].read_count, 1u);
  EXPECT_EQ(receipts[0].unread_count, 2u);
  EXPECT_EQ(receipts[1].message_sequence, 4u);
  EXPECT_EQ(receipts[1].unread_count, 3u);
  // The answer names messages by sequence alone, which is not enough to build a message ID, so the
  // field stays empty.
  EXPECT_TRUE(receipts[0].message_id.empty());

  // A refusal ends the decoding: its entries are not read.
  receipts.clear();
  // The entry after the refusing head is well formed (sequence 3), so an empty list can come just
  // from the code 9 and not from a parsing problem.
  const ReceiptResult refused = MessageReadReceiptCodec::DecodeGetGroupReceiptsResponse(
      AnswerBuffer(LiteralBytes("\x0a\x02\x08\x09\x12\x02\x10\x03")), "@TGS#1", &receipts);
  EXPECT_EQ(refused.code, 9);
  EXPECT_TRUE(receipts.empty());
}

TEST(MessageReadReceiptCodecTest, ReadMembersAnswerFillsBothListsAndTheCursor) {
  im::GroupMessageReadMembers page;
  const ReceiptResult result = MessageReadReceiptCodec::DecodeGetGroupReadMembersResponse(
      AnswerBuffer(LiteralBytes("\x18\x91\x4e\x18\x92\x4e"  // 3 read 10001, 10002
                 "\x20\x93\x4e"              // 4 unread 10003
                 "\x28\x02\x30\x00")),       // 5 next 2, 6 not finished
      &page);
  EXPECT_EQ(result.code, 0);
  ASSERT_EQ(page.read_member_list.size(), 2u);
  // Members arrive as bare tiny IDs in repeated varint fields, and wire order is kept within each
  // list.
  EXPECT_EQ(page.read_member_list[1].tiny_id, 10002u);
  ASSERT_EQ(page.unread_member_list.size(), 1u);
  EXPECT_EQ(page.unread_member_list[0].tiny_id, 10003u);
  EXPECT_EQ(page.next_sequence, 2u);
  EXPECT_FALSE(page.is_finished);

  // A fresh page is used so that a true is_finished must come from field 6 of this answer.
  im::GroupMessageReadMembers last;
  MessageReadReceiptCodec::DecodeGetGroupReadMembersResponse(AnswerBuffer(LiteralBytes("\x30\x01")), &last);
  EXPECT_TRUE(last.is_finished);
  // Field 3 is given here as a length-delimited value of 9 bytes with nothing behind it, so the
  // body ends too early.
  EXPECT_EQ(MessageReadReceiptCodec::DecodeGetGroupReadMembersResponse(AnswerBuffer(LiteralBytes("\x1a\x09")), &last).code, 6001);
}

TEST(MessageReadReceiptCodecTest, ReceiptNotifyMarksTheUsersOwnMessages) {
  std::vector<im::MessageKey> keys;
  const std::string content = LiteralBytes(
      "\x12\x0e\x08\x91\x4e\x10\x92\x4e\x18\x05\x20\x07\x28\x64\x30\x63"   // sent by 10001 (the user)
      "\x12\x0e\x08\x92\x4e\x10\x91\x4e\x18\x06\x20\x08\x28\x65\x30\x64");  // sent by 10002
  // The second argument is the user's own tiny ID. It is compared with each key's sender, so the
  // first key (sender 10001) is marked as the user's own and the second (sender 10002) is not.
  const ReceiptResult result = MessageReadReceiptCodec::DecodeC2CMessageReceiptNotify(content, 10001, &keys);
  EXPECT_EQ(result.code, 0);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].message_type, 1);
  EXPECT_TRUE(keys[0].is_message_sender);
  EXPECT_EQ(keys[0].receiver_tiny_id, 10002u);
  EXPECT_EQ(keys[0].sequence, 5u);
  EXPECT_EQ(keys[0].random, 7u);
  EXPECT_EQ(keys[0].server_time, 100u);
  EXPECT_EQ(keys[0].client_time, 99u);
  EXPECT_FALSE(keys[1].is_message_sender);

  keys.clear();
  // The key announces 14 bytes and one is left. A damaged notify shares code 6001 with a damaged
  // answer, but its text is "decode pb failed" and not "decode response failed".
  const ReceiptResult bad = MessageReadReceiptCodec::DecodeC2CMessageReceiptNotify(LiteralBytes("\x12\x0e\x08"), 10001, &keys);
  EXPECT_EQ(bad.code, 6001);
  EXPECT_EQ(bad.message, "decode pb failed");
}

}  // namespace
