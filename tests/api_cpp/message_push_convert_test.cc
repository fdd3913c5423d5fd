// A message's offline push settings between the interface and the engine:
// every field the value names reaches the engine's record (which the wire
// codec sends), and a received record shows every field again.
#include <gtest/gtest.h>
#include <nerova/V2KEVMessage.h>

#include <memory>
#include <string>

#include "api/cpp/convert/message_convert.h"

namespace {

// Copies the text into a std::string, so the result stays valid after the value it was read from
// is gone.
std::string PushConvertText(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }

// Gives nearly every text field its own string, so two swapped fields would fail the comparison.
// The settings go to the engine's message and back, and the second half reads only what that
// message carried.
TEST(MessagePushConvertTest, EveryPushFieldReachesTheEngineAndComesBack) {
  V2KEVMessage message;
  message.groupID = "team";
  V2KEVOfflinePushInfo& push = message.offlinePushInfo;
  push.title = "title";
  push.desc = "desc";
  push.ext = "ext";
  push.disablePush = true;
  push.iOSPushType = 1;
  push.ignoreIOSBadge = true;
  push.iOSSound = "ios.caf";
  push.AndroidSound = "android.mp3";
  push.AndroidOPPOChannelID = "oppo";
  push.AndroidFCMChannelID = "fcm";
  push.AndroidXiaoMiChannelID = "xiaomi";
  push.AndroidVIVOClassification = 0;
  push.AndroidVIVOCategory = "IM";
  push.AndroidHuaWeiCategory = "IM_HW";

  const std::unique_ptr<im::Message> engine = ConvertToIMMessage(message);
  // The flag has to be set by the conversion, as the interface value has no such line here; the
  // test stops if it is missing.
  ASSERT_TRUE(engine->has_offline_push_info);
  const im::MessageOfflinePushInfo& info = engine->offline_push_info;
  EXPECT_EQ(info.title, "title");
  EXPECT_EQ(info.description, "desc");
  EXPECT_EQ(info.extension, "ext");
  EXPECT_EQ(info.push_flag, 1);
  // The one iOS sound is written to two places, the general settings and the Apple settings,
  // whereas the Android sound has a field of its own and must not overwrite either.
  EXPECT_EQ(info.sound_file_path, "ios.caf");
  EXPECT_EQ(info.apns_config.sound_file_path, "ios.caf");
  EXPECT_EQ(info.apns_config.push_type, 1);
  EXPECT_EQ(info.apns_config.badge_mode, 1);
  EXPECT_EQ(info.android_config.sound_file_path, "android.mp3");
  EXPECT_EQ(info.android_config.oppo_channel_id, "oppo");
  EXPECT_EQ(info.android_config.fcm_channel_id, "fcm");
  EXPECT_EQ(info.android_config.xiaomi_channel_id, "xiaomi");
  EXPECT_EQ(info.android_config.vivo_classification, 0u);
  EXPECT_EQ(info.android_config.vivo_category, "IM");
  EXPECT_EQ(info.android_config.huawei_category, "IM_HW");

  // Built from the engine's message alone, so a field lost on the way in cannot be filled from the
  // original value.
  const V2KEVMessage back = ConvertToV2KEVMessage(engine.get());
  const V2KEVOfflinePushInfo& shown = back.offlinePushInfo;
  EXPECT_EQ(PushConvertText(shown.title), "title");
  EXPECT_EQ(PushConvertText(shown.desc), "desc");
  EXPECT_EQ(PushConvertText(shown.ext), "ext");
  EXPECT_TRUE(shown.disablePush);
  EXPECT_EQ(shown.iOSPushType, 1);
  EXPECT_TRUE(shown.ignoreIOSBadge);
  EXPECT_EQ(PushConvertText(shown.iOSSound), "ios.caf");
  EXPECT_EQ(PushConvertText(shown.AndroidSound), "android.mp3");
  EXPECT_EQ(PushConvertText(shown.AndroidOPPOChannelID), "oppo");
  EXPECT_EQ(PushConvertText(shown.AndroidFCMChannelID), "fcm");
  EXPECT_EQ(PushConvertText(shown.AndroidXiaoMiChannelID), "xiaomi");
  EXPECT_EQ(shown.AndroidVIVOClassification, 0);
  EXPECT_EQ(PushConvertText(shown.AndroidVIVOCategory), "IM");
  EXPECT_EQ(PushConvertText(shown.AndroidHuaWeiCategory), "IM_HW");
}

TEST(MessagePushConvertTest, ReceivedSoundIsReadFromTheAppleSettingsOrBesideTheTitle) {
  // Each pass fills just one of the two places where a received sound can stand, and both must
  // yield the same iOSSound.
  for (const bool in_apns : {true, false}) {
    SCOPED_TRACE(in_apns);
    // Created anew in each pass; a sound left over from the first would hide a failure in the
    // second.
    im::Message message;
    message.message_type = 2;
    message.group_id = "team";
    // Set by hand because this message is built directly instead of coming from
    // ConvertToIMMessage.
    message.has_offline_push_info = true;
    message.offline_push_info.title = "title";
    (in_apns ? message.offline_push_info.apns_config.sound_file_path : message.offline_push_info.sound_file_path) =
        "ring.caf";
    // The temporary message lives until the end of the full expression, long enough for its text
    // to be copied and compared.
    EXPECT_EQ(PushConvertText(ConvertToV2KEVMessage(&message).offlinePushInfo.iOSSound), "ring.caf");
  }
}

}  // namespace
