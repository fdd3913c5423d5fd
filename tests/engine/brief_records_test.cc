// The brief and unread records: defaults, assignment from profiles, and
// their log lines.
#include <gtest/gtest.h>

#include "core/engine/record/brief_group_info.h"
#include "core/engine/record/brief_user_info.h"
#include "core/engine/record/c2c_unread_info.h"
#include "core/engine/record/group_unread_info.h"

namespace {

// Both tests work on plain record objects, with no engine or storage set up. The first fills one
// brief in two steps, friend info and then a profile, so the second assignment runs over values
// the first left. The second compares whole ToString() results, which pins field order and
// separators as well as values.
TEST(BriefRecordsTest, UserInfoKeepsTheRemarkAcrossAProfileUpdate) {
  BriefUserInfo brief;
  EXPECT_EQ(brief.user_id, "");
  EXPECT_EQ(brief.tiny_id, 0u);
  EXPECT_EQ(brief.last_update_time, 0u);

  im::FriendInfo friend_info;
  friend_info.user_id = "bob";
  friend_info.tiny_id = 20002;
  friend_info.nick_name = "Bob";
  friend_info.remark = "old friend";
  brief.AssignFromFriendInfo(friend_info);
  EXPECT_EQ(brief.friend_remark, "old friend");

  im::UserInfo profile;
  profile.user_id = "bob";
  profile.tiny_id = 20002;
  profile.nick_name = "Robert";
  profile.face_url = "https://face";
  profile.last_update_time = 99;
  // The nickname goes from "Bob" to "Robert", but friend_remark must be left alone, as this
  // profile was given no remark.
  brief.AssignFromUserInfo(profile);
  EXPECT_EQ(brief.nick_name, "Robert");
  EXPECT_EQ(brief.face_url, "https://face");
  EXPECT_EQ(brief.last_update_time, 99u);
  EXPECT_EQ(brief.friend_remark, "old friend");

  BriefUserInfo copy = brief;
  EXPECT_EQ(copy.nick_name, "Robert");
  BriefGroupInfo group;
  EXPECT_FALSE(group.is_support_topic);
  EXPECT_EQ(group.message_receive_option, 0u);
}

TEST(BriefRecordsTest, UnreadRecordsPrintTheirFields) {
  GroupUnreadInfo group;
  // An unset id still prints its label, with nothing between the colon and the bar.
  EXPECT_EQ(group.ToString(), "group_id:|group_latest_sequence:0|group_read_sequence:0");
  group.group_id = "g1";
  group.group_latest_sequence = 41;
  group.group_read_sequence = 40;
  // Set to 3 yet absent from the expected line: ToString() leaves this count out.
  group.ignored_unread_sequence_count = 3;
  EXPECT_EQ(group.ToString(), "group_id:g1|group_latest_sequence:41|group_read_sequence:40");

  C2CUnreadInfo c2c;
  c2c.user_id = "bob";
  // Likewise not printed; only user_id identifies the peer in the line.
  c2c.tiny_id = 20002;
  c2c.message_read_timestamp = 1700000000;
  c2c.unread_message_count = 2;
  EXPECT_EQ(c2c.ToString(), "user_id:bob|message_read_timestamp:1700000000|unread_message_count:2");
}

}  // namespace
