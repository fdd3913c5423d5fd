/*
 * Checks the starting values and the exact log text of the group models: group info, members,
 * mentions, modify requests, change items, counters and applications. Apart from the check of
 * defaults, the tests fill a struct by hand and compare its complete ToString() or ToBriefString()
 * result, so a renamed label, a moved separator or a reordered field fails here. Enum-like fields
 * are set as raw integers, and the expected text shows the word the number turns into. The tests
 * share no state; within a test, one object is often reused with a single field changed between
 * two checks.
 */
#include <string>

#include <gtest/gtest.h>

#include "core/model/group/group_at_info.h"
#include "core/model/group/group_info.h"
#include "core/model/group/group_member_info.h"
#include "core/model/group_change/group_counter_change_info.h"
#include "core/model/group_change/group_info_change_item.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_change/group_online_member_count_info.h"
#include "core/model/group_result/group_application.h"

namespace im {
namespace {

TEST(GroupTest, Defaults) {
  GroupInfo info;
  EXPECT_TRUE(info.is_group_searchable);
  EXPECT_TRUE(info.is_group_member_visible);
  EXPECT_FALSE(info.is_all_shutup);
  // The literal is unsigned because expired_time is compared as an unsigned number; a fresh object
  // starts at 60, not at zero.
  EXPECT_EQ(GroupOnlineMemberCountInfo().expired_time, 60u);
  EXPECT_TRUE(GroupInfoChangeItem().force_fetch_all_attributes);
}

TEST(GroupTest, MemberAndAtTexts) {
  GroupMemberInfo member;
  member.group_id = "g";
  member.user_id = "u";
  member.role = 300;
  member.is_online = true;
  member.message_receive_option = 2;
  // The text gives only the number of ignored sequences, so these two values appear as "size:2".
  member.ignored_unread_sequence = {4, 5};
  // The pairs go in as b, a and come out as a, b, so the text follows key order. A space follows
  // each pair, which is why the expected string ends in one.
  member.custom_info = {{"b", "2"}, {"a", "1"}};
  EXPECT_EQ(member.ToString(),
            "group_id:g|user_id:u|name_card:|nick_name:|face_url:|join_time:0|role:administrator|"
            "shutup_time:0|is_online:1|message_receive_option:not receive|message_read_sequence:0|"
            "ignored_unread_sequence size:2|custom_info:a=1 b=2 ");

  GroupAtInfo at;
  // Each type adds its words and a trailing space, which leaves the space in front of the next
  // separator.
  at.at_types = {2, 1};
  at.at_from_tiny_id = 10001;
  at.at_message_sequence = 8;
  EXPECT_EQ(at.ToString(), "at_types:at me at all |at_from_tiny_id:10001|at_message_sequence:8");
}

TEST(GroupTest, GroupInfoTexts) {
  GroupInfo info;
  info.group_id = "g1";
  info.group_name = "Team";
  info.group_type = "Work";
  // Only the apply option is set. The invite option keeps its initial value, and that has to print
  // as "unknown" rather than as one of the real choices.
  info.apply_approve_option = 2;
  info.custom_info = {{"k", "v"}};
  info.self_member_info.role = 400;
  EXPECT_EQ(info.ToBriefString(),
            "group_id:g1|group_name:Team|group_type:Work|face_url:|introduction:|notification:|"
            "apply_approve_option:need authentication|invite_approve_option:unknown");
  // The full text ends with the member's own text. It is built here by calling ToString() on
  // self_member_info, so a change in the member format has to be corrected only in the member
  // test. The role of 400 is therefore compared with itself, and its wording is not pinned.
  EXPECT_EQ(info.ToString(),
            "group_id:g1|group_name:Team|group_type:Work\n"
            "face_url:|introduction:|notification:\n"
            "create_time:0|owner_user_id:\n"
            "member_count:0|member_online_count:0|member_max_count:0\n"
            "apply_approve_option:need authentication|invite_approve_option:unknown|"
            "is_all_shutup:false|is_group_searchable:true|is_group_member_visible:true\n"
            "group_info_sequence:0|group_info_timestamp:0\n"
            "last_message_timestamp:0|next_message_sequence:0|message_revoke_timestamp:0|"
            "last_update_time:0\n"
            "custom_info:k=v \n"
            "group_self_info:" +
                info.self_member_info.ToString() + "\n");
}

TEST(GroupTest, ModifyParamTextsFollowTheFlags) {
  // The fields are filled once and only the mask changes. Row 0 shows that a filled field stays
  // out of the text until its bit is set, while group_id is printed regardless.
  GroupInfoModifyParam param;
  param.group_info.group_id = "g";
  param.group_info.group_name = "N";
  param.group_info.apply_approve_option = 3;
  param.group_info.invite_approve_option = 1;
  param.group_info.member_max_count = 50;
  struct Case {
    // The bits can be read off by comparing rows: 0x1011 and 0x1020 share 0x1000 and both print
    // invite_approve_option, which leaves 0x20 for member_max_count. The text does not follow bit
    // order, since the invite option comes before the lower bit 0x20. With 0x200 and no custom
    // data, the bare label remains.
    uint32_t flag;
    const char* text;
  } cases[] = {
      {0, "group_id:g"},
      {0x1011, "group_id:g|group_name:N|apply_approve_option:allow any|invite_approve_option:forbid any"},
      {0x1020, "group_id:g|invite_approve_option:forbid any|member_max_count:50"},
      {0x1c0, "group_id:g|is_group_member_visible:true|is_group_searchable:true|is_all_shutup:false"},
      {0x200, "group_id:g|custom_info:"},
  };
  for (const Case& c : cases) {
    param.modify_flag = c.flag;
    EXPECT_EQ(param.ToString(), c.text) << std::hex << c.flag;
  }

  GroupMemberInfoModifyParam member;
  member.member_info.group_id = "g";
  member.member_info.user_id = "u";
  member.member_info.role = 200;
  member.member_info.shutup_time = 60;
  member.member_info.name_card = "card";
  member.member_info.custom_info = {{"a", "1"}};
  // The five low bits select the five fields that follow the two IDs. The receive option is
  // assigned only after the mask and still shows up, because the text is built from the state at
  // the time of the call.
  member.modify_flag = 0x1f;
  member.member_info.message_receive_option = 1;
  EXPECT_EQ(member.ToString(),
            "group_id:g|user_id:u|message_receive_option:auto receive|role:member|shutup_time:60s|"
            "name_card:card|custom_info:a=1 ");
}

TEST(GroupTest, ChangeItemTexts) {
  // Fills the value fields with different contents, so the expected text reveals which field a
  // change type reads. Type 1 prints "V" from value, while type 5 prints "owner" from
  // owner_user_id.
  auto item = [](int32_t type) {
    GroupInfoChangeItem i;
    i.change_type = type;
    i.value = "V";
    i.key = "K";
    i.owner_user_id = "owner";
    i.int_value = 2;
    return i;
  };
  EXPECT_EQ(item(1).ToString(), "name:V");
  EXPECT_EQ(item(5).ToString(), "owner:owner");
  EXPECT_EQ(item(6).ToString(), "custom:<K:V>");
  // An int_value of 2 means Off and 1 means On, so the number cannot be treated as a plain truth
  // value.
  EXPECT_EQ(item(8).ToString(), "shut up all:Off");
  GroupInfoChangeItem on = item(8);
  on.int_value = 1;
  EXPECT_EQ(on.ToString(), "shut up all:On");
  // Types 9, 10 and 42 print "none" even though the value fields are filled.
  EXPECT_EQ(item(9).ToString(), "none");
  EXPECT_EQ(item(10).ToString(), "none");
  EXPECT_EQ(item(11).ToString(), "apply approve option:2");
  EXPECT_EQ(item(42).ToString(), "none");

  // The entry prints as key, sequence, value. The fetch flag starts out true, so it has to be
  // cleared for the text to end in 0.
  GroupInfoChangeItem attributes = item(7);
  attributes.attribute_change_type = 2;
  GroupAttributeItem a;
  a.key = "k1";
  a.value = "v1";
  a.sequence = 3;
  attributes.attributes["k1"] = a;
  attributes.force_fetch_all_attributes = false;
  EXPECT_EQ(attributes.ToString(), "attribute:<update:k1|3|v1 , force_fetch_all_attributes:0>");
}

TEST(GroupTest, CounterChangeTextStopsAfterTen) {
  GroupCounterChangeInfo change;
  change.change_operation = 1;
  change.sequence = 9;
  // With no counters the brackets are still printed, so the shape of the text stays the same.
  EXPECT_EQ(change.ToString(), "update(9):<>");
  for (int i = 0; i < 11; ++i) change.counters["k" + std::to_string(i)] = i;
  // Key order: k0, k1, k10, k2, ... k9; the tenth entry is k8.
  EXPECT_EQ(change.ToString(),
            "update(9):<k0:0,k1:1,k10:10,k2:2,k3:3,k4:4,k5:5,k6:6,k7:7,k8:8,...>");
  // Ten counters are left and the text is unchanged: the dots follow the tenth entry whether or
  // not an eleventh exists.
  change.counters.erase("k9");
  EXPECT_EQ(change.ToString(),
            "update(9):<k0:0,k1:1,k10:10,k2:2,k3:3,k4:4,k5:5,k6:6,k7:7,k8:8,...>");
  // With nine entries the limit is not reached. The comma after the last entry stays, so the list
  // ends in ",>".
  change.counters.erase("k8");
  EXPECT_EQ(change.ToString(), "update(9):<k0:0,k1:1,k10:10,k2:2,k3:3,k4:4,k5:5,k6:6,k7:7,>");
}

TEST(GroupTest, ApplicationText) {
  GroupApplication application;
  application.group_id = "g";
  application.application_type = 2;
  // Status and type are worded independently: the text says "agree" while the status is still
  // "unhandled".
  application.response_status = 1;
  application.response_type = 1;
  application.from_user_id = "a";
  EXPECT_EQ(application.ToString(),
            "group_id:g|request_time:0|application_type:invitation send to invitee|"
            "response_status:unhandled|response_type:agree|from_user_id:a|to_user_id:|"
            "request_message:|response_message:|authentication:");
}

}  // namespace
}  // namespace im
