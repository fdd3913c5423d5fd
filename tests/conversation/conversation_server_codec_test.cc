// The answers of "im_open_msg.read_all_msg" and "Recentcontact.GetContactGroup_PB"
// read from bodies written by hand from their layouts, and damaged bodies
// read as failures rather than as empty successes.
#include <gtest/gtest.h>

#include <string>

#include "core/conversation/sync/conversation_list_synchronizer_codec.h"
#include "core/conversation/sync/conversation_mark_list_codec.h"
#include "core/conversation/unread/clear_unread_message_codec.h"

namespace conversation_test {
namespace {

im::basic::NQCopyOnWriteBuffer Buffer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

std::string Hex(const im::basic::NQCopyOnWriteBuffer& buffer) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  const auto* data = static_cast<const uint8_t*>(buffer.data());
  for (size_t i = 0; i < buffer.size(); ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}

TEST(ClearUnreadMessageCodecTest, RequestAndAnswerFollowTheLayout) {
  // 08 01 | 12 07 {0a 02 "g1" 10 81 01 (129)}
  EXPECT_EQ(Hex(*ClearUnreadMessageCodec::Encode(true, {{"g1", 129}})), "0801120" "70a02673110" "8101");
  // code 0; group g1 cleared to 5; group g2 refused with 10007 (0x2717).
  const std::string answer = std::string("\x08\x00", 2) + "\x1a\x06\x0a\x02g1\x10\x05" +
                             "\x1a\x09\x0a\x02g2\x10\x01\x18\x97\x4e";
  ClearUnreadAnswer decoded = ClearUnreadMessageCodec::Decode(Buffer(answer));
  EXPECT_EQ(decoded.code, 0u);
  EXPECT_EQ(decoded.cleared_groups, (std::map<std::string, uint64_t>{{"g1", 5}}));
  EXPECT_EQ(decoded.failed_groups, (std::map<std::string, uint32_t>{{"g2", 10007}}));

  for (const std::string& damaged : {std::string(), std::string("\x1a\x09\x0a", 3), std::string("\xff\xff", 2)}) {
    decoded = ClearUnreadMessageCodec::Decode(Buffer(damaged));
    EXPECT_EQ(decoded.code, 6001u);
    EXPECT_EQ(decoded.error_message, "decode pb failed");
    EXPECT_TRUE(decoded.cleared_groups.empty());
  }
}

TEST(ConversationMarkListCodecTest, PagesFollowTheLayout) {
  EXPECT_EQ(Hex(*ConversationMarkListCodec::Encode(10001, 7, 2)), "08914e10071802");
  // One C2C item (tiny 10002, mark 4, groups 100 and 101), one group item
  // with custom data; last page, time stamp 9, cursor 0.
  const std::string c2c = std::string("\x08\x01\x10\x92\x4e\x20\x04\x30\x64\x30\x65", 11);
  const std::string group = std::string("\x08\x02\x1a\x02g1\x2a\x03xyz", 11);
  const std::string page = "\x0a" + std::string(1, static_cast<char>(c2c.size())) + c2c + "\x0a" +
                           std::string(1, static_cast<char>(group.size())) + group + "\x10\x01\x18\x09";
  ConversationMarkListPage decoded = ConversationMarkListCodec::Decode(Buffer(page));
  EXPECT_EQ(decoded.code, 0u);
  EXPECT_TRUE(decoded.is_last_page);
  EXPECT_EQ(decoded.timestamp, 9u);
  ASSERT_EQ(decoded.items.size(), 2u);
  EXPECT_EQ(decoded.items[0].tiny_id, 10002u);
  EXPECT_EQ(decoded.items[0].mark, 4u);
  EXPECT_EQ(decoded.items[0].conversation_group_ids, (std::set<uint64_t>{100, 101}));
  EXPECT_EQ(decoded.items[1].group_id, "g1");
  EXPECT_EQ(decoded.items[1].custom_data, "xyz");

  // A server error keeps its code; damaged bodies fail with no items.
  decoded = ConversationMarkListCodec::Decode(Buffer(std::string("\xc8\x3e\x07\xd2\x3e\x02no", 8)));
  EXPECT_EQ(decoded.code, 7u);
  EXPECT_EQ(decoded.error_message, "no");
  for (const std::string& damaged : {std::string(), page.substr(0, 5)}) {
    decoded = ConversationMarkListCodec::Decode(Buffer(damaged));
    EXPECT_EQ(decoded.code, 6001u);
    EXPECT_TRUE(decoded.items.empty());
  }
}

// A page of "Recentcontact.PageGet_PB" that lists conversation group 7
// twice with two names: the first name given stays, for the group list and
// for the names of the conversations in it.
TEST(ConversationListSynchronizerCodecTest, AGroupListedTwiceKeepsItsFirstName) {
  const std::string item = std::string("\x08\x05\x10\x01\xc0\x01\x07", 7);  // tiny 5, C2C, group 7
  const std::string body = "\x0a" + std::string(1, static_cast<char>(item.size())) + item + "\x18\x01" +
                           std::string("\x3a\x09\x0a\x05" "first\x10\x07", 11) +
                           std::string("\x3a\x0a\x0a\x06" "second\x10\x07", 12);
  ConversationListSynchronizerCodec codec;
  ConversationListPage page = codec.Decode(Buffer(body));
  ASSERT_EQ(page.code, 0u) << page.error_message;
  EXPECT_TRUE(page.is_synchronize_complete);
  EXPECT_EQ(page.groups, (std::map<uint64_t, std::string>{{7, "first"}}));
  ASSERT_EQ(page.conversations.size(), 1u);
  EXPECT_EQ(page.conversations[0]->tiny_id, 5u);
  EXPECT_EQ(page.conversations[0]->conversation_group_names, (std::set<std::string>{"first"}));
}

}  // namespace
}  // namespace conversation_test
