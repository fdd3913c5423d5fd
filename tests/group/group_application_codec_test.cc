// The group application bodies against bytes written by hand from their
// layouts, and what the list decoder reads from hand-written answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/group/application/group_application_codec.h"
#include "core/group/codec/group_response_head.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

TEST(GroupApplicationCodecTest, RequestsFollowTheirLayouts) {
  GroupApplicationCodec codec;
  EXPECT_EQ(WrittenBytes(codec.EncodeGetApplicationListRequest(300, 0)), LiteralBytes("\x08\xac\x02\x18\x00\x20\x0a"));
  EXPECT_EQ(WrittenBytes(codec.EncodeSetApplicationListReadRequest(5, 2)), LiteralBytes("\x08\x05\x10\x02"));

  im::GroupApplication application;
  application.group_id = "g";
  application.from_tiny_id = 7;
  application.to_tiny_id = 9;
  application.authentication = "au";
  application.response_message = "ok";
  application.response_type = 1;
  // Form A: agree is 1 in inner field 3; field 5 is 0 and field 7 empty.
  const std::string form_a = LiteralBytes("\x08\x01\x12\x13"
                                          "\x0a\x01g"
                                          "\x10\x07"
                                          "\x18\x01"
                                          "\x22\x02" "au"
                                          "\x28\x00"
                                          "\x32\x02" "ok"
                                          "\x3a\x00");
  EXPECT_EQ(WrittenBytes(codec.EncodeHandleGroupApplyRequest(application)), form_a);
  EXPECT_EQ(WrittenBytes(codec.EncodeHandleGroupInviteByInviteeRequest(application)), form_a);
  // Refusing sends 0; form B wraps the same fields in field 3 with the
  // to-user in field 8.
  application.response_type = 2;
  EXPECT_EQ(WrittenBytes(codec.EncodeHandleGroupInviteByAdminRequest(application)),
            LiteralBytes("\x08\x02\x1a\x15"
                         "\x0a\x01g"
                         "\x10\x07"
                         "\x18\x00"
                         "\x22\x02" "au"
                         "\x28\x00"
                         "\x32\x02" "ok"
                         "\x3a\x00"
                         "\x40\x09"));
}

TEST(GroupApplicationCodecTest, ListDecoderMapsTypesStatusesAndResults) {
  GroupApplicationCodec codec;
  bool finished = true;
  uint64_t next = 0, value = 0, unread = 0;
  std::vector<im::GroupApplication> applications;
  // Type 1 on the wire is an invitation to the invitee (2); 3 is unknown
  // (0). Result 1 agrees, 0 refuses, none is not set.
  base::Value result = codec.DecodeGetApplicationListResponse(
      AnswerBuffer(LiteralBytes("\x12\x10\x0a\x01g\x10\x07\x18\x09\x28\x01\x30\x02\x38\x01\x6a\x01" "a"
                                "\x12\x07\x0a\x01h\x28\x03\x38\x00"
                                "\x12\x03\x0a\x01i"
                                "\x18\x0b\x20\x04\x28\x02")),
      &finished, &next, &value, &unread, &applications);
  ASSERT_EQ(GroupResultCode(result), 0);
  ASSERT_EQ(applications.size(), 3u);
  EXPECT_EQ(applications[0].from_tiny_id, 7u);
  EXPECT_EQ(applications[0].to_tiny_id, 9u);
  EXPECT_EQ(applications[0].application_type, 2);
  EXPECT_EQ(applications[0].response_status, 3);
  EXPECT_EQ(applications[0].response_type, 1);
  EXPECT_EQ(applications[0].authentication, "a");
  EXPECT_EQ(applications[1].application_type, 0);
  EXPECT_EQ(applications[1].response_type, 2);
  EXPECT_EQ(applications[2].application_type, 1);
  EXPECT_EQ(applications[2].response_type, 0);
  EXPECT_FALSE(finished);
  EXPECT_EQ(next, 11u);
  EXPECT_EQ(value, 4u);
  EXPECT_EQ(unread, 2u);

  // A refusal or an undecodable body leaves everything as it was.
  for (const std::string& body : {LiteralBytes("\x0a\x04\x08\x05\x12\x00\x12\x03\x0a\x01g"), std::string()}) {
    finished = true;
    next = 1;
    const base::Value failed =
        codec.DecodeGetApplicationListResponse(AnswerBuffer(body), &finished, &next, &value, &unread, &applications);
    EXPECT_NE(GroupResultCode(failed), 0);
    EXPECT_TRUE(finished);
    EXPECT_EQ(next, 1u);
    EXPECT_EQ(applications.size(), 3u);
  }
  int32_t code = 0;
  std::string message;
  codec.DecodeHandleGroupApplyResponse(AnswerBuffer(""), &code, &message);
  EXPECT_EQ(code, 6001);
  EXPECT_EQ(message, "decode response failed");
}

}  // namespace
