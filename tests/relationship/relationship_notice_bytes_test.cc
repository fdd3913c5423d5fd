// The test service's relationship notice contents against hand-written
// bytes of the friendship change, profile change and status layouts, so
// that the service and the client's decoder cannot share one mistake.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "testing/server/relationship_service.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::ByteString;
using nerova::testing::RelationshipService;

TEST(RelationshipNoticeBytesTest, ContentsFollowTheLayouts) {
  // One item {1 tag "T", 3 text "Bo"}.
  const std::string item = ByteString({0x0a, 0x01, 'T', 0x1a, 0x02, 'B', 'o'});
  struct Case {
    const char* name;
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      // Kind, then {1 tiny ID 10002} under the kind's field.
      {"blacklist added", RelationshipService::ListChangeContent(5, 6, 10002),
       ByteString({0x08, 0x05, 0x32, 0x03, 0x08, 0x92, 0x4e})},
      {"blacklist deleted", RelationshipService::ListChangeContent(6, 7, 10002),
       ByteString({0x08, 0x06, 0x3a, 0x03, 0x08, 0x92, 0x4e})},
      {"application deleted", RelationshipService::ListChangeContent(4, 5, 10003),
       ByteString({0x08, 0x04, 0x2a, 0x03, 0x08, 0x93, 0x4e})},
      {"applications read", RelationshipService::ApplicationsReadContent(), ByteString({0x08, 0x07})},
      // Kind 8, 9 {1 {1 friend 10002, 2 item}}.
      {"friend data", RelationshipService::FriendDataContent(10002, {item}),
       ByteString({0x08, 0x08, 0x4a, 0x0e, 0x0a, 0x0c, 0x08, 0x92, 0x4e, 0x12, 0x07}) + item},
      // 1 1, 2 the user 10002, 3 item.
      {"profile", RelationshipService::ProfileChangeContent(10002, {item}),
       ByteString({0x08, 0x01, 0x10, 0x92, 0x4e, 0x1a, 0x07}) + item},
      // 1 {1 user 10002, 2 online, 3 time 5, 4 "b"}.
      {"status", RelationshipService::StatusContent(10002, 1, 5, "b"),
       ByteString({0x0a, 0x0a, 0x08, 0x92, 0x4e, 0x10, 0x01, 0x18, 0x05, 0x22, 0x01, 'b'})},
      // 1 peer 10002, 2 value 1; then 1 start, 2 end, 3 repeated, 4 value.
      {"peer option", RelationshipService::PeerOptionContent({10002}, 1), ByteString({0x08, 0x92, 0x4e, 0x10, 0x01})},
      {"all option", RelationshipService::AllOptionContent(100, 200, 1, 2),
       ByteString({0x08, 0x64, 0x10, 0xc8, 0x01, 0x18, 0x01, 0x20, 0x02})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.content, c.expected) << c.name;
}

}  // namespace
