// The chat-room and long-polling request bodies against bytes written by
// hand from their layouts, and what the decoders read out of hand-written
// answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/group/chatroom/av_chat_room_codec.h"
#include "core/group/codec/group_response_head.h"
#include "core/message/longpoll/message_long_polling_codec.h"

namespace {

std::string ChatroomCodecBytes(const std::unique_ptr<im::basic::NQCopyOnWriteBuffer>& buffer) {
  if (buffer == nullptr) return "<null>";
  return std::string(reinterpret_cast<const char*>(buffer->data()), buffer->size());
}

template <size_t N>
std::string ChatroomCodecRaw(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}

im::basic::NQCopyOnWriteBuffer ChatroomCodecAnswer(const std::string& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

TEST(AVChatRoomCodecTest, RequestBodies) {
  AVChatRoomCodec codec;
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeGetRecentMemberRequest(7, "g", "k", 100)),
            ChatroomCodecRaw("\x08\x01\x12\x0a\x08\x07\x12\x01g\x1a\x01k\x20\x64"));
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeGetOnlineMemberCountRequest("g")), ChatroomCodecRaw("\x0a\x01g"));
  // Page size 500; the filter goes out only from 401 on.
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeGetGroupMemberListRequest("g", "k", 5, 400)),
            ChatroomCodecRaw("\x08\x00\x12\x0b\x0a\x01g\x12\x01k\x18\x05\x28\xf4\x03"));
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeGetGroupMemberListRequest("g", "k", 5, 401)),
            ChatroomCodecRaw("\x08\x00\x12\x0e\x0a\x01g\x12\x01k\x18\x05\x28\xf4\x03\x30\x91\x03"));
  // The largest duration goes out as a 64-bit varint of the 32-bit value.
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeBanGroupMembersRequest("g", {10, 11}, 0xffffffffu, "m")),
            ChatroomCodecRaw("\x08\x01\x12\x10\x0a\x01g\x10\x0a\x10\x0b\x18\xff\xff\xff\xff\x0f\x22\x01m"));
  // Removing a mark is field 1 = 2; key before group ID; items of tiny ID
  // and mark type.
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeMarkGroupMemberListRequest(false, "k", "g", {{10, 1000}})),
            ChatroomCodecRaw("\x08\x02\x12\x0d\x0a\x01k\x12\x01g\x1a\x05\x08\x0a\x18\xe8\x07"));
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeMarkGroupMemberListRequest(true, "k", "g", {})).substr(0, 2), ChatroomCodecRaw("\x08\x01"));
}

TEST(AVChatRoomCodecTest, RecentMemberAnswer) {
  AVChatRoomCodec codec;
  struct Case {
    std::string body;
    int32_t code;
    std::string message;
  } cases[] = {
      {ChatroomCodecRaw("\xff"), 6001, "parse response failed"},
      {ChatroomCodecRaw("\x0a\x07\x08\x0b\x12\x03" "bad"), 11, "bad"},
      {ChatroomCodecRaw("\x0a\x02\x08\x00"), 6001, "invalid response"},
      {"", 6001, "invalid response"},
  };
  for (const Case& c : cases) {
    bool last = false;
    uint32_t next = 0, interval = 0;
    std::vector<im::GroupMemberInfo> members;
    base::Value result = codec.DecodeGetRecentMemberResponse(ChatroomCodecAnswer(c.body), &last, &next, &interval, &members);
    EXPECT_EQ(GroupResultCode(result), c.code) << c.message;
    EXPECT_EQ(GroupResultMessage(result), c.message);
    EXPECT_TRUE(members.empty());
  }
  // Last page 1, next start 100, interval 120, one member
  // {tiny 10001, face "f", joined 5, nick "n"} and one that does not parse.
  const std::string body = ChatroomCodecRaw("\x1a\x16\x10\x01\x18\x64\x20\x78"
                               "\x2a\x0b\x08\x91\x4e\x12\x01" "f\x18\x05\x22\x01n"
                               "\x2a\x01\xff");
  bool last = false;
  uint32_t next = 0, interval = 0;
  std::vector<im::GroupMemberInfo> members;
  base::Value result = codec.DecodeGetRecentMemberResponse(ChatroomCodecAnswer(body), &last, &next, &interval, &members);
  ASSERT_EQ(GroupResultCode(result), 0);
  EXPECT_TRUE(last);
  EXPECT_EQ(next, 100u);
  EXPECT_EQ(interval, 120u);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].tiny_id, 10001u);
  EXPECT_EQ(members[0].face_url, "f");
  EXPECT_EQ(members[0].join_time, 5u);
  EXPECT_EQ(members[0].nick_name, "n");
}

TEST(AVChatRoomCodecTest, CountListKickAndMarkAnswers) {
  AVChatRoomCodec codec;
  uint32_t count = 0, second = 0;
  EXPECT_EQ(GroupResultCode(codec.DecodeGetOnlineMemberCountResponse(ChatroomCodecAnswer(ChatroomCodecRaw("\x12\x04\x08\x2a\x10\x01")),
                                                                      &count, &second)),
            0);
  EXPECT_EQ(count, 42u);
  EXPECT_EQ(second, 1u);
  // An empty answer is an answer without a body: 0, "OK" and the caller's 0.
  count = 0;
  base::Value empty = codec.DecodeGetOnlineMemberCountResponse(ChatroomCodecAnswer(""), &count, &second);
  EXPECT_EQ(GroupResultCode(empty), 0);
  EXPECT_EQ(GroupResultMessage(empty), "OK");
  EXPECT_EQ(count, 0u);

  // Member {tiny 10001, joined 3, nick "n", face "f", remark "r"}, next 9;
  // every member gets the asked group's ID.
  std::vector<im::GroupMemberInfo> members;
  uint64_t next = 0;
  base::Value listed = codec.DecodeGetGroupMemberListResponse(
      ChatroomCodecAnswer(ChatroomCodecRaw("\x1a\x12\x0a\x0e\x08\x91\x4e\x10\x03\x1a\x01n\x22\x01" "f\x32\x01r\x10\x09")), "g", &members, &next);
  ASSERT_EQ(GroupResultCode(listed), 0);
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].group_id, "g");
  EXPECT_EQ(members[0].tiny_id, 10001u);
  EXPECT_EQ(members[0].join_time, 3u);
  EXPECT_EQ(members[0].nick_name, "n");
  EXPECT_EQ(members[0].face_url, "f");
  EXPECT_EQ(members[0].friend_remark, "r");
  EXPECT_EQ(next, 9u);
  EXPECT_EQ(GroupResultCode(codec.DecodeGetGroupMemberListResponse(ChatroomCodecAnswer(ChatroomCodecRaw("\x0a\x02\x08\x00")), "g", &members,
                                                                   &next)),
            6001);

  struct Case {
    std::string body;
    int32_t kick_code;
    int32_t mark_code;
    std::string mark_message;
  } cases[] = {
      {ChatroomCodecRaw("\xff"), 6001, 6001, "parse response failed"},
      // An empty body is an empty message: kicking succeeds, marking lacks its body.
      {"", 0, 6001, "invalid response"},
      {ChatroomCodecRaw("\x0a\x06\x08\x04\x12\x02no"), 4, 4, "no"},
      // Kicking reads no body; marking needs one.
      {ChatroomCodecRaw("\x0a\x02\x08\x00"), 0, 6001, "invalid response"},
      {ChatroomCodecRaw("\x0a\x02\x08\x00\x1a\x00"), 0, 0, "OK"},
  };
  for (const Case& c : cases) {
    int32_t code = -1;
    std::string message;
    codec.DecodeBanGroupMembersResponse(ChatroomCodecAnswer(c.body), &code, &message);
    EXPECT_EQ(code, c.kick_code);
    codec.DecodeMarkGroupMemberListResponse(ChatroomCodecAnswer(c.body), &code, &message);
    EXPECT_EQ(code, c.mark_code);
    EXPECT_EQ(message, c.mark_message);
  }
}

TEST(MessageLongPollingCodecTest, RequestCarriesTheEchoOnlyWhenAsked) {
  MessageLongPollingCodec codec([] { return uint64_t{1}; });
  const uint32_t echo = 3;
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeLongPollingRequest("k", 5, 5000, &echo)), ChatroomCodecRaw("\x0a\x01k\x10\x05\x18\x88\x27\x48\x03"));
  EXPECT_EQ(ChatroomCodecBytes(codec.EncodeLongPollingRequest("k", 5, 5000, nullptr)), ChatroomCodecRaw("\x0a\x01k\x10\x05\x18\x88\x27"));
}

TEST(MessageLongPollingCodecTest, AnswerStatusAndTheEcho) {
  MessageLongPollingCodec codec([] { return uint64_t{1}; });
  uint32_t echo = 1;
  MessageLongPollingCodec::Response response;
  base::Value failed = codec.DecodeLongPollingResponse(ChatroomCodecAnswer(ChatroomCodecRaw("\xff")), &response, &echo);
  EXPECT_EQ(*failed.FindUint32Key("uint32_code"), 6001u);
  EXPECT_EQ(*failed.FindStringKey("bytes_err_msg"), "decode pb failed");
  EXPECT_EQ(echo, 1u);

  // A refusal still replaces the echo, and fills nothing else.
  base::Value refused =
      codec.DecodeLongPollingResponse(ChatroomCodecAnswer(ChatroomCodecRaw("\x0a\x06\x08\x0b\x12\x02no\x1a\x01k\x60\x07")), &response, &echo);
  EXPECT_EQ(*refused.FindUint32Key("uint32_code"), 11u);
  EXPECT_EQ(*refused.FindStringKey("bytes_err_msg"), "no");
  EXPECT_EQ(echo, 7u);
  EXPECT_TRUE(response.long_polling_key.empty());

  // No result counts as success: key, interval and sequence for the next
  // request; no messages.
  base::Value ok = codec.DecodeLongPollingResponse(ChatroomCodecAnswer(ChatroomCodecRaw("\x1a\x02k2\x20\x64\x28\x09")), &response, &echo);
  EXPECT_EQ(*ok.FindUint32Key("uint32_code"), 0u);
  EXPECT_EQ(response.long_polling_key, "k2");
  EXPECT_EQ(response.request_interval, 100u);
  EXPECT_EQ(response.sequence, 9u);
  EXPECT_TRUE(response.messages.empty());
  EXPECT_EQ(echo, 7u);
}

}  // namespace
