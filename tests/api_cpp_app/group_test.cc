// The group manager as an app uses it, against the test service run as a
// process, with bob as a second client: creating a group, inviting, the
// joined list and group information on both sides, a profile change seen by
// the other member, searching, handing a group over, and dismissing, where
// the server's refusals reach the app with their own codes; a member's
// removal reaches the others as a group tips message.
#include <nerova/V2KEVGroupManager.h>

#include <optional>
#include <regex>
#include <string>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// The test service's refusal of a group operation the user may not make.
constexpr int kPermissionCode = 10004;

bool Holds(const NQV2KEVGroupInfoVector& groups, const std::string& id) {
  for (size_t i = 0; i < groups.Size(); ++i) {
    if (Text(groups[i].groupID) == id) return true;
  }
  return false;
}

class GroupTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
  }

  // Runs |command| on the peer and returns its whole result line.
  std::optional<std::string> PeerResult(const std::string& command) {
    if (!peer_ || !peer_->WriteLine(command)) return std::nullopt;
    const std::string name = command.substr(0, command.find(' '));
    return peer_->WaitForLine(std::regex("^(result " + name + " code=|error )"), kPeerDeadline);
  }

  // Creates a group as alice and returns its ID; empty on failure.
  std::string Create(const V2KEVGroupInfo& info, const NQV2KEVCreateGroupMemberInfoVector& members) {
    RecordingValueCallback<V2KEVString> created;
    groups_->CreateGroup(info, members, &created);
    if (!created.Wait()) return std::string();
    EXPECT_EQ(created.code(), 0) << created.desc();
    EXPECT_TRUE(created.all_on_main_queue());
    return Text(created.value());
  }

  NQV2KEVGroupInfoVector Joined() {
    RecordingValueCallback<NQV2KEVGroupInfoVector> joined;
    groups_->GetJoinedGroupList(&joined);
    EXPECT_TRUE(joined.Wait());
    EXPECT_EQ(joined.code(), 0) << joined.desc();
    return joined.value();
  }

  V2KEVGroupManager* groups_ = manager_->GetGroupManager();
};

TEST_F(GroupTest, AliceCreatesAndInvitesBobWhoReadsItsChangesAndOnlyTheOwnerDismissesIt) {
  V2KEVGroupInfo info;
  info.groupType = "Work";
  info.groupName = "crew";
  const std::string id = Create(info, {});
  ASSERT_FALSE(id.empty());

  RecordingValueCallback<NQV2KEVGroupMemberOperationResultVector> invited;
  groups_->InviteUserToGroup(id.c_str(), List({"bob"}), &invited);
  ASSERT_TRUE(invited.Wait());
  ASSERT_EQ(invited.code(), 0) << invited.desc();
  ASSERT_EQ(invited.value().Size(), 1u);
  EXPECT_EQ(Text(invited.value()[0].userID), "bob");
  EXPECT_EQ(invited.value()[0].result, 1u);  // added

  // Bob logs in once he is a member: his engine keeps the joined list it
  // first fetches until the group's notices tell it more.
  ASSERT_TRUE(StartPeer("bob"));
  auto joined = PeerResult("groups");
  ASSERT_TRUE(joined);
  EXPECT_TRUE(std::regex_search(*joined, std::regex("code=0 ids=(.*,)?" + std::regex_replace(id, std::regex(R"([#@])"), R"(\$&)") + "(,|$)")))
      << *joined;
  auto read = PeerResult("group_info " + id);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, "result group_info code=0 result=0 name=crew owner=alice role=200");

  V2KEVGroupInfo change;
  change.groupID = id.c_str();
  change.groupName = "crew2";
  change.modifyFlag = V2KEV_GROUP_INFO_MODIFY_FLAG_GROUP_NAME;
  RecordingCallback changed;
  groups_->SetGroupInfo(change, &changed);
  ASSERT_TRUE(changed.Wait());
  ASSERT_EQ(changed.code(), 0) << changed.desc();
  // Bob's engine learns of the change from the group's notices; until one
  // arrives it answers from its cache, so alice reads it back.
  RecordingValueCallback<NQV2KEVGroupInfoResultVector> mine;
  groups_->GetGroupsInfo(List({id.c_str()}), &mine);
  ASSERT_TRUE(mine.Wait());
  ASSERT_EQ(mine.code(), 0) << mine.desc();
  ASSERT_EQ(mine.value().Size(), 1u);
  EXPECT_EQ(Text(mine.value()[0].info.groupName), "crew2");

  // Bob is a member but not the owner: the server's refusal, unchanged.
  auto refused = PeerResult("dismiss " + id);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "result dismiss code=" + std::to_string(kPermissionCode));

  RecordingCallback dismissed;
  manager_->DismissGroup(id.c_str(), &dismissed);
  ASSERT_TRUE(dismissed.Wait());
  EXPECT_EQ(dismissed.code(), 0) << dismissed.desc();
  EXPECT_TRUE(dismissed.all_on_main_queue());
  EXPECT_FALSE(Holds(Joined(), id));
}

TEST_F(GroupTest, ReadingSearchingAndHandingOverAGroup) {
  V2KEVGroupInfo info;
  info.groupType = "Public";
  info.groupName = "harbour";
  info.introduction = "boats";
  info.groupAddOpt = V2KEV_GROUP_ADD_AUTH;
  NQV2KEVCreateGroupMemberInfoVector members;
  V2KEVCreateGroupMemberInfo bob;
  bob.userID = "bob";
  bob.role = V2KEV_GROUP_MEMBER_ROLE_MEMBER;
  members.PushBack(bob);
  const std::string id = Create(info, members);
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(Holds(Joined(), id));

  // One result per ID, in order; a group that cannot be read keeps its
  // place with its own code.
  RecordingValueCallback<NQV2KEVGroupInfoResultVector> read;
  groups_->GetGroupsInfo(List({id.c_str(), "nosuchgroup"}), &read);
  ASSERT_TRUE(read.Wait());
  ASSERT_EQ(read.code(), 0) << read.desc();
  const NQV2KEVGroupInfoResultVector results = read.value();
  ASSERT_EQ(results.Size(), 2u);
  EXPECT_EQ(results[0].resultCode, 0);
  EXPECT_EQ(Text(results[0].info.groupID), id);
  EXPECT_EQ(Text(results[0].info.groupName), "harbour");
  EXPECT_EQ(Text(results[0].info.owner), "alice");
  EXPECT_EQ(results[0].info.role, static_cast<uint32_t>(V2KEV_GROUP_MEMBER_ROLE_SUPER));
  EXPECT_EQ(results[0].info.modifyFlag, 0u);
  EXPECT_NE(results[1].resultCode, 0);
  EXPECT_FALSE(Text(results[1].resultMsg).empty());

  // Empty keywords count towards the limit but are not searched for.
  V2KEVGroupSearchParam search;
  search.keywordList = List({"", "harb"});
  search.isSearchGroupName = true;
  RecordingValueCallback<NQV2KEVGroupInfoVector> found;
  groups_->SearchGroups(search, &found);
  ASSERT_TRUE(found.Wait());
  ASSERT_EQ(found.code(), 0) << found.desc();
  EXPECT_TRUE(Holds(found.value(), id));

  RecordingCallback handed;
  groups_->TransferGroupOwner(id.c_str(), "bob", &handed);
  ASSERT_TRUE(handed.Wait());
  ASSERT_EQ(handed.code(), 0) << handed.desc();
  // Alice is no longer the owner.
  RecordingCallback refused;
  manager_->DismissGroup(id.c_str(), &refused);
  ASSERT_TRUE(refused.Wait());
  EXPECT_EQ(refused.code(), kPermissionCode) << refused.desc();
  EXPECT_TRUE(refused.all_on_main_queue());
}

// Roles named at creation reach the server: an administrator may remove a
// member, a plain member is refused with the server's code.
TEST_F(GroupTest, RolesGivenAtCreationDecideWhoMayRemoveMembers) {
  ASSERT_TRUE(StartPeer("bob"));
  auto members = [](uint32_t bob_role) {
    NQV2KEVCreateGroupMemberInfoVector list;
    V2KEVCreateGroupMemberInfo bob;
    bob.userID = "bob";
    bob.role = bob_role;
    list.PushBack(bob);
    V2KEVCreateGroupMemberInfo carol;
    carol.userID = "carol";
    carol.role = V2KEV_GROUP_MEMBER_ROLE_MEMBER;
    list.PushBack(carol);
    return list;
  };
  V2KEVGroupInfo info;
  info.groupType = "Work";
  info.groupName = "deck";
  const std::string admin_group = Create(info, members(V2KEV_GROUP_MEMBER_ROLE_ADMIN));
  const std::string member_group = Create(info, members(V2KEV_GROUP_MEMBER_ROLE_MEMBER));
  ASSERT_FALSE(admin_group.empty());
  ASSERT_FALSE(member_group.empty());

  TipsRecorder tips("tips");
  messages_->AddAdvancedMsgListener(&tips);
  auto kicked = PeerResult("kick " + admin_group + " carol");
  ASSERT_TRUE(kicked);
  EXPECT_EQ(kicked->rfind("result kick code=0 ", 0), 0u) << *kicked;
  // The group's tips message reaches alice's app whole: bob removed carol,
  // two members are left.
  EXPECT_TRUE(WaitFor([&] { return tips.count() > 0; }));
  EXPECT_EQ(tips.events(), (std::vector<std::string>{"tips:" + admin_group + ":4:bob:carol:2"}));
  messages_->RemoveAdvancedMsgListener(&tips);
  auto refused = PeerResult("kick " + member_group + " carol");
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "result kick code=" + std::to_string(kPermissionCode));
}

TEST_F(GroupTest, QuittingAndJoiningAGroup) {
  RecordingCallback quit;
  manager_->QuitGroup(kGroup, &quit);
  ASSERT_TRUE(quit.Wait());
  ASSERT_EQ(quit.code(), 0) << quit.desc();
  EXPECT_FALSE(Holds(Joined(), kGroup));

  // An empty application text is allowed.
  RecordingCallback joined;
  manager_->JoinGroup(kGroup, "", &joined);
  ASSERT_TRUE(joined.Wait());
  EXPECT_EQ(joined.code(), 0) << joined.desc();
  EXPECT_TRUE(joined.all_on_main_queue());

  // The owner cannot leave: the server's own code.
  RecordingValueCallback<V2KEVString> created;
  manager_->CreateGroup("Work", "", "mine", &created);
  ASSERT_TRUE(created.Wait());
  ASSERT_EQ(created.code(), 0) << created.desc();
  RecordingCallback owner_quit;
  manager_->QuitGroup(created.value(), &owner_quit);
  ASSERT_TRUE(owner_quit.Wait());
  EXPECT_NE(owner_quit.code(), 0);
  EXPECT_FALSE(owner_quit.desc().empty());
}

}  // namespace
}  // namespace app_test
