// The friendship and signaling values and their conversions: defaults, deep
// copies, and the translation tables between the engine's records and the
// interface's values, checked against the numbers and tags the records use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/cpp/convert/friendship_convert.h"
#include "api/cpp/convert/signaling_convert.h"
#include "nerova/V2KEVSignaling.h"
#include "nerova/V2KEVUser.h"

namespace {

// Pins down what the friendship and signaling converters do with numbers and texts that do not
// match one to one. The first test covers plain C++ copying; the others fill one side's struct,
// call a converter directly and compare the other side's fields. Some inputs contain a zero byte,
// so Bytes and FriendshipValuesText pass an explicit length instead of relying on a terminator.
// The tests share no state and need no order among themselves.
V2KEVBuffer Bytes(const std::string& bytes) {
  return V2KEVBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The length goes along with the pointer, so a text with a zero byte inside is compared whole and
// not cut at the first zero.
std::string FriendshipValuesText(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }

TEST(FriendshipValuesTest, DefaultsAndDeepCopies) {
  EXPECT_EQ(V2KEVFriendAddApplication().addType, V2KEV_FRIEND_TYPE_SINGLE);
  EXPECT_EQ(V2KEVFriendApplication().type, V2KEV_FRIEND_APPLICATION_COME_IN);
  EXPECT_EQ(V2KEVFriendInfoResult().relation, V2KEV_FRIEND_RELATION_TYPE_NONE);
  const V2KEVSignalingInfo empty_signal;
  EXPECT_EQ(empty_signal.actionType, V2KEV_SIGNALING_ACTION_TYPE_INVITE);
  EXPECT_EQ(empty_signal.timeout, 0u);

  V2KEVFriendInfo first;
  first.modifyFlag = 0x03;
  first.friendCustomInfo.Insert("k", Bytes("v"));
  first.userFullInfo.customInfo.Insert("p", Bytes("q"));
  V2KEVFriendInfo copy(first);
  // Built by default first, so that the next line runs the assignment operator. A declaration with
  // an initializer would run the copy constructor a second time and leave assignment untested.
  V2KEVFriendInfo assigned;
  assigned = first;
  EXPECT_EQ(copy.modifyFlag, 0x03u);
  EXPECT_EQ(assigned.modifyFlag, 0x03u);
  // One map sits directly in the friend and one is nested in userFullInfo. If a copy shared either
  // of them, the source would now count 2 entries instead of 1.
  copy.friendCustomInfo.Insert("k2", Bytes("v2"));
  copy.userFullInfo.customInfo.Insert("p2", Bytes("q2"));
  EXPECT_EQ(first.friendCustomInfo.Size(), 1u);
  EXPECT_EQ(first.userFullInfo.customInfo.Size(), 1u);

  // Copied through the base, only the brief profile travels.
  V2KEVUserFullInfo full;
  full.userID = "u";
  full.selfSignature = "s";
  NQV2KEVUserInfoVector briefs;
  briefs.PushBack(full);
  EXPECT_EQ(FriendshipValuesText(briefs[0].userID), "u");

  V2KEVSignalingInfo signal;
  signal.inviteeList.PushBack("a");
  signal.inviteeList.PushBack("b");
  signal.inviteeList.PushBack("c");
  V2KEVSignalingInfo signal_copy(signal);
  signal_copy.inviteeList.PushBack("d");
  EXPECT_EQ(signal.inviteeList.Size(), 3u);
}

// Bit 0x01 selects the remark and bit 0x02 the custom fields, with the remark first in the list.
// The values are filled once and only the flag changes, so a held value whose bit is clear must
// not appear.
TEST(FriendshipValuesTest, FriendChangeItemsFollowTheModifyFlag) {
  V2KEVFriendInfo info;
  info.userID = "bob";
  info.friendRemark = "Bobby";
  // The insertion order differs from the expected one on purpose. Keys sort by byte, and 'T' comes
  // before 'a' and 'b', so the key that already has the prefix leads, followed by a and b.
  info.friendCustomInfo.Insert("b", Bytes("2"));
  // The length 3 is needed because a string built from the literal alone would end at the zero
  // byte and hold just "1".
  info.friendCustomInfo.Insert("a", Bytes(std::string("1\0x", 3)));
  info.friendCustomInfo.Insert("Tag_SNS_Custom_c", Bytes("3"));

  struct Case {
    uint32_t flag;
    std::vector<std::string> tags;
  };
  const Case cases[] = {
      {0, {}},
      {0x04, {}},  // no other bit is read
      {0x01, {"Tag_SNS_IM_Remark"}},
      // The custom fields in the map's (byte-wise) key order; a key that has
      // the prefix already keeps it.
      {0x03, {"Tag_SNS_IM_Remark", "Tag_SNS_Custom_c", "Tag_SNS_Custom_a", "Tag_SNS_Custom_b"}},
  };
  for (const Case& c : cases) {
    info.modifyFlag = c.flag;
    std::vector<std::string> tags;
    for (const im::UserInfoItem& item : ConvertToIMFriendInfoItemList(info)) {
      tags.push_back(item.tag);
      // Custom values are byte buffers on the interface side, yet they travel as string items just
      // like the remark.
      EXPECT_EQ(item.value_type, im::UserInfoItem::kValueTypeString);
    }
    EXPECT_EQ(tags, c.tags) << c.flag;
  }
  info.modifyFlag = 0x03;
  const auto items = ConvertToIMFriendInfoItemList(info);
  EXPECT_EQ(items[0].string_value, "Bobby");
  // With flag 0x03 the remark is item 0, the prefixed key c is item 1 and a is item 2, so this
  // reads the three-byte value.
  EXPECT_EQ(items[2].string_value, std::string("1\0x", 3));  // every byte

  // Only custom fields marked, none held: nothing to send.
  V2KEVFriendInfo no_custom;
  no_custom.modifyFlag = 0x02;
  EXPECT_TRUE(ConvertToIMFriendInfoItemList(no_custom).empty());
  // The remark is sent empty when marked.
  no_custom.modifyFlag = 0x01;
  ASSERT_EQ(ConvertToIMFriendInfoItemList(no_custom).size(), 1u);
}

TEST(FriendshipValuesTest, EnumerationTables) {
  // Relations outside 1 to 3 fold to 0, negative ones included; those inside keep their number.
  for (int64_t relation : {0, 4, -1}) EXPECT_EQ(ConvertToV2KEVFriendRelationType(relation), 0) << relation;
  for (int64_t relation : {1, 2, 3}) EXPECT_EQ(ConvertToV2KEVFriendRelationType(relation), relation);
  EXPECT_EQ(ConvertToIMFriendType(1), im::kFriendTypeSingle);
  // Only 1 stays single here; the other numbers tried, 0 among them, become the two-way type.
  for (int32_t type : {0, 2, 7}) EXPECT_EQ(ConvertToIMFriendType(type), im::kFriendTypeBoth) << type;
  for (int32_t type : {0, 4}) EXPECT_EQ(ConvertToIMFriendApplicationType(type), 0) << type;
  EXPECT_EQ(ConvertToIMFriendApplicationType(2), im::kFriendApplicationTypeSendOut);

  im::FriendApplication application;
  // The element type is deduced from the first entry alone, and the bare braces after it convert
  // to that type. Dropping the spelled-out std::pair would stop the loop from compiling. Engine
  // kinds 0 and 9, outside 1 to 3, are shown as 3.
  for (auto [engine, shown] : {std::pair{1, 1}, {2, 2}, {3, 3}, {0, 3}, {9, 3}}) {
    application.type = engine;
    EXPECT_EQ(ConvertToV2KEVFriendApplication(application).type, shown) << engine;
  }

  // Unknown engine actions are shown as 1, while 2, 4 and 5 keep their number.
  for (auto [engine, shown] : {std::pair{0, 1}, {9, 1}, {4, 4}, {2, 2}, {5, 5}}) {
    im::SignalingInfo info;
    info.action_type = engine;
    EXPECT_EQ(ConvertToV2KEVSignalingInfo(info).actionType, shown) << engine;
  }
  // The way back uses another fallback: an unknown action becomes 0, not 1. The two tables are
  // therefore not inverses, since engine 0 is shown as 1 and would return as 1.
  for (auto [shown, engine] : {std::pair{0, 0}, {6, 0}, {1, 1}, {5, 5}}) {
    V2KEVSignalingInfo info;
    info.actionType = static_cast<V2KEVSignalingActionType>(shown);
    EXPECT_EQ(ConvertToIMSignalingInfo(info).action_type, engine) << shown;
  }

  V2KEVFriendAddApplication add;
  add.userID = "bob";
  add.friendGroup = "work";
  // Overrides the default, which is the single type, so the two-way result below comes from the 0
  // and not from an untouched field.
  add.addType = static_cast<V2KEVFriendType>(0);
  const im::AddFriendParam param = ConvertToIMAddFriendParam(add);
  EXPECT_EQ(param.add_type, im::kFriendTypeBoth);
  EXPECT_EQ(param.group_name, "work");

  V2KEVFriendSearchParam search;
  search.keywordList.PushBack("");
  search.isSearchUserID = true;
  search.isSearchRemark = true;
  const im::FriendSearchParam engine_search = ConvertToIMFriendSearchParam(search);
  // The empty keyword is kept. The group search converter drops empty keywords, so the two must
  // not be merged without care.
  EXPECT_EQ(engine_search.keyword_list, std::vector<std::string>{""});
  EXPECT_EQ(engine_search.search_field_list, (std::vector<uint32_t>{1, 4}));
}

TEST(FriendshipValuesTest, EngineFriendRecordsLoseTheCustomPrefix) {
  im::FriendInfo info;
  info.user_id = "bob";
  info.nick_name = "Bob";
  info.remark = "r";
  info.add_time = 77;
  info.friend_groups = {"b", "a"};
  // One key has the prefix and one does not: the first is looked up below as "color", the second
  // must come through unchanged.
  info.friend_custom_info_string = {{"Tag_SNS_Custom_color", "red"}, {"plain", "x"}};
  const V2KEVFriendInfo value = ConvertToV2KEVFriendInfo(info);
  EXPECT_EQ(FriendshipValuesText(value.friendRemark), "r");
  EXPECT_EQ(value.friendAddTime, 77u);
  EXPECT_EQ(value.friendCustomInfo.Count("color"), 1u);
  EXPECT_EQ(value.friendCustomInfo.Count("plain"), 1u);
  EXPECT_EQ(value.friendGroups.Size(), 2u);
  EXPECT_EQ(FriendshipValuesText(value.userFullInfo.nickName), "Bob");
  // A delivered friend marks nothing as modified. Handed straight back to
  // ConvertToIMFriendInfoItemList it would yield no items, as the flag 0 case above shows, until
  // the app sets a bit.
  EXPECT_EQ(value.modifyFlag, 0u);

  im::FriendInfoGetResult failed;
  failed.user_id = "carol";
  failed.result_code = 30001;
  failed.result_info = "not friend";
  failed.relation_type = 4;
  // A default record goes first so that the failed one must stay at index 1; a failure neither
  // shortens nor reorders the list.
  const NQV2KEVFriendInfoResultVector results = ConvertToNQV2KEVFriendInfoResultVector({im::FriendInfoGetResult(), failed});
  ASSERT_EQ(results.Size(), 2u);
  EXPECT_EQ(results[1].resultCode, 30001);
  EXPECT_EQ(FriendshipValuesText(results[1].resultInfo), "not friend");
  // The 4 set above lies outside 1 to 3, so it reads as no relation, in line with the enumeration
  // table.
  EXPECT_EQ(results[1].relation, V2KEV_FRIEND_RELATION_TYPE_NONE);
}

TEST(FriendshipValuesTest, PushTokenAndInvitationPushSettings) {
  V2KEVOfflinePushConfig config;
  // Five bytes with a zero in the middle: a conversion that treated the token as a C string would
  // deliver "ab".
  config.token = Bytes(std::string("ab\0cd", 5));
  config.businessID = 42;
  config.isKelvoToken = 1;
  const im::OfflinePushToken token = ConvertToIMOfflinePushToken(config);
  EXPECT_EQ(token.device_token, std::string("ab\0cd", 5));
  EXPECT_EQ(token.business_id, 42u);
  EXPECT_EQ(token.token_type, 1u);
  EXPECT_EQ(token.device_brand, 0u);

  V2KEVOfflinePushInfo push;
  push.title = "t";
  push.desc = "d";
  push.disablePush = true;
  push.AndroidVIVOClassification = 0;
  push.AndroidFCMChannelID = "fcm";
  const im::MessageOfflinePushInfo engine_push = ConvertToIMMessageOfflinePushInfo(push);
  EXPECT_EQ(engine_push.title, "t");
  EXPECT_EQ(engine_push.description, "d");
  // The interface's bool becomes a number in the engine's record, with true sent as 1.
  EXPECT_EQ(engine_push.push_flag, 1);
  EXPECT_EQ(engine_push.android_config.vivo_classification, 0u);
  EXPECT_EQ(engine_push.android_config.fcm_channel_id, "fcm");
}

}  // namespace
