// The user-status bodies and the status-change notice against their byte
// layouts (written by hand).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/relationship/status/user_status_codec.h"
#include "testing/support/wire_bytes.h"

namespace {

using nerova::testing::AnswerBuffer;
using nerova::testing::ByteString;
using nerova::testing::WrittenBytes;

using UserStatusCodecCodec = UserStatusCodec;

// Builds one length-prefixed field: the key byte, the length, then the text. The length is a
// single byte, which is a valid varint up to 127, so longer texts need another helper. Key 0x12
// with "hi" gives 12 02 'h' 'i'.
std::string UserStatusCodecText(int key, const std::string& text) { return ByteString({key, static_cast<int>(text.size())}) + text; }

// A result without the code reads as -1, so a missing key cannot pass for success (0).
int64_t UserStatusCodecCodeOf(const base::Value& result) { return result.FindInt64Key("uint32_code").value_or(-1); }
std::string UserStatusCodecTextOf(const base::Value& result) {
  const std::string* text = result.FindStringKey("bytes_err_msg");
  return text ? *text : "<none>";
}

TEST(UserStatusCodecTest, RequestBodiesMatchTheirLayouts) {
  // Field 1 as a varint: 10001 is 78 * 128 + 17, so the low seven bits with the continuation bit
  // give 0x91 and the rest gives 0x4E.
  const std::string self = ByteString({0x08, 0x91, 0x4E});
  // The repeated field 2 is unpacked: its key 0x10 stands before each ID.
  const std::string two = ByteString({0x10, 0x92, 0x4E, 0x10, 0x93, 0x4E});
  EXPECT_EQ(WrittenBytes(UserStatusCodecCodec::EncodeGetUserStatusRequest(10001, {10002, 10003})), self + two);
  EXPECT_EQ(WrittenBytes(UserStatusCodecCodec::EncodeSubscribeUserStatusRequest(10001, {10002, 10003})), self + two);
  EXPECT_EQ(WrittenBytes(UserStatusCodecCodec::EncodeSetCustomStatusRequest(10001, "hi")), self + UserStatusCodecText(0x12, "hi"));
  // Field 3 is written even when it is 0.
  EXPECT_EQ(WrittenBytes(UserStatusCodecCodec::EncodeUnsubscribeUserStatusRequest(10001, {10002, 10003})), self + two + ByteString({0x18, 0x00}));
  // No users: every subscription ends.
  EXPECT_EQ(WrittenBytes(UserStatusCodecCodec::EncodeUnsubscribeUserStatusRequest(10001, {})), self + ByteString({0x18, 0x01}));
}

TEST(UserStatusCodecTest, AnswersAndNotices) {
  const std::string status = ByteString({0x08, 0x92, 0x4E, 0x10, 0x01, 0x18, 0x05}) + UserStatusCodecText(0x22, "ok");
  const std::string failure = ByteString({0x08, 0x93, 0x4E, 0x10, 0x07}) + UserStatusCodecText(0x1A, "x");
  // A second failure for the same user, 10003, with another code and text, to show which of the
  // two the map keeps.
  const std::string repeat = ByteString({0x08, 0x93, 0x4E, 0x10, 0x08}) + UserStatusCodecText(0x1A, "y");
  std::vector<im::UserStatus> statuses;
  UserStatusCodecCodec::FailureMap failures;
  base::Value result = UserStatusCodecCodec::DecodeGetUserStatusResponse(
      AnswerBuffer(ByteString({0x08, 0x00}) + UserStatusCodecText(0x1A, status) + UserStatusCodecText(0x22, failure) + UserStatusCodecText(0x22, repeat)), &statuses,
      &failures);
  EXPECT_EQ(UserStatusCodecCodeOf(result), 0);
  EXPECT_EQ(UserStatusCodecTextOf(result), "OK");
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].tiny_id, 10002u);
  EXPECT_EQ(statuses[0].status_type, 1);
  EXPECT_EQ(statuses[0].status_time, 5u);
  EXPECT_EQ(statuses[0].custom_status, "ok");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures.at(10003), std::make_pair(uint64_t{7}, std::string("x")));  // the first item wins

  // Emptied first, or the count below would be met by the entry of the previous decode. This
  // answer carries its failures under field 3 (0x1A), where the status answer has them under field
  // 4.
  failures.clear();
  EXPECT_EQ(UserStatusCodecCodeOf(UserStatusCodecCodec::DecodeSubscribeUserStatusResponse(AnswerBuffer(ByteString({0x08, 0x00}) + UserStatusCodecText(0x1A, failure)),
                                                            &failures)),
            0);
  EXPECT_EQ(failures.count(10003), 1u);

  // Only a present result field of 0 is success.
  struct Case {
    std::string body;
    int64_t code;
    std::string text;
  };
  // A body without field 1 gives 6001 and keeps whatever message it carries. The lone 0xFF is a
  // varint cut off after its continuation bit, so the decode itself fails and supplies the text.
  const Case cases[] = {
      {UserStatusCodecText(0x12, "m"), 6001, "m"},
      {"", 6001, ""},
      {ByteString({0x08, 0x05}) + UserStatusCodecText(0x12, "e"), 5, "e"},
      {ByteString({0xFF}), 6001, "decode response failed"},
  };
  for (const Case& c : cases) {
    statuses.clear();
    EXPECT_EQ(UserStatusCodecCodeOf(UserStatusCodecCodec::DecodeGetUserStatusResponse(AnswerBuffer(c.body), &statuses, &failures)), c.code);
    base::Value r = UserStatusCodecCodec::DecodeSetCustomStatusResponse(AnswerBuffer(c.body));
    EXPECT_EQ(UserStatusCodecCodeOf(r), c.code);
    EXPECT_EQ(UserStatusCodecTextOf(r), c.text);
    EXPECT_EQ(UserStatusCodecCodeOf(UserStatusCodecCodec::DecodeUnsubscribeUserStatusResponse(AnswerBuffer(c.body), &failures)), c.code);
  }

  statuses.clear();
  EXPECT_EQ(UserStatusCodecCodeOf(UserStatusCodecCodec::DecodeUserStatusChangedNotify(UserStatusCodecText(0x0A, status), &statuses)), 0);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].custom_status, "ok");
  // The notice names the user by tiny ID alone, and the decoder leaves the user ID empty.
  EXPECT_TRUE(statuses[0].user_id.empty());
  EXPECT_EQ(UserStatusCodecCodeOf(UserStatusCodecCodec::DecodeUserStatusChangedNotify(ByteString({0xFF}), &statuses)), 6001);
}

}  // namespace
