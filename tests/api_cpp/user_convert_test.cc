// The profile items a change of the user's own profile sends: one per
// flagged field, each flag bit its own field, in tag order, with the texts
// the service expects; and the status record both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/cpp/convert/user_convert.h"

namespace {

// Flattens the list into one string, so a single comparison checks tags, values, order and count;
// a number item with tag T and value 3 reads "T=3;".
std::string Describe(const std::vector<im::UserInfoItem>& items) {
  std::string out;
  for (const im::UserInfoItem& item : items) {
    out += item.tag + "=";
    out += item.value_type == im::UserInfoItem::kValueTypeNumber ? std::to_string(item.number_value)
                                                                  : item.string_value;
    out += ";";
  }
  return out;
}

TEST(UserConvertTest, EachFlagSendsOnlyItsFieldInTagOrder) {
  // The fields are filled in before a flag is set, so an item that appears without its flag shows
  // up in the result.
  V2KEVUserFullInfo info;
  info.nickName = "nick";
  info.faceURL = "face";
  info.gender = V2KEV_GENDER_FEMALE;
  info.birthday = 19991231;
  info.selfSignature = "sig";
  info.level = 3;
  info.role = 9;
  info.allowType = V2KEV_FRIEND_NEED_CONFIRM;
  // One key comes without the prefix and one with it; both are expected to carry
  // Tag_Profile_Custom_ exactly once, and a comes before b although b went in first.
  info.customInfo.Insert("b", V2KEVBuffer(reinterpret_cast<const unsigned char*>("2"), 1));
  info.customInfo.Insert("Tag_Profile_Custom_a", V2KEVBuffer(reinterpret_cast<const unsigned char*>("1"), 1));

  struct Case {
    uint32_t flag;
    const char* items;
  };
  // 0x1ff sets the nine low bits, one for each field; the custom field holds two entries, so the
  // last row expects ten items.
  const Case cases[] = {
      {0, ""},
      {V2KEV_USER_INFO_MODIFY_FLAG_NICK, "Tag_Profile_IM_Nick=nick;"},
      {V2KEV_USER_INFO_MODIFY_FLAG_GENDER, "Tag_Profile_IM_Gender=Gender_Type_Female;"},
      {V2KEV_USER_INFO_MODIFY_FLAG_ALLOW_TYPE, "Tag_Profile_IM_AllowType=AllowType_Type_NeedConfirm;"},
      {V2KEV_USER_INFO_MODIFY_FLAG_CUSTOM_INFO, "Tag_Profile_Custom_a=1;Tag_Profile_Custom_b=2;"},
      {0x1ff,
       "Tag_Profile_IM_Nick=nick;Tag_Profile_IM_Image=face;Tag_Profile_IM_Gender=Gender_Type_Female;"
       "Tag_Profile_IM_BirthDay=19991231;Tag_Profile_IM_SelfSignature=sig;Tag_Profile_IM_Level=3;"
       "Tag_Profile_IM_Role=9;Tag_Profile_IM_AllowType=AllowType_Type_NeedConfirm;"
       "Tag_Profile_Custom_a=1;Tag_Profile_Custom_b=2;"},
  };
  for (const Case& c : cases) {
    info.modifyFlag = c.flag;
    EXPECT_EQ(Describe(ConvertToIMUserInfoItemList(info)), c.items) << c.flag;
  }
  // Gender and allow type are sent as texts chosen from enum values, so this pair covers other
  // values than the female and need-confirm ones of the table.
  info.modifyFlag = V2KEV_USER_INFO_MODIFY_FLAG_GENDER | V2KEV_USER_INFO_MODIFY_FLAG_ALLOW_TYPE;
  info.gender = V2KEV_GENDER_UNKNOWN;
  info.allowType = V2KEV_FRIEND_DENY_ANY;
  EXPECT_EQ(Describe(ConvertToIMUserInfoItemList(info)),
            "Tag_Profile_IM_Gender=Gender_Type_Unknown;Tag_Profile_IM_AllowType=AllowType_Type_DenyAny;");
}

TEST(UserConvertTest, StatusRecordKeepsItsFieldsBothWays) {
  V2KEVUserStatus status;
  status.userID = "alice";
  status.statusType = V2KEV_USER_STATUS_ONLINE;
  status.customStatus = "busy";
  const im::UserStatus native = ConvertToIMUserStatus(status);
  EXPECT_EQ(native.user_id, "alice");
  // The native record holds the status as a plain number, and online is 1 there.
  EXPECT_EQ(native.status_type, 1);
  EXPECT_EQ(native.custom_status, "busy");
  const V2KEVUserStatus back = ConvertToV2KEVUserStatus(native);
  EXPECT_EQ(std::string(back.customStatus.CString()), "busy");
  EXPECT_EQ(back.statusType, V2KEV_USER_STATUS_ONLINE);
}

}  // namespace
