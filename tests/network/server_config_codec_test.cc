/*
 * Checks the protobuf codec of the server configuration against hand-written wire bytes. Requests
 * are compared byte for byte; answers are decoded into a base::Value whose keys are looked up one
 * by one, with a missing key kept apart from a zero value.
 */
#include "core/network/config/server_config_codec.h"
#include "testing/support/wire_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::AnswerBuffer;

TEST(ServerConfigCodecTest, FetchRequestBytes) {
  // 0x100000002 needs 33 bits: its varint is 82 80 80 80 10, where the final 0x10 is bit 32. A
  // version cut to 32 bits would end the request with 10 02 instead.
  auto body = ServerConfigCodec::EncodeFetchRequest(1400000000, 0x100000002ull);
  ASSERT_NE(body, nullptr);
  const std::vector<uint8_t> expected = {0x08, 0x80, 0x9c, 0xc9, 0x9b, 0x05, 0x10, 0x82, 0x80, 0x80, 0x80, 0x10};
  EXPECT_EQ(std::vector<uint8_t>(body->data(), body->data() + body->size()), expected);
  // Version 0 is written too.
  body = ServerConfigCodec::EncodeFetchRequest(7, 0);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(body->data(), body->data() + body->size()),
            (std::vector<uint8_t>{0x08, 0x07, 0x10, 0x00}));
}

TEST(ServerConfigCodecTest, FetchResponseFields) {
  // 1: -1 (ten bytes), 2: "no", 4: 5, 5: "{}", 6: 60.
  const std::vector<uint8_t> body = {0x08, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01,
                                     0x12, 0x02, 'n',  'o',  0x20, 0x05, 0x2a, 0x02, '{',  '}',  0x30, 0x3c};
  base::Value dict = ServerConfigCodec::DecodeFetchResponse(AnswerBuffer(body));
  // Protobuf sends a negative int32 sign-extended to 64 bits, which is why -1 fills ten bytes.
  EXPECT_EQ(dict.FindIntKey("RspServerConfig::int32_error_code"), -1);
  EXPECT_EQ(*dict.FindStringKey("RspServerConfig::string_error_message"), "no");
  EXPECT_EQ(dict.FindUint64Key("RspServerConfig::uint64_version"), 5u);
  EXPECT_EQ(*dict.FindStringKey("RspServerConfig::string_json_config"), "{}");
  EXPECT_EQ(dict.FindUint32Key("RspServerConfig::uint32_expired_time"), 60u);
  EXPECT_EQ(dict.FindKey("RspServerConfig::uint32_sdk_app_id"), nullptr);

  // An empty body counts as a failed decode, just like the second one, whose field 5 claims 9
  // bytes when only one follows.
  for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x2a, 0x09, '{'}}) {
    dict = ServerConfigCodec::DecodeFetchResponse(AnswerBuffer(bad));
    EXPECT_EQ(dict.FindIntKey("RspServerConfig::int32_error_code"), 6001);
    EXPECT_EQ(*dict.FindStringKey("RspServerConfig::string_error_message"), "decode pb failed");
  }
}

TEST(ServerConfigCodecTest, ControlMessageCopiesOnlyPresentMembers) {
  // 1 {1: true}, 3 {1: 10, 2: 20}, 4 {2: 30}.
  const std::vector<uint8_t> body = {0x0a, 0x02, 0x08, 0x01, 0x1a, 0x04, 0x08, 0x0a,
                                     0x10, 0x14, 0x22, 0x02, 0x10, 0x1e};
  base::Value dict = ServerConfigCodec::DecodeControlMessage(AnswerBuffer(body));
  // The body holds no code of its own; a decode that succeeds adds 0.
  EXPECT_EQ(dict.FindUint32Key("uint32_code"), 0u);
  EXPECT_EQ(dict.FindBoolKey("ReportConfig::bool_sdk_log_auto_upload"), true);
  EXPECT_EQ(dict.FindKey("ReportConfig::uint32_net_quality_report_interval"), nullptr);
  EXPECT_EQ(dict.FindUint32Key("GroupConfig::uint32_group_info_expired_seconds"), 10u);
  EXPECT_EQ(dict.FindUint32Key("GroupConfig::uint32_group_member_info_expired_seconds"), 20u);
  EXPECT_EQ(dict.FindKey("GroupConfig::uint32_avchatroom_info_expired_seconds"), nullptr);
  EXPECT_EQ(dict.FindKey("RelationshipConfig::uint32_user_info_expired_seconds"), nullptr);
  EXPECT_EQ(dict.FindUint32Key("RelationshipConfig::uint32_friend_info_expired_seconds"), 30u);
  EXPECT_EQ(dict.FindKey("LoginConfig::bool_use_anycast_interface"), nullptr);

  // 0x0a 0x05 promises a 5-byte sub-message, but one byte follows. Only the two error keys may
  // come out, so no half-read member can be taken for a setting.
  dict = ServerConfigCodec::DecodeControlMessage(AnswerBuffer(std::vector<uint8_t>{0x0a, 0x05, 0x08}));
  EXPECT_EQ(dict.FindUint32Key("uint32_code"), 6001u);
  EXPECT_EQ(*dict.FindStringKey("bytes_err_msg"), "decode pb failed");
  EXPECT_EQ(dict.DictSize(), 2u);
}

}  // namespace
