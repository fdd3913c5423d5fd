// The test service's chat-room tips against hand-written bytes of the group
// tips layout (message body field 2 holding the tips content), so that the
// service and the client's decoder cannot share one mistake.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/server/group_chatroom_notice_service.h"
#include "testing/support/wire_bytes.h"

namespace group_test {
namespace {

using nerova::testing::ByteString;
using nerova::testing::GroupChatRoomNoticeService;

TEST(GroupChatRoomNoticeBytesTest, TipsContentFollowsTheLayout) {
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      // Join by 10001 naming 10002: type, operator, target, both profiles,
      // member count 2 and the online count {2, 60 s}.
      {"join", GroupChatRoomNoticeService::TipsBody(1, 10001, {10002}, 2, 2, ""),
       ByteString({0x12, 0x1a, 0x08, 0x01, 0x10, 0x91, 0x4e, 0x18, 0x92, 0x4e, 0x32, 0x03, 0x08, 0x91, 0x4e, 0x3a, 0x03,
                   0x08, 0x92, 0x4e, 0x40, 0x02, 0x52, 0x04, 0x08, 0x02, 0x10, 0x3c})},
      // Quit by 10002: no targets; one member and one online left.
      {"quit", GroupChatRoomNoticeService::TipsBody(2, 10002, {}, 1, 1, ""),
       ByteString({0x12, 0x12, 0x08, 0x02, 0x10, 0x92, 0x4e, 0x32, 0x03, 0x08, 0x92, 0x4e, 0x40, 0x01, 0x52, 0x04, 0x08,
                   0x01, 0x10, 0x3c})},
      // A rename: the changes in field 4 ({1 "stage"}) and no online count.
      {"rename", GroupChatRoomNoticeService::TipsBody(6, 10001, {}, 2, 2, ByteString({0x0a, 0x05, 's', 't', 'a', 'g', 'e'})),
       ByteString({0x12, 0x15, 0x08, 0x06, 0x10, 0x91, 0x4e, 0x22, 0x07, 0x0a, 0x05, 's', 't', 'a', 'g', 'e', 0x32, 0x03,
                   0x08, 0x91, 0x4e, 0x40, 0x02})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.body, c.expected) << c.name;
}

}  // namespace
}  // namespace group_test
