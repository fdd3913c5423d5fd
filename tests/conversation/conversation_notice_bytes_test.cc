// The test service's conversation notice contents against hand-written
// bytes of the conversation system notice layout, so that the service and
// the client's decoder cannot share one mistake.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "testing/server/recent_contact_service.h"

namespace {

using nerova::testing::RecentContactService;

// Takes unsigned char because values above 0x7f, such as 0x92, would be a narrowing error in a
// braced list of signed char. Building from iterators keeps zero bytes, which the "marked" case
// ends with.
std::string NoticeBytesBytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(ConversationNoticeBytesTest, ContentsFollowTheLayout) {
  // {1 type 1, 2 tiny ID 10002} and {1 type 2, 3 "g1"}.
  const std::string c2c = RecentContactService::ItemContent(1, 10002, "");
  const std::string group = RecentContactService::ItemContent(2, 0, "g1");
  // The tiny ID is a varint, low seven bits first: 10002 = 78 * 128 + 18, so 0x12 with the
  // continuation bit gives 0x92, then 78 is 0x4e. These two must hold before the cases run,
  // because the service's own strings are spliced into expected values below.
  ASSERT_EQ(c2c, NoticeBytesBytes({0x08, 0x01, 0x10, 0x92, 0x4e}));
  ASSERT_EQ(group, NoticeBytesBytes({0x08, 0x02, 0x1a, 0x02, 'g', '1'}));
  // A conversation group {1 "w", 2 ID 100}.
  const std::string work = NoticeBytesBytes({0x0a, 0x01, 'w', 0x10, 0x64});
  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  };
  // A length byte counts all that follows in its field, so a longer item changes each length
  // around it. In "marked", the item takes 2 + 5 bytes and the three fields after it 6, which
  // gives 0x0d; with its own tag and length that makes 0x0f outside.
  const Case cases[] = {
      {"deleted", RecentContactService::ListContent(1, {c2c}), NoticeBytesBytes({0x08, 0x01, 0x12, 0x07, 0x0a, 0x05}) + c2c},
      {"pinned", RecentContactService::ListContent(2, {group}), NoticeBytesBytes({0x08, 0x02, 0x1a, 0x08, 0x0a, 0x06}) + group},
      {"unpinned", RecentContactService::ListContent(3, {c2c}), NoticeBytesBytes({0x08, 0x03, 0x1a, 0x07, 0x0a, 0x05}) + c2c},
      {"marked", RecentContactService::MarkContent(c2c, 1, 4, ""),
       NoticeBytesBytes({0x08, 0x04, 0x22, 0x0f, 0x0a, 0x0d, 0x0a, 0x05}) + c2c + NoticeBytesBytes({0x10, 0x01, 0x18, 0x04, 0x22, 0x00})},
      {"group created", RecentContactService::GroupCreatedContent("w", 100, {c2c}),
       NoticeBytesBytes({0x08, 0x05, 0x2a, 0x10, 0x0a, 0x0e, 0x0a, 0x05}) + work + NoticeBytesBytes({0x12, 0x05}) + c2c},
      {"group deleted", RecentContactService::GroupDeletedContent("w", 100),
       NoticeBytesBytes({0x08, 0x06, 0x32, 0x07, 0x0a, 0x05}) + work},
      {"group renamed", RecentContactService::GroupRenamedContent("w", "j", 100),
       NoticeBytesBytes({0x08, 0x07, 0x3a, 0x0e, 0x08, 0x01, 0x12, 0x0a, 0x08, 0x01, 0x12, 0x01, 'j', 0x1a, 0x01, 'w', 0x20,
              0x64})},
      {"group members", RecentContactService::GroupMembersContent("j", 100, {{c2c, 2}}),
       NoticeBytesBytes({0x08, 0x07, 0x3a, 0x16, 0x08, 0x01, 0x12, 0x12, 0x08, 0x02, 0x1a, 0x01, 'j', 0x20, 0x64, 0x2a, 0x09,
              0x0a, 0x05}) +
           c2c + NoticeBytesBytes({0x10, 0x02})},
      {"order data", RecentContactService::OrderDataContent("o"),
       NoticeBytesBytes({0x08, 0x08, 0x42, 0x03, 0x0a, 0x01, 'o'})},
  };
  // A failed case is reported by name and the rest still run.
  for (const Case& c : cases) EXPECT_EQ(c.content, c.expected) << c.name;
}

}  // namespace
