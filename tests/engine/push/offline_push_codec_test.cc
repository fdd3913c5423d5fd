// The offline-push request bodies byte for byte (written by hand from the
// field tables: tag bytes, varints and lengths), the platform kinds, and
// how every answer is read.
#include "core/engine/push/offline_push_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives lower-case byte pairs separated by single spaces, and "<null>" for a missing buffer, so
// that it can't be mistaken for an empty one, which gives "".
std::string Hex(const std::unique_ptr<im::basic::NQCopyOnWriteBuffer>& buffer) {
  if (buffer == nullptr) return "<null>";
  std::string text;
  // Room for a space, two digits and the terminating zero.
  char byte[4];
  for (size_t i = 0; i < buffer->size(); ++i) {
    std::snprintf(byte, sizeof(byte), "%s%02x", i == 0 ? "" : " ", buffer->cdata()[i]);
    text += byte;
  }
  return text;
}

im::basic::NQCopyOnWriteBuffer Bytes(const std::vector<uint8_t>& bytes) {
  return im::basic::NQCopyOnWriteBuffer(bytes.data(), bytes.size());
}

TEST(OfflinePushCodecTest, TokenRequestWritesEveryFieldEvenForAnEmptyToken) {
  im::OfflinePushToken token;
  token.business_id = 300;
  token.device_token = std::string("\x01\xff", 2);
  token.device_brand = 2;
  token.token_type = 1;
  // Varints carry seven bits a byte, lowest first: 1400 is 10 * 128 + 120, so f8 0a, and 300 is 2
  // * 128 + 44, so ac 02. The token is raw bytes behind its length, 72 02 01 ff. Field 16 needs a
  // two-byte tag, 80 01.
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeSetTokenRequest(token, 1400)),
            "0a 00 18 01 30 f8 0a 60 ac 02 68 02 72 02 01 ff 78 01 80 01 00");

  im::OfflinePushToken voip;
  voip.token_type = 2;
  // Zero numbers and the empty token are still written, as 60 00 and 72 00, where leaving out
  // default values would shorten the body.
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeSetTokenRequest(voip, 5)),
            "0a 00 18 00 30 05 60 00 68 00 72 00 78 00 80 01 01");
}

TEST(OfflinePushCodecTest, ConfigurationRequestsCarryThePlatformKindOnlyForPhonesAndTablets) {
  im::OfflinePushConfig config;
  config.open_offline_push = 1;
  config.sound_setting_1 = "a";
  // Platform 3 gives kind 1 in field 1. The configuration follows as a message of 5 bytes: 08 01
  // for the switch and 12 01 61 for the sound "a".
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeSetConfigRequest(config, 3)), "08 01 12 05 08 01 12 01 61");
  // Nothing set: an empty configuration message, and no kind on a Mac.
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeSetConfigRequest(im::OfflinePushConfig(), 4)), "12 00");
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeSetConfigRequest(im::OfflinePushConfig(), 2)), "08 02 12 00");

  // The read puts the kind in field 2.
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeGetConfigRequest(10001, 13)), "08 91 4e 10 01");
  // Platform 1 has no kind, so field 2 is left out rather than sent as 0. The ID 10001 is 78 * 128
  // + 17, hence 91 4e.
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeGetConfigRequest(10001, 1)), "08 91 4e");
}

// The brand sits in a different field in each report: field 5 (28 05) when entering the
// background, field 1 (08 05) when entering the foreground. The background report also writes its
// zero field 2.
TEST(OfflinePushCodecTest, AppStateReports) {
  im::EnterBackgroundParam background;
  background.device_brand = 5;
  background.unread_message_count = 3;
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeEnterBackgroundRequest(background)), "08 03 10 00 28 05");
  im::EnterForegroundParam foreground;
  foreground.device_brand = 5;
  EXPECT_EQ(Hex(OfflinePushCodec::EncodeEnterForegroundRequest(foreground)), "08 05");
}

TEST(OfflinePushCodecTest, AnswersGiveOKTheServersErrorOrADecodeFailure) {
  struct Case {
    const char* name;
    std::vector<uint8_t> body;
    int32_t code;
    std::string message;
  };
  // A missing head counts as success, even when other fields are present. In the server error the
  // head is 9 bytes long and its code f1 a2 04 is 113 + 34 * 128 + 4 * 16384 = 70001. The cut body
  // promises 5 bytes but has 1, which gives the local code 6001.
  const std::vector<Case> cases = {
      {"empty", {}, 0, "OK"},
      {"head code 0", {0x0a, 0x02, 0x08, 0x00}, 0, "OK"},
      {"no head", {0x10, 0x01}, 0, "OK"},
      {"server error",
       {0x0a, 0x09, 0x08, 0xf1, 0xa2, 0x04, 0x12, 0x03, 'b', 'a', 'd'},
       70001,
       "bad"},
      {"cut mid-field", {0x0a, 0x05, 0x08}, 6001, "decode response failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three decoders get the same body, since they have to read an answer's head alike.
    for (const OfflinePushResult& result :
         {OfflinePushCodec::DecodeSetTokenResponse(Bytes(c.body)),
          OfflinePushCodec::DecodeEnterBackgroundResponse(Bytes(c.body)),
          OfflinePushCodec::DecodeEnterForegroundResponse(Bytes(c.body))}) {
      EXPECT_EQ(result.code, c.code);
      EXPECT_EQ(result.message, c.message);
    }
  }
}

TEST(OfflinePushCodecTest, TheConfigurationIsReadOnlyFromAGoodAnswer) {
  // Field 3 holds the configuration in 0x0b = 11 bytes: 2 for the switch and 3 for each of the
  // three sounds.
  const std::vector<uint8_t> fields = {0x1a, 0x0b, 0x08, 0x01, 0x12, 0x01, 'x', 0x1a, 0x01, 'y', 0x22, 0x01, 'z'};
  std::vector<uint8_t> good = {0x0a, 0x02, 0x08, 0x00};
  good.insert(good.end(), fields.begin(), fields.end());
  im::OfflinePushConfig config;
  OfflinePushResult result = OfflinePushCodec::DecodeGetConfigResponse(Bytes(good), &config);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.message, "OK");
  EXPECT_EQ(config.open_offline_push, 1);
  EXPECT_EQ(config.sound_setting_1, "x");
  EXPECT_EQ(config.sound_setting_2, "y");
  EXPECT_EQ(config.sound_setting_3, "z");

  // The same configuration bytes follow a head with code 7, so they are there to be read; the
  // output must keep its defaults all the same.
  std::vector<uint8_t> refused = {0x0a, 0x02, 0x08, 0x07};
  refused.insert(refused.end(), fields.begin(), fields.end());
  im::OfflinePushConfig untouched;
  EXPECT_EQ(OfflinePushCodec::DecodeGetConfigResponse(Bytes(refused), &untouched).code, 7);
  EXPECT_EQ(untouched.open_offline_push, 0);
  EXPECT_TRUE(untouched.sound_setting_1.empty());

  // Success without a configuration is no error: the code is 0 and the switch stays off.
  im::OfflinePushConfig defaults;
  EXPECT_EQ(OfflinePushCodec::DecodeGetConfigResponse(Bytes({0x0a, 0x02, 0x08, 0x00}), &defaults).code, 0);
  EXPECT_EQ(defaults.open_offline_push, 0);
}

}  // namespace
