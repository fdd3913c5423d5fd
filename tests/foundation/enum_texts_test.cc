/*
 * Pins the texts and numbers that the enum helpers give for known codes and for codes outside
 * their tables. The first test runs one table of rows through a single loop, since most of these
 * helpers share the shape of an int in and a text out. The second compares constants, error codes
 * and signaling lookups directly, as their signatures differ. The last covers the printers for
 * sets, maps and booleans, where order and separators are part of the result.
 */
#include "core/foundation/enum/enum_texts.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One row: fn is called with value and must return text exactly. The std::function member lets
// plain functions and lambdas sit in the same array, and name appears only in a failure message.
struct TextCase {
  const char* name;
  std::function<std::string(int)> fn;
  int value;
  const char* text;
};

TEST(EnumTextsTest, TablesAndTheirOtherTexts) {
  // The answer for a code without a text of its own differs by helper, so it is pinned for several
  // of them: encrypt 9 gives "unknown encrypt", group tips 8 gives the number itself, and vendor 7
  // puts the number before a suffix.
  const TextCase cases[] = {
      {"region 0", RegionToString, 0, "Chinese"},
      {"region 255", RegionToString, 255, "Custom"},
      {"region 2", RegionToString, 2, "South Korea"},
      {"connect reason 10", ConnectReasonToString, 10, ""},
      {"connect reason 8", ConnectReasonToString, 8, "long time slience"},
      {"network status 3", NetworkStatusToString, 3, ""},
      {"ip source 7", IPSourceToString, 7, "concurrent request"},
      {"encrypt 2", PacketEncryptTypeToString, 2, "TEA(empty key)"},
      {"encrypt 9", PacketEncryptTypeToString, 9, "unknown encrypt"},
      {"db encrypt 0", DatabaseEncryptTypeToString, 0, "None"},
      {"http method 0", HttpMethodToString, 0, "Get"},
      {"log level 7", LogLevelToString, 7, "Assert"},
      {"log level 0", LogLevelToString, 0, "None"},
      {"platform 8", PlatformToString, 8, "Other"},
      {"platform 13", PlatformToString, 13, "IPAD"},
      {"message source 12", MessageSourceToString, 12, "unknown"},
      {"message status 8", MessageStatusToString, 8, "revoked need notified"},
      {"group tips 8", GroupTipsTypeToString, 8, "8"},
      {"group tips 12", GroupTipsTypeToString, 12, "group counter changed"},
      {"group system 24", GroupSystemNoticeTypeToString, 24, "24"},
      {"group system 255", GroupSystemNoticeTypeToString, 255, "custom info"},
      {"group info change 0", GroupInfoChangeTypeToString, 0, "none"},
      {"allow type 2", AllowTypeToString, 2, "deny any"},
      {"friend notify 15", [](int v) { return FriendNotifyTypeToString(v); }, 15, "unknown"},
      {"friend notify 17", [](int v) { return FriendNotifyTypeToString(v); }, 17,
       "delete from friend group list"},
      {"friend notify 18", [](int v) { return FriendNotifyTypeToString(v); }, 18, "unknown"},
      {"member role 400", [](int v) { return GroupMemberRoleToString(v); }, 400, "owner"},
      {"vendor 7", DeviceVendorToString, 7, "7-Unkown"},
      {"vendor 2004", DeviceVendorToString, 2004, "2004-OPPO"},
      {"network type 113", NetworkTypeToString, 113, "4G"},
      {"network type 104", NetworkTypeToString, 104, "2G"},
      {"network type 116", NetworkTypeToString, 116, "unknown"},
      {"network type 200", NetworkTypeToString, 200, "Wire"},
      {"login status 1", LoginStatusToString, 1, "Logined"},
      {"framework 99", FrameworkTypeToString, 99, ""},
      {"net error 0", NetErrorToString, 0, "OK"},
      {"net error -7", NetErrorToString, -7, "ERR_TIMED_OUT"},
      {"net error -999", NetErrorToString, -999, "ERR_<unknown>"},
  };
  for (const TextCase& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch. The left side is a
    // std::string, so the comparison is by content and not by pointer.
    EXPECT_EQ(c.fn(c.value), c.text) << c.name;
  }
}

TEST(EnumTextsTest, BuildConstantsAndConversions) {
  EXPECT_EQ(GetSDKType(), 2);
  EXPECT_EQ(GetSDKVersionString(), "7.4.4643");
  EXPECT_EQ(GetClientTypeCode(), 1023);

  // Zero and -1 both map to 0. Code 9508 is shared by several errors, among them -3, -103 and the
  // positive 5.
  const std::pair<int, uint32_t> net_errors[] = {
      {0, 0},       {-1, 0},       {-7, 9510},    {-9, 7012},    {-15, 9515},
      {-101, 9517}, {-102, 9511},  {-103, 9508},  {-105, 9508},  {-107, 9508},
      {-108, 9516}, {-109, 9512},  {-176, 9513},  {-3, 9508},    {5, 9508}};
  for (auto [error, code] : net_errors) EXPECT_EQ(NetErrorToIMErrorCode(error), code) << error;

  // Scene and tag choose the code together: "av_call" gives 1707 with the group tag but 1607 with
  // the C2C tag.
  EXPECT_EQ(SignalingSceneToEventCode("av_call", "GroupSignaling"), 1707);
  EXPECT_EQ(SignalingSceneToEventCode("av_call", "C2CSignaling"), 1607);
  EXPECT_EQ(SignalingSceneToEventCode("OriginalUser", "C2CSignaling"), 1601);
  EXPECT_EQ(SignalingSceneToEventCode("Chorus", "GroupSignaling"), 1708);
  // Matching is case sensitive, so the upper-case scene finds nothing and yields 0.
  EXPECT_EQ(SignalingSceneToEventCode("AV_CALL", "GroupSignaling"), 0);
  EXPECT_EQ(SignalingSceneToEventCode("Live", "Other"), 0);
  EXPECT_EQ(SignalingTagToType("C2CSignaling"), 16);
  EXPECT_EQ(SignalingTagToType("GroupSignaling"), 17);
  EXPECT_EQ(SignalingTagToType("c2csignaling"), 0);

  // Option 0 is sent as the largest 32-bit value and is left out of the round trip below, which
  // covers options 1 to 3.
  EXPECT_EQ(MessageReceiveOptionToServer(0), 0xFFFFFFFFu);
  for (int option = 1; option <= 3; ++option) {
    EXPECT_EQ(MessageReceiveOptionFromServer(MessageReceiveOptionToServer(option)), option);
  }
  // The server's numbering is not the local one: a server 3 reads as 0, while local option 3
  // survives the round trip, so it must be sent as some other number.
  EXPECT_EQ(MessageReceiveOptionFromServer(3), 0);
  EXPECT_TRUE(IsHttpPost(1));
  EXPECT_FALSE(IsHttpPost(0));
}

TEST(EnumTextsTest, CollectionTexts) {
  // The output is in ascending order whatever the order given. The last value is 2^64 - 1, which
  // would print as -1 if it passed through a signed type.
  EXPECT_EQ(Uint64SetToString({3, 1, 18446744073709551615ull}), "1, 3, 18446744073709551615");
  EXPECT_EQ(Uint64SetToString({}), "");
  EXPECT_EQ(StringSetToString({"b", "a"}), "a, b");
  // Pairs come out in key order, and the values are signed.
  EXPECT_EQ(StringInt64MapToString({{"x", -1}, {"a", 5}}), "a:5, x:-1");
  EXPECT_EQ(BoolToString(true), "true");
  EXPECT_EQ(BoolToString(false), "false");
}

}  // namespace
