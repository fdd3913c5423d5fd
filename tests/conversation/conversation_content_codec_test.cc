/*
 * Pins the byte layout that ConversationContentCodec gives a conversation's draft and mentions by
 * comparing encoder output with hand-written bytes and decoding those same bytes back. Encode puts
 * both parts into one blob, and the two decoders each take that whole blob and pick out their own
 * fields. The cases run from a full round trip through empty and repeated values to damaged input
 * and the size limit.
 */
#include "core/conversation/blob/conversation_content_codec.h"

#include <gtest/gtest.h>

#include "core/model/element/text_element.h"

namespace {

using Bytes = std::vector<uint8_t>;

// With empty text the message pointer stays null, so the encoder has no element to write; the
// empty-draft and size-limit cases count on that for their exact byte counts.
std::unique_ptr<im::DraftMessage> Draft(const std::string& info, uint64_t time, const std::string& text = "") {
  auto draft = std::make_unique<im::DraftMessage>();
  draft->custom_info = info;
  draft->edit_time = time;
  if (!text.empty()) {
    draft->message = std::make_unique<im::Message>();
    auto element = std::make_unique<im::TextElement>();
    element->content = text;
    draft->message->message_elements.push_back(std::move(element));
  }
  return draft;
}

// The types are given as 2, 1 but live in an ordered set, so they are encoded as 1, 2. The
// receiver ID is 0 to show that a zero is still written.
im::GroupAtInfo Mention() {
  im::GroupAtInfo at;
  at.at_types = {2, 1};
  at.group_id = "g";
  at.at_message_sequence = 7;
  at.at_from_tiny_id = 10001;
  at.message_sender_tiny_id = 10002;
  at.message_receiver_tiny_id = 0;
  at.message_sequence = 9;
  at.message_random = 3;
  return at;
}

class ContentCodecTest : public ::testing::Test {
 protected:
  ConversationContentCodec codec_;
};

TEST_F(ContentCodecTest, DraftAndMentionMatchTheLayoutByteForByte) {
  // A tag is the field number times 8 plus the wire type: mentions are field 11 with wire type 2,
  // so 11 * 8 + 2 = 0x5A. Numbers are varints, low seven bits first: 10001 is 78 * 128 + 17,
  // giving 0x91 (17 with the continuation bit) and then 0x4E (78).
  const Bytes expected = {
      0x12, 0x02, 'h', 'i',                           // 2 custom info "hi"
      0x18, 0x05,                                     // 3 edit time 5
      0x22, 0x06, 0x42, 0x04, 0x0A, 0x02, 'y', 'o',   // 4 element {8 text {1 "yo"}}
      0x5A, 0x15,                                     // 11 mention, 21 bytes:
      0x08, 0x01, 0x08, 0x02,                         //   1 types 1, 2 (ascending, unpacked)
      0x12, 0x01, 'g',                                //   2 group ID
      0x18, 0x07,                                     //   3 at-message sequence 7
      0x20, 0x91, 0x4E,                               //   4 at-from tiny ID 10001
      0x28, 0x92, 0x4E,                               //   5 sender tiny ID 10002
      0x30, 0x00,                                     //   6 receiver tiny ID 0, written
      0x38, 0x09,                                     //   7 sequence 9
      0x40, 0x03,                                     //   8 random 3
  };
  auto draft = Draft("hi", 5, "yo");
  EXPECT_EQ(codec_.Encode(draft.get(), {Mention()}), expected);

  auto decoded = codec_.DecodeDraftMessage(expected);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->custom_info, "hi");
  EXPECT_EQ(decoded->edit_time, 5u);
  ASSERT_TRUE(decoded->message);
  ASSERT_EQ(decoded->message->message_elements.size(), 1u);
  EXPECT_EQ(static_cast<im::TextElement*>(decoded->message->message_elements[0].get())->content, "yo");
  auto mentions = codec_.DecodeGroupAtInfoList(expected);
  ASSERT_EQ(mentions.size(), 1u);
  EXPECT_EQ(mentions[0].at_types, (std::set<int32_t>{1, 2}));
  EXPECT_EQ(mentions[0].group_id, "g");
  EXPECT_EQ(mentions[0].at_message_sequence, 7u);
  EXPECT_EQ(mentions[0].at_from_tiny_id, 10001u);
  EXPECT_EQ(mentions[0].message_sender_tiny_id, 10002u);
  EXPECT_EQ(mentions[0].message_sequence, 9u);
  EXPECT_EQ(mentions[0].message_random, 3u);
}

TEST_F(ContentCodecTest, EmptyDraftsAndDuplicateTypes) {
  // Nothing to write.
  EXPECT_TRUE(codec_.Encode(nullptr, {}).empty());
  // A draft of empty text and time 0 writes both fields and reads back as none.
  auto empty = Draft("", 0);
  const Bytes empty_bytes = {0x12, 0x00, 0x18, 0x00};
  EXPECT_EQ(codec_.Encode(empty.get(), {}), empty_bytes);
  EXPECT_EQ(codec_.DecodeDraftMessage(empty_bytes), nullptr);
  // An edit time alone is a draft.
  auto timed = codec_.DecodeDraftMessage({0x18, 0x05});
  ASSERT_TRUE(timed);
  EXPECT_EQ(timed->edit_time, 5u);
  EXPECT_TRUE(timed->custom_info.empty());
  // A repeated mention type collapses; two mentions keep their order.
  const Bytes two = {0x5A, 0x06, 0x08, 0x02, 0x08, 0x02, 0x18, 0x01,
                     0x5A, 0x02, 0x18, 0x02};
  auto mentions = codec_.DecodeGroupAtInfoList(two);
  ASSERT_EQ(mentions.size(), 2u);
  EXPECT_EQ(mentions[0].at_types, (std::set<int32_t>{2}));
  EXPECT_EQ(mentions[0].at_message_sequence, 1u);
  EXPECT_EQ(mentions[1].at_message_sequence, 2u);
}

TEST_F(ContentCodecTest, DamagedBlobsReadAsNothing) {
  // Both decoders must reject each blob whole instead of returning what they had read so far. In
  // the last one 0x0B is field 1 with wire type 3.
  const std::vector<Bytes> damaged = {
      {},                        // empty
      {0x12, 0x05, 'h'},         // length past the end
      {0x18},                    // varint cut
      {0x5A, 0x03, 0x08},        // mention cut
      {0x0B, 0x00},              // start-group wire type
  };
  for (const Bytes& blob : damaged) {
    EXPECT_EQ(codec_.DecodeDraftMessage(blob), nullptr) << blob.size();
    EXPECT_TRUE(codec_.DecodeGroupAtInfoList(blob).empty()) << blob.size();
  }
}

TEST_F(ContentCodecTest, SizeLimitIsInclusive) {
  // 1 tag + 3 length bytes + text + 2 bytes of the edit time.
  auto at_limit = Draft(std::string(102394, 'x'), 0);
  EXPECT_EQ(codec_.Encode(at_limit.get(), {}).size(), 102400u);
  auto over = Draft(std::string(102395, 'x'), 0);
  EXPECT_TRUE(codec_.Encode(over.get(), {}).empty());
}

}  // namespace
