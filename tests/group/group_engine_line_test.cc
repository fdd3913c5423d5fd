// The engine's group operations write one information line each before they
// hand over to the group module, in the forms the operations give; calls the
// engine refuses write none.
#include <string>
#include <vector>

#include "tests/engine/log_lines.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {
namespace {

TEST_F(GroupRoadTest, EngineOperationsWriteTheirInformationLines) {
  LogLines lines;
  // Refused before the module: no information line.
  Call<>([&](auto cb) { engine_->QuitGroup("refused-group", cb); });
  EXPECT_EQ(lines.Count("group_id:refused-group"), 0);

  Login("alice");
  messages_->groups().AddGroup("g", "Public", {"alice"});
  Call<const std::vector<im::GroupMemberOperationResult>&>(
      [&](auto cb) { engine_->InviteGroupMembers("g", {"bob", "carol"}, "hi", cb); });
  Call<>([&](auto cb) { engine_->MarkGroupMemberList("g", {"bob", "carol"}, 1000, true, cb); });
  Call<const std::vector<im::GroupInfo>&>([&](auto cb) { engine_->GetJoinedGroupList(cb); });
  Call<bool>([&](auto cb) { engine_->JoinGroup("g", "let me in", cb); });
  Call<const std::vector<im::GroupMemberOperationResult>&>(
      [&](auto cb) { engine_->BanGroupMembers("g", {"bob"}, "quiet", 60, cb); });
  im::GroupInfo info;
  info.group_type = "Public";
  info.group_name = "n";
  im::GroupMemberInfo member;
  member.user_id = "bob";
  Call<const std::string&>([&](auto cb) { engine_->CreateGroup(info, {member, member}, cb); });

  EXPECT_EQ(lines.Count("group_id:g|member_list:bob,carol|invite_message:hi"), 1);
  EXPECT_EQ(lines.Count("group_id:g|user_list:bob, carol|mark_type:1000|enable_mark:true"), 1);
  EXPECT_GE(lines.Count("GetJoinedGroupList"), 1);
  EXPECT_EQ(lines.Count("group_id:g|apply_message:let me in"), 1);
  EXPECT_EQ(lines.Count("group_id:g|member_list:bob|ban_message:quiet|duration:60"), 1);
  EXPECT_EQ(lines.Count("|member_list:<bob,bob>"), 1);
}

}  // namespace
}  // namespace group_test
