/*
 * Checks how tagged items end up in user and friend records, how those records and the friend
 * request types print, and when two users are equal. Item builds a tagged value; SetUserInfoItem
 * finds the target field by the tag, and an unknown tag or an unknown enum text changes nothing.
 * FriendInfo takes friend tags as well as profile tags, while SetUserInfo overwrites the nickname
 * and leaves the remark.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/model/friend_request/add_friend_param.h"
#include "core/model/friend_request/friend_application.h"
#include "core/model/friend_request/friend_check_result.h"
#include "core/model/friend/friend_info.h"
#include "core/model/user/user_info.h"
#include "core/model/user/user_info_item.h"
#include "core/model/user/user_status.h"

namespace im {
namespace {

// Type 1 goes with number, 2 with text and 3 with list, but nothing here enforces the pairing, so
// a test can also build a nickname with type 0.
UserInfoItem Item(const std::string& tag, uint32_t type, const std::string& text, uint64_t number = 0,
                  std::vector<std::string> list = {}) {
  UserInfoItem item;
  item.tag = tag;
  item.value_type = type;
  item.string_value = text;
  item.number_value = number;
  item.string_list_value = std::move(list);
  return item;
}

TEST(UserInfoTest, SetUserInfoItemByTag) {
  UserInfo user;
  user.gender = 1;
  user.allow_type = 1;
  user.SetUserInfoItem(std::vector<UserInfoItem>{
      Item("Tag_Profile_IM_Nick", 0, "Ann"),
      Item("Tag_Profile_IM_Image", 1, "http://face"),
      Item("Tag_Profile_IM_Gender", 2, "Gender_Type_Unknown"),  // leaves gender as it was
      Item("Tag_Profile_IM_BirthDay", 2, "", 0x100000000ull + 19900101),
      Item("Tag_Profile_IM_Location", 2, std::string("city\0tail", 9)),
      Item("Tag_Profile_IM_AllowType", 2, "AllowType_Type_Bogus"),  // unchanged
      Item("Tag_Profile_IM_Level", 1, "", 5),
      Item("Tag_Profile_Custom_a", 3, "", 0, {"x"}),  // list: nothing
      Item("Tag_Profile_Custom_num", 1, "", 7),
      Item("prefix Tag_Profile_Custom_text", 2, "v"),
      Item("Tag_Unknown", 2, "ignored"),
  });
  EXPECT_EQ(user.nick_name, "Ann");
  EXPECT_EQ(user.face_url, "http://face");
  EXPECT_EQ(user.gender, 1);
  // The item carried 2^32 + 19900101, so this shows that birthday keeps the low 32 bits.
  EXPECT_EQ(user.birthday, 19900101u);
  // The item's text holds nine characters with a zero byte after city; the stored value ends at
  // that byte.
  EXPECT_EQ(user.location, "city");
  EXPECT_EQ(user.allow_type, 1);
  EXPECT_EQ(user.level, 5u);
  // count() looks without inserting, whereas operator[] would create the missing key.
  EXPECT_EQ(user.custom_info_number.count("Tag_Profile_Custom_a"), 0u);
  EXPECT_EQ(user.custom_info_string.count("Tag_Profile_Custom_a"), 0u);
  EXPECT_EQ(user.custom_info_number["Tag_Profile_Custom_num"], 7u);
  // The custom prefix counts in the middle of a tag too, and the whole tag becomes the key.
  EXPECT_EQ(user.custom_info_string["prefix Tag_Profile_Custom_text"], "v");

  user.SetUserInfoItem(Item("Tag_Profile_IM_Gender", 2, "Gender_Type_Female"));
  user.SetUserInfoItem(Item("Tag_Profile_IM_AllowType", 2, "AllowType_Type_DenyAny"));
  EXPECT_EQ(user.gender, 2);
  EXPECT_EQ(user.allow_type, 2);
}

TEST(UserInfoTest, FriendTagsThenProfile) {
  FriendInfo friend_info;
  UserInfoItem groups = Item("Tag_SNS_IM_Group", 3, "", 0, {"work", "family"});
  friend_info.SetUserInfoItem(groups);
  // Applying the same groups again adds no duplicates and leaves the same set.
  friend_info.SetUserInfoItem(groups);
  EXPECT_EQ(friend_info.friend_groups, (std::set<std::string>{"family", "work"}));
  friend_info.SetUserInfoItem(std::vector<UserInfoItem>{
      Item("Tag_SNS_IM_Remark", 2, "Bobby"), Item("Tag_SNS_IM_AddTime", 1, "", 123),
      Item("Tag_SNS_Custom_x", 2, "cx"), Item("Tag_Profile_IM_Nick", 2, "Bob")});
  EXPECT_EQ(friend_info.remark, "Bobby");
  EXPECT_EQ(friend_info.add_time, 123u);
  EXPECT_EQ(friend_info.friend_custom_info_string["Tag_SNS_Custom_x"], "cx");
  EXPECT_EQ(friend_info.nick_name, "Bob");

  UserInfo profile;
  profile.user_id = "bob";
  profile.nick_name = "New";
  friend_info.SetUserInfo(profile);
  EXPECT_EQ(friend_info.nick_name, "New");
  EXPECT_EQ(friend_info.remark, "Bobby");
}

TEST(UserInfoTest, Texts) {
  UserInfoItem number = Item("Tag_Profile_IM_Level", 1, "", 3);
  UserInfoItem list = Item("Tag_SNS_IM_Group", 3, "", 0, {"a", "b"});
  // Type 9 selects none of the three values, so nothing follows the colon although text is set.
  UserInfoItem other = Item("T", 9, "x");
  EXPECT_EQ(number.ToString(), "Tag_Profile_IM_Level:3");
  EXPECT_EQ(list.ToString(), "Tag_SNS_IM_Group:a b ");
  EXPECT_EQ(other.ToString(), "T:");

  UserInfo user;
  user.user_id = "ann";
  user.gender = 2;
  // Listed with b first, printed with a first: the output follows key order.
  user.custom_info_number = {{"Tag_Profile_Custom_b", 2}, {"Tag_Profile_Custom_a", 1}};
  EXPECT_EQ(user.ToString(),
            "user_id:ann|nick_name:|face_url:|gender:female|birthday:0|language:0|location:|"
            "signature:|level:0|role:0|allow_type:allow any|standard_sequence:0|custom_sequence:0|"
            "last_update_time:0|custom_info_number:Tag_Profile_Custom_a = 1 Tag_Profile_Custom_b = "
            "2 |custom_info_string:");

  FriendInfo friend_info;
  friend_info.user_id = "bob";
  friend_info.relation_type = 3;
  friend_info.friend_groups = {"g"};
  std::string text = friend_info.ToString();
  EXPECT_EQ(text.substr(text.find("|remark:")),
            "|remark:|add_time:0|add_source:|add_wording:|relation_type:both friend|friend_groups:g "
            "|custom_info_number:|custom_info_string:");

  AddFriendParam add;
  add.user_id = "c";
  add.add_type = kFriendTypeBoth;
  EXPECT_EQ(add.ToString(), "user_id:c|remark:|group_name:|add_wording:|add_source:|add_type:both");
  FriendCheckResult check;
  check.user_id = "d";
  // The numeric code prints as it is, and result_info stays empty rather than being derived from
  // it.
  check.result_code = 30001;
  EXPECT_EQ(check.ToString(), "user_id:d|result_code:30001|result_info:|relation_type:none");
  UserStatus status;
  status.user_id = "e";
  status.status_type = 1;
  EXPECT_EQ(status.ToString(), "user_id:e|tiny_id:0|status_type:online|status_time:0|custom_status:");
}

TEST(UserInfoTest, EqualityNamesTheSameUser) {
  UserInfo a;
  a.user_id = "u";
  a.tiny_id = 1;
  UserInfo b = a;
  // A changed nickname keeps the users equal, while a changed tiny_id alone makes them differ.
  b.nick_name = "different";
  EXPECT_TRUE(a == b);
  b.tiny_id = 2;
  EXPECT_TRUE(a != b);
}

}  // namespace
}  // namespace im
