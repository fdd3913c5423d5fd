// The group information bodies against bytes written by hand from their
// layouts, and what the information and list decoders read out of
// hand-written answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/group/codec/group_info_codec.h"
#include "core/group/codec/group_response_head.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::LiteralBytes;
using nerova::testing::WrittenBytes;

TEST(GroupInfoCodecTest, JoinedListPageRequest) {
  GroupInfoCodec codec;
  // The group filter, fields in ascending order.
  const std::string filter =
      LiteralBytes("\x0a\x00\x12\x00\x18\x01\x20\x01\x28\x01\x30\x01\x38\x01\x40\x01\x50\x01\x58\x01"
                   "\x6a\x00\x72\x00\x7a\x00\x82\x01\x00\x88\x01\x01\x90\x01\x01"
                   "\xa2\x01\x0c\x10\x00\x18\x00\x20\x00\x28\x00\x3a\x00\x40\x00"
                   "\xa8\x01\x01\xb0\x01\x01\xb8\x01\x01"
                   "\xca\x01\x06\x08\x01\x10\x01\x18\x01"
                   "\xd0\x01\x01"
                   "\x92\x03\x0e\x0a\x0aVisibility\x12\x00"
                   "\x92\x03\x13\x0a\x0fUnSearchability\x12\x00");
  ASSERT_EQ(filter.size(), 110u);
  // Offset 5000000000: field 3 its low 32 bits (705032704), field 10 whole.
  const std::string expected = LiteralBytes("\x08\x01\x12\x85\x01\x0a\x6e") + filter +
                               LiteralBytes("\x10\xf4\x03\x18\x80\xe4\x97\xd0\x02\x48\x01\x50\x80\xe4\x97\xd0\x12\x58\x01"
                                            "\x60\x00");
  EXPECT_EQ(WrittenBytes(codec.EncodeGetJoinedGroupListRequest(false, 5000000000ull, 500)), expected);
  // The community-list flag is the last byte.
  std::string communities = expected;
  communities.back() = '\x01';
  EXPECT_EQ(WrittenBytes(codec.EncodeGetJoinedGroupListRequest(true, 5000000000ull, 500)), communities);
}

TEST(GroupInfoCodecTest, ChangeRequests) {
  GroupInfoCodec codec;
  im::GroupInfoModifyParam param;
  param.group_info.group_id = "g";
  param.group_info.group_name = "n";
  param.group_info.notification = "not sent";
  param.group_info.is_group_member_visible = true;
  param.group_info.is_all_shutup = true;
  // An apply option of 0 writes no field 8.
  param.modify_flag = 0x1 | 0x10 | 0x40 | 0x100;
  EXPECT_EQ(WrittenBytes(codec.EncodeSetGroupInfoRequest(param)),
            LiteralBytes("\x0a\x01g\x12\x17\x0a\x01n\x58\x01\x92\x03\x0f\x0a\x0aVisibility\x12\x01" "1"));
  EXPECT_EQ(WrittenBytes(codec.EncodeSetGroupOwnerRequest("g", 10001)), LiteralBytes("\x0a\x01g\x10\x91\x4e"));
}

TEST(GroupInfoCodecTest, PublicInfoRequestCarriesTheCustomKeysInOrder) {
  GroupInfoCodec codec;
  // 1: 1; 2: {1 "g"; 2 filter: 2 ""; 3 ""; 4 1; 5 1; 6 1; 7 1; 10 ""; 11 "";
  // 12 1; 14 1; 15 true; 16 1; 99 {1 "b", 2 ""}; 99 {1 "a", 2 ""}}.
  EXPECT_EQ(WrittenBytes(codec.EncodeGetGroupPublicInfoRequest({"g"}, {"b", "a"})),
            LiteralBytes("\x08\x01\x12\x2e\x0a\x01g\x12\x29"
                         "\x12\x00\x1a\x00\x20\x01\x28\x01\x30\x01\x38\x01\x52\x00\x5a\x00\x60\x01\x70\x01\x78\x01"
                         "\x80\x01\x01"
                         "\x9a\x06\x05\x0a\x01" "b\x12\x00"
                         "\x9a\x06\x05\x0a\x01" "a\x12\x00"));
}

TEST(GroupInfoCodecTest, JoinedListAnswer) {
  GroupInfoCodec codec;
  // One group: 1 "g1"; 2 "name"; 4 owner 10001; 13 "Public"; 17 apply 2
  // (allow any); 50 UnSearchability "1"; 20 self {4 read 10; 5 role 300;
  // 8: 8, 12, 15}. Last page, next offset 7.
  const std::string group = LiteralBytes("\x0a\x02g1\x12\x04name\x20\x91\x4e\x6a\x06Public\x88\x01\x02"
                                         "\xa2\x01\x0b\x20\x0a\x28\xac\x02\x40\x08\x40\x0c\x40\x0f"
                                         "\x92\x03\x14\x0a\x0fUnSearchability\x12\x01" "1");
  std::string page = LiteralBytes("\x0a") + std::string(1, static_cast<char>(group.size())) + group + LiteralBytes("\x18\x01\x20\x07");
  std::string body = LiteralBytes("\x1a") + std::string(1, static_cast<char>(page.size())) + page;
  bool finished = false;
  uint64_t next = 0;
  std::map<std::string, im::GroupInfo> groups;
  base::Value result = codec.DecodeGetJoinedGroupListResponse(AnswerBuffer(body), &finished, &next, &groups);
  ASSERT_EQ(GroupResultCode(result), 0);
  EXPECT_TRUE(finished);
  EXPECT_EQ(next, 7u);
  ASSERT_EQ(groups.count("g1"), 1u);
  const im::GroupInfo& info = groups["g1"];
  EXPECT_EQ(info.group_name, "name");
  EXPECT_EQ(info.owner_tiny_id, 10001u);
  EXPECT_EQ(info.group_type, "Public");
  EXPECT_EQ(info.apply_approve_option, 3);
  EXPECT_FALSE(info.is_group_searchable);
  EXPECT_TRUE(info.is_group_member_visible);
  EXPECT_EQ(info.self_member_info.role, 300u);
  EXPECT_EQ(info.self_member_info.group_id, "g1");
  // Sequences at or below the read sequence are not ignored ones.
  EXPECT_EQ(info.self_member_info.ignored_unread_sequence, (std::set<uint64_t>{12, 15}));

  // A page without its body ends the list instead of being asked again.
  finished = false;
  EXPECT_EQ(GroupResultCode(codec.DecodeGetJoinedGroupListResponse(AnswerBuffer(LiteralBytes("\x0a\x02\x08\x00")), &finished,
                                                                   &next, &groups)),
            0);
  EXPECT_TRUE(finished);
}

TEST(GroupInfoCodecTest, InformationAnswers) {
  GroupInfoCodec codec;
  // Two entries: "a" refused with 10007 (its fields still read), "b" with
  // name "n" and a self record; then "c" to be asked again.
  const std::string body = LiteralBytes("\x5a\x21"
                                        "\x0a\x0d\x0a\x0b\x0a\x01" "a\x10\x97\x4e\x1a\x03" "abc"
                                        "\x0a\x0d\x0a\x06\x0a\x01" "b\x1a\x01n\x12\x03\x28\xac\x02"
                                        "\x12\x01" "c");
  GroupInfoCodec::ResultMap results;
  std::vector<std::string> again;
  base::Value result = codec.DecodeGetGroupInfoResponse(AnswerBuffer(body), &results, &again);
  ASSERT_EQ(GroupResultCode(result), 0) << GroupResultMessage(result);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results["a"].result_code, 10007);
  EXPECT_EQ(results["a"].group_info.group_name, "abc");
  EXPECT_EQ(results["b"].result_code, 0);
  EXPECT_EQ(results["b"].group_info.group_name, "n");
  EXPECT_EQ(results["b"].group_info.self_member_info.role, 300u);
  EXPECT_EQ(again, std::vector<std::string>{"c"});

  // A result code in the head wins over any body.
  results.clear();
  result = codec.DecodeGetGroupInfoResponse(AnswerBuffer(LiteralBytes("\x0a\x02\x08\x05") + body), &results, &again);
  EXPECT_EQ(GroupResultCode(result), 5);
  EXPECT_TRUE(results.empty());

  // Public information: a per-group status in field 127.
  results.clear();
  const std::string public_body = LiteralBytes("\x1a\x13\x0a\x07\x0a\x01x\x12\x02nx\x0a\x08\x0a\x01y\xfa\x07\x02\x08\x05");
  result = codec.DecodeGetGroupPublicInfoResponse(AnswerBuffer(public_body), &results);
  ASSERT_EQ(GroupResultCode(result), 0) << GroupResultMessage(result);
  EXPECT_EQ(results["x"].result_code, 0);
  EXPECT_EQ(results["x"].group_info.group_name, "nx");
  EXPECT_EQ(results["y"].result_code, 5);
}

}  // namespace
