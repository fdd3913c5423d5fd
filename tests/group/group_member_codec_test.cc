// The member bodies against bytes written by hand from their layouts, and
// what the member decoders read out of hand-written answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/group/codec/group_member_codec.h"
#include "core/group/codec/group_response_head.h"

namespace {

// A null buffer reads as "<null>", so an encoder that gave nothing differs from one that gave an
// empty body. The size is passed along because the bodies contain zero bytes.
std::string MemberCodecBytes(const std::unique_ptr<im::basic::NQCopyOnWriteBuffer>& buffer) {
  if (buffer == nullptr) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->data()), buffer->size());
}

// Taking the array by reference gives the length at compile time, so zero bytes inside the literal
// are kept; N - 1 drops only the terminator. "\x08\x00\x10\x01" becomes four bytes.
template <size_t N>
std::string MemberCodecRaw(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

// Writes a length-delimited field. The length is a single byte, so the content must stay below 128
// bytes. The key is the field number times 8 plus 2: 0x1a is field 3, 0x22 field 4.
std::string Sized(char key, const std::string& content) {
  return std::string(1, key) + std::string(1, static_cast<char>(content.size())) + content;
}

im::basic::NQCopyOnWriteBuffer MemberCodecAnswer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

TEST(GroupMemberCodecTest, MemberListRequestByFilter) {
  // The member filter: 1 next sequence 0; 2 1; 3 roles; 5 1; 6 1; 8 ""; 9 1;
  // 40 {1 "k", 2 ""}.
  auto request = [](const std::string& roles) {
    // The roles go between fields 2 and 5 because the fields are written in number order. Field 40
    // needs a two-byte key: 40 * 8 + 2 = 322, which is 0xc2 0x02.
    const std::string filter = MemberCodecRaw("\x08\x00\x10\x01") + roles +
                               MemberCodecRaw("\x28\x01\x30\x01\x42\x00\x48\x01\xc2\x02\x05\x0a\x01k\x12\x00");
    return MemberCodecRaw("\x08\x02") + Sized('\x1a', MemberCodecRaw("\x0a\x02g1") + Sized('\x12', filter) + MemberCodecRaw("\x20\x01\x28\x01"));
  };
  // Filters 1 to 4 become flags inside the role message, with 1 setting all four of them. Another
  // value such as 400 goes out as it is in field 5, as the bytes 0x90 0x03.
  const struct {
    uint32_t filter;
    std::string roles;
  } cases[] = {
      {0, ""},                                                // no role filter
      {1, MemberCodecRaw("\x1a\x08\x08\x01\x10\x01\x18\x01\x20\x01")},  // all
      {2, MemberCodecRaw("\x1a\x02\x08\x01")},                          // owner
      {3, MemberCodecRaw("\x1a\x02\x10\x01")},                          // administrators
      {4, MemberCodecRaw("\x1a\x02\x18\x01")},                          // common members
      {400, MemberCodecRaw("\x1a\x03\x28\x90\x03")},                    // passed on
  };
  GroupMemberCodec codec;
  for (const auto& c : cases) {
    EXPECT_EQ(MemberCodecBytes(codec.EncodeGetGroupMembersRequest("g1", 0, c.filter, {"k"})), request(c.roles))
        << "filter " << c.filter;
  }
  // A later page carries the server's next sequence.
  EXPECT_NE(MemberCodecBytes(codec.EncodeGetGroupMembersRequest("g1", 300, 0, {"k"})).find(MemberCodecRaw("\x08\xac\x02\x10\x01")),
            std::string::npos);
}

TEST(GroupMemberCodecTest, InformationChangeAndCountRequests) {
  GroupMemberCodec codec;
  // 1: 16; 6: {1 "g1"; 2 10001; 2 10002; 3 {2 1; 5 1; 6 1; 8 ""}}.
  EXPECT_EQ(MemberCodecBytes(codec.EncodeGetMemberInfoRequest("g1", {10001, 10002}, {})),
            MemberCodecRaw("\x08\x10\x32\x14\x0a\x02g1\x10\x91\x4e\x10\x92\x4e\x1a\x08\x10\x01\x28\x01\x30\x01\x42\x00"));

  im::GroupMemberInfoModifyParam param;
  param.member_info.group_id = "g1";
  param.member_info.tiny_id = 10001;
  param.member_info.name_card = "c";
  param.member_info.shutup_time = 60;
  param.member_info.role = 300;
  param.member_info.message_receive_option = 0;  // goes out as all ones
  param.member_info.custom_info = {{"a", "1"}};
  // All five low bits, one for each of the five values set above.
  param.modify_flag = 0x1f;
  // The literals are split after some escapes because a following "c", "a" or "1" is itself a hex
  // digit and would be read as part of the escape.
  EXPECT_EQ(MemberCodecBytes(codec.EncodeSetMemberInfoRequest(param)),
            MemberCodecRaw("\x08\x01\x12\x20\x0a\x02g1\x12\x1a\x08\x91\x4e\x10\xff\xff\xff\xff\x0f\x18\xac\x02\x20\x3c"
                "\x2a\x01" "c\xc2\x02\x06\x0a\x01" "a\x12\x01" "1"));
  // Unflagged fields stay out; receive option 3 goes out as 2.
  param.member_info.message_receive_option = 3;
  // Only the receive option is flagged. The member's ID goes out regardless, since it says whose
  // settings change, while the role, mute time, name card and custom data still held in param must
  // not appear.
  param.modify_flag = 0x1;
  EXPECT_EQ(MemberCodecBytes(codec.EncodeSetMemberInfoRequest(param)),
            MemberCodecRaw("\x08\x01\x12\x0b\x0a\x02g1\x12\x05\x08\x91\x4e\x10\x02"));
  // A topic's member: the community in field 1, the topic in field 3.
  param.member_info.group_id = "@QRV#_c@TOPIC#_t";
  param.member_info.name_card = "x";
  // Only the name card is flagged now, so the receive option of 3 left from above is not sent.
  param.modify_flag = 0x8;
  EXPECT_EQ(MemberCodecBytes(codec.EncodeSetMemberInfoRequest(param)),
            MemberCodecRaw("\x08\x01\x12\x23\x0a\x07@QRV#_c\x12\x06\x08\x91\x4e\x2a\x01x\x1a\x10@QRV#_c@TOPIC#_t"));

  EXPECT_EQ(MemberCodecBytes(codec.EncodeGetOnlineMemberCountRequest("g1")), MemberCodecRaw("\x0a\x02g1"));
}

TEST(GroupMemberCodecTest, MemberListAnswer) {
  // Member A: 1 10001; 2 join 5; 5 role 300; 6 mute 9; 8 "ca"; 9 online 1;
  // 40 {k v}, 40 {k w}. Member B: 1 10002; 9 2 (not online).
  const std::string a = MemberCodecRaw("\x08\x91\x4e\x10\x05\x28\xac\x02\x30\x09\x42\x02" "ca\x48\x01"
                            "\xc2\x02\x06\x0a\x01k\x12\x01v\xc2\x02\x06\x0a\x01k\x12\x01w");
  // Only an ID and the online field: 2 there must not count as online, as 1 does for member A.
  const std::string b = MemberCodecRaw("\x08\x92\x4e\x48\x02");
  // The answer sits in field 4: the group ID, the next sequence 7, then one field 3 for each
  // member.
  const std::string body = Sized('\x22', MemberCodecRaw("\x0a\x02g1\x10\x07") + Sized('\x1a', a) + Sized('\x1a', b));
  GroupMemberCodec codec;
  std::string group_id;
  uint64_t next = 0;
  std::vector<im::GroupMemberInfo> members;
  base::Value result = codec.DecodeGetGroupMembersResponse(MemberCodecAnswer(body), &group_id, &next, &members);
  // The body has no result head in field 1, and that counts as success.
  ASSERT_EQ(GroupResultCode(result), 0) << GroupResultMessage(result);
  EXPECT_EQ(group_id, "g1");
  EXPECT_EQ(next, 7u);
  ASSERT_EQ(members.size(), 2u);
  // The member entries carry no group ID; it is filled in from the one given once for the page.
  EXPECT_EQ(members[0].group_id, "g1");
  EXPECT_EQ(members[0].tiny_id, 10001u);
  EXPECT_EQ(members[0].join_time, 5u);
  EXPECT_EQ(members[0].role, 300u);
  EXPECT_EQ(members[0].shutup_time, 9u);
  EXPECT_EQ(members[0].name_card, "ca");
  EXPECT_TRUE(members[0].is_online);
  // The first value of a repeated custom key stays.
  EXPECT_EQ(members[0].custom_info, (std::map<std::string, std::string>{{"k", "v"}}));
  // The answer holds no such time, so the decoder has to set it itself.
  EXPECT_NE(members[0].last_update_time, 0u);
  EXPECT_FALSE(members[1].is_online);

  // Information answer: field 9 is not read there.
  const std::string info = Sized('\x3a', MemberCodecRaw("\x0a\x02g1\x12\x08\x08\x91\x4e\x48\x01\x42\x01x"));
  // Emptied first so that the size checked below counts this answer alone.
  members.clear();
  ASSERT_EQ(GroupResultCode(codec.DecodeGetMemberInfoResponse(MemberCodecAnswer(info), &members)), 0);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].group_id, "g1");
  EXPECT_EQ(members[0].name_card, "x");
  EXPECT_FALSE(members[0].is_online);

  uint32_t count = 0;
  // The count is nested: field 2 holds a message whose field 1 is 5.
  ASSERT_EQ(GroupResultCode(codec.DecodeGetOnlineMemberCountResponse(MemberCodecAnswer(MemberCodecRaw("\x12\x02\x08\x05")), &count)), 0);
  EXPECT_EQ(count, 5u);
}

TEST(GroupMemberCodecTest, RefusedAndDamagedAnswersWriteNothing) {
  GroupMemberCodec codec;
  // A well-formed page with a group ID, a next sequence and one member. Put behind a refusal, it
  // shows whether a decoder reads on in spite of the code.
  const std::string member_page = Sized('\x22', MemberCodecRaw("\x0a\x01g\x10\x07\x1a\x03\x08\x91\x4e"));
  const struct {
    const char* name;
    std::string body;
    int32_t code;
  } cases[] = {
      {"empty", "", 6001},
      {"not a message", MemberCodecRaw("\xff\xff\xff"), 6001},
      {"cut mid-field", MemberCodecRaw("\x22\x09\x0a\x01"), 6001},
      {"refused with a body", MemberCodecRaw("\x0a\x06\x08\x0b\x12\x02no") + member_page + MemberCodecRaw("\x12\x02\x08\x05"), 11},
  };
  // The first three bodies cannot be read and give 6001: no bytes, a number that never ends, and a
  // field announcing 9 bytes with 2 present. The last one parses, and its head gives the server's
  // own code 11.
  for (const auto& c : cases) {
    // The outputs start with recognisable values, so a decoder that cleared or half filled them
    // before failing would be noticed.
    std::string group_id = "unchanged";
    uint64_t next = 42;
    std::vector<im::GroupMemberInfo> members;
    EXPECT_EQ(GroupResultCode(codec.DecodeGetGroupMembersResponse(MemberCodecAnswer(c.body), &group_id, &next, &members)),
              c.code)
        << c.name;
    EXPECT_EQ(group_id, "unchanged") << c.name;
    EXPECT_EQ(next, 42u) << c.name;
    EXPECT_TRUE(members.empty()) << c.name;
    EXPECT_EQ(GroupResultCode(codec.DecodeGetMemberInfoResponse(MemberCodecAnswer(c.body), &members)), c.code) << c.name;
    EXPECT_TRUE(members.empty()) << c.name;
    // The refused body also holds a count of 5, so 42 remains only if the code is checked before
    // the count is written.
    uint32_t count = 42;
    EXPECT_EQ(GroupResultCode(codec.DecodeGetOnlineMemberCountResponse(MemberCodecAnswer(c.body), &count)), c.code) << c.name;
    EXPECT_EQ(count, 42u) << c.name;
    EXPECT_EQ(GroupResultCode(codec.DecodeSetMemberInfoResponse(MemberCodecAnswer(c.body))), c.code) << c.name;
  }
  // The text of a refusal comes from field 2 of the head and is passed on unchanged.
  EXPECT_EQ(GroupResultMessage(codec.DecodeSetMemberInfoResponse(MemberCodecAnswer(MemberCodecRaw("\x0a\x06\x08\x0b\x12\x02no")))), "no");
}

}  // namespace
