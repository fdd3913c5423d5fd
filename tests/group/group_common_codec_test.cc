// The group operation bodies against bytes written by hand from their
// layouts, and what the answer decoders read out of hand-written answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/group/codec/group_common_codec.h"
#include "core/group/codec/group_response_head.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

im::GroupMemberInfo MemberWithRole(uint64_t tiny_id, uint32_t role) {
  im::GroupMemberInfo member;
  member.tiny_id = tiny_id;
  member.role = role;
  return member;
}

TEST(GroupCommonCodecTest, CreateRequestWritesOptionsOnlyWhereTheTypeTakesThem) {
  GroupCommonCodec codec;
  im::GroupInfo info;
  info.group_type = "Public";
  info.group_name = "ab";
  info.apply_approve_option = 2;
  // A member is sent with its tiny ID; an administrator also with its role;
  // the topic flag goes out even when false.
  EXPECT_EQ(WrittenBytes(codec.EncodeCreateGroupRequest(info, {MemberWithRole(5, 200), MemberWithRole(7, 300)})),
            LiteralBytes("\x08\x01\x12\x1b"
                "\x0a\x06Public"
                "\x12\x02" "ab"
                "\x1a\x02\x08\x05"
                "\x1a\x05\x08\x07\x10\xac\x02"
                "\x40\x01"
                "\x60\x00"));

  // A private group never carries the approval options.
  info.group_type = "Private";
  info.invite_approve_option = 3;
  EXPECT_EQ(WrittenBytes(codec.EncodeCreateGroupRequest(info, {})),
            LiteralBytes("\x08\x01\x12\x0f\x0a\x07Private\x12\x02" "ab\x60\x00"));

  // Option 0 is left out; an unknown option goes out as all ones; the ID,
  // the texts, the size, the flag and the custom fields in field order.
  im::GroupInfo full;
  full.group_type = "Community";
  full.group_name = "n";
  full.notification = "o";
  full.introduction = "i";
  full.face_url = "f";
  full.group_id = "@QRV#_x";
  full.invite_approve_option = 9;
  full.member_max_count = 100;
  full.is_support_topic = true;
  full.custom_info = {{"k", "v"}};
  EXPECT_EQ(WrittenBytes(codec.EncodeCreateGroupRequest(full, {})),
            LiteralBytes("\x08\x01\x12\x33"
                "\x0a\x09" "Community"
                "\x12\x01n"
                "\x22\x01o"
                "\x2a\x01i"
                "\x32\x01" "f"
                "\x3a\x07@QRV#_x"
                "\x48\x64"
                "\x60\x01"
                "\x70\xff\xff\xff\xff\x0f"
                "\xc2\x02\x06\x0a\x01k\x12\x01v"));
}

TEST(GroupCommonCodecTest, OperationBodies) {
  GroupCommonCodec codec;
  EXPECT_EQ(WrittenBytes(codec.EncodeDeleteGroupRequest("g1")), LiteralBytes("\x0a\x02g1"));
  EXPECT_EQ(WrittenBytes(codec.EncodeQuitGroupRequest("g1")), LiteralBytes("\x0a\x02g1"));
  EXPECT_EQ(WrittenBytes(codec.EncodeJoinGroupRequest("g1", "hi")),
            LiteralBytes("\x08\x01\x12\x0a\x0a\x02g1\x12\x02hi\x28\x01"));
  EXPECT_EQ(WrittenBytes(codec.EncodeInviteGroupMemberRequest("g1", {5, 300}, "")),
            LiteralBytes("\x08\x01\x12\x0f\x0a\x02g1\x12\x02\x08\x05\x12\x03\x08\xac\x02\x22\x00"));
  EXPECT_EQ(WrittenBytes(codec.EncodeKickGroupMemberRequest("g1", {5, 6}, "r")),
            LiteralBytes("\x08\x01\x12\x0b\x0a\x02g1\x10\x05\x10\x06\x1a\x01r"));
  EXPECT_EQ(WrittenBytes(codec.EncodeBanGroupMemberRequest("g1", {5}, 60, "r")),
            LiteralBytes("\x08\x01\x12\x0b\x0a\x02g1\x10\x05\x18\x3c\x22\x01r"));
}

TEST(GroupCommonCodecTest, JoinAnswers) {
  GroupCommonCodec codec;
  // Joined, with both keys, one message sent along and a start sequence.
  auto joined = codec.DecodeJoinGroupResponse(
      AnswerBuffer(LiteralBytes("\x1a\x10\x08\x00\x12\x02lp\x22\x02mk\x3a\x02\x08\x01\x40\x09")));
  EXPECT_EQ(joined->code, 0u);
  EXPECT_EQ(joined->message, "OK");
  EXPECT_TRUE(joined->joined);
  EXPECT_EQ(joined->long_polling_key, "lp");
  EXPECT_EQ(joined->recent_member_key, "mk");
  EXPECT_EQ(joined->long_polling_start_sequence, 9u);
  ASSERT_EQ(joined->encoded_messages.size(), 1u);
  EXPECT_EQ(joined->encoded_messages[0], LiteralBytes("\x08\x01"));

  // Waiting for approval; no start sequence gives 1.
  auto pending = codec.DecodeJoinGroupResponse(AnswerBuffer(LiteralBytes("\x1a\x02\x08\x01")));
  EXPECT_EQ(pending->code, 0u);
  EXPECT_FALSE(pending->joined);
  EXPECT_EQ(pending->long_polling_start_sequence, 1u);

  auto refused = codec.DecodeJoinGroupResponse(AnswerBuffer(LiteralBytes("\x0a\x07\x08\xe9\x07\x12\x02no\x1a\x02\x08\x00")));
  EXPECT_EQ(refused->code, 1001u);
  EXPECT_EQ(refused->message, "no");
  EXPECT_FALSE(refused->joined);
}

TEST(GroupCommonCodecTest, AnswersThatDoNotParseOrCarryAnError) {
  GroupCommonCodec codec;
  struct Case {
    std::string body;
    int32_t code;
    std::string message;
  } cases[] = {
      {"", 6001, "decode response failed"},
      {LiteralBytes("\xff\xff"), 6001, "decode response failed"},
      {LiteralBytes("\x0a\x07\x08\xe9\x07\x12\x02no"), 1001, "no"},
      // No result field: success.
      {LiteralBytes("\x1a\x00"), 0, "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.body));
    for (const base::Value& result :
         {codec.DecodeDeleteGroupResponse(AnswerBuffer(c.body)), codec.DecodeQuitGroupResponse(AnswerBuffer(c.body)),
          codec.DecodeKickGroupMemberResponse(AnswerBuffer(c.body)), codec.DecodeBanGroupMemberResponse(AnswerBuffer(c.body))}) {
      EXPECT_EQ(GroupResultCode(result), c.code);
      EXPECT_EQ(GroupResultMessage(result), c.message);
    }
    EXPECT_EQ(static_cast<int32_t>(codec.DecodeJoinGroupResponse(AnswerBuffer(c.body))->code), c.code);
  }
}

TEST(GroupCommonCodecTest, CreateAndInviteAnswers) {
  GroupCommonCodec codec;
  std::string group_id = "before";
  std::string polling;
  std::string member_key;
  std::vector<uint64_t> failed;
  // Zero tiny IDs among the failed members are skipped.
  base::Value created = codec.DecodeCreateGroupResponse(AnswerBuffer(LiteralBytes("\x1a\x08\x0a\x02g9\x20\x00\x20\x07")),
                                                        &group_id, &polling, &member_key, &failed);
  EXPECT_EQ(GroupResultCode(created), 0);
  EXPECT_EQ(group_id, "g9");
  EXPECT_EQ(failed, std::vector<uint64_t>{7});

  // A refused create leaves the out values as they were.
  group_id = "before";
  failed.clear();
  created = codec.DecodeCreateGroupResponse(AnswerBuffer(LiteralBytes("\x0a\x02\x08\x05\x1a\x04\x0a\x02g9")), &group_id, &polling,
                                            &member_key, &failed);
  EXPECT_EQ(GroupResultCode(created), 5);
  EXPECT_EQ(group_id, "before");

  // Server results 0..4 become 1..5; any other value 0.
  std::vector<im::GroupMemberOperationResult> results;
  base::Value invited = codec.DecodeInviteGroupMemberResponse(
      AnswerBuffer(LiteralBytes("\x1a\x10\x0a\x02g1\x12\x04\x08\x05\x10\x00\x12\x04\x08\x07\x10\x07")), &group_id, &results);
  EXPECT_EQ(GroupResultCode(invited), 0);
  EXPECT_EQ(group_id, "g1");
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].tiny_id, 5u);
  EXPECT_EQ(results[0].result, 1u);
  EXPECT_EQ(results[1].tiny_id, 7u);
  EXPECT_EQ(results[1].result, 0u);
  EXPECT_TRUE(results[0].user_id.empty());
}

}  // namespace
