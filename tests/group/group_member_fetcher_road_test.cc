// The member fetchers against the local test service, run on the engine's
// logic thread after a real login: member information in batches of 50 one
// after the other with user IDs and profiles filled in, a failing batch,
// IDs that do not convert, and member-list pages with their next sequence,
// role filters and commands by group kind.
#include <memory>
#include <string>
#include <vector>

#include "core/engine/provider/brief_user_info_provider.h"
#include "core/group/member/group_member_info_fetcher.h"
#include "core/group/member/group_member_list_fetcher.h"
#include "tests/group/group_member_road_fixture.h"

namespace group_test {
namespace {

using Members = std::vector<im::GroupMemberInfo>;

// Profiles as the relationship module would give them: "nick-<user>" for
// every user asked for; records whether friend information was asked for.
class ProfileProvider : public BriefUserInfoProvider {
 public:
  void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                         BriefUserInfoCallback callback) override {
    friend_queries.push_back(friend_query);
    BriefUserInfoMap infos;
    for (const std::string& user_id : user_ids) {
      infos[user_id].user_id = user_id;
      infos[user_id].nick_name = "nick-" + user_id;
      infos[user_id].friend_remark = friend_query ? "remark-" + user_id : "";
    }
    std::move(callback).Run(fail ? 1 : 0, fail ? "failed" : "OK", fail ? BriefUserInfoMap() : infos);
  }
  BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>&) override { return {}; }
  void FetchUsersBriefInfo(const std::vector<std::string>&, BriefUserInfoCallback) override {}
  ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>&) override { return {}; }

  bool fail = false;
  std::vector<bool> friend_queries;
};

class GroupMemberFetcherRoadTest : public GroupMemberRoadTest {
 protected:
  void TearDown() override {
    // The fetchers live on the logic thread.
    nerova::testing::RunOnEngineLogicThread(engine_, [&] {
      info_fetcher_.reset();
      list_fetcher_.reset();
    });
    GroupMemberRoadTest::TearDown();
  }

  void MakeFetchers() {
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
      info_fetcher_ = std::make_unique<GroupMemberInfoFetcher>();
      list_fetcher_ = std::make_unique<GroupMemberListFetcher>();
      info_fetcher_->SetBriefUserInfoProvider(&provider_);
      list_fetcher_->SetBriefUserInfoProvider(&provider_);
    }));
  }

  Answer<const Members&> Info(const std::string& group_id, const std::vector<std::string>& user_ids) {
    return OnLogic<const Members&>([&](auto callback) {
      info_fetcher_->GetGroupMembersInfo(group_id, user_ids, std::move(callback));
    });
  }

  Answer<uint64_t, const Members&> Page(const std::string& group_id, uint32_t filter, uint64_t next) {
    return OnLogic<uint64_t, const Members&>([&](auto callback) {
      list_fetcher_->GetGroupMemberList(group_id, filter, next, std::move(callback));
    });
  }

  ProfileProvider provider_;
  std::unique_ptr<GroupMemberInfoFetcher> info_fetcher_;
  std::unique_ptr<GroupMemberListFetcher> list_fetcher_;
};

TEST_F(GroupMemberFetcherRoadTest, InformationInBatchesOfFiftyOneAfterTheOther) {
  std::vector<std::string> users = AddUsers(120);
  std::vector<std::string> everyone = users;
  everyone.push_back("alice");
  messages_->groups().AddGroup("g1", "Public", everyone);
  members_->SetNameCard("g1", "u007", "seven");
  Login("alice");
  SetServerConfig(R"({"request_friendinfo_when_fetching_group_member_list":"1"})");
  MakeFetchers();

  auto all = Info("g1", users);
  ASSERT_EQ(all.code, 0) << all.message;
  EXPECT_EQ(all.message, "OK");
  const Members& members = std::get<0>(all.results);
  ASSERT_EQ(members.size(), 120u);
  std::vector<size_t> batches;
  for (const auto& batch : members_->InfoBatches()) batches.push_back(batch.size());
  EXPECT_EQ(batches, (std::vector<size_t>{50, 50, 20}));
  for (const im::GroupMemberInfo& member : members) {
    ASSERT_FALSE(member.user_id.empty());
    EXPECT_EQ(member.group_id, "g1");
    EXPECT_EQ(member.nick_name, "nick-" + member.user_id);
    // Friend information was asked for, with the remarks.
    EXPECT_EQ(member.friend_remark, "remark-" + member.user_id);
    if (member.user_id == "u007") { EXPECT_EQ(member.name_card, "seven"); }
  }
  // One provider call for all members of the answer.
  EXPECT_EQ(provider_.friend_queries, std::vector<bool>{true});

  // The second batch fails: its code, with the members of the first.
  members_->RefuseInfoFrom(2, 10004);
  auto failed = Info("g1", users);
  EXPECT_EQ(failed.code, 10004);
  EXPECT_EQ(failed.message, "refused");
  EXPECT_EQ(std::get<0>(failed.results).size(), 50u);
  members_->RefuseInfoFrom(0, 0);

  // A user without a tiny ID is not asked for; nobody converting is 7003.
  const size_t requests = members_->Requests("info");
  auto unknown = Info("g1", {"nobody"});
  EXPECT_EQ(unknown.code, 7003);
  EXPECT_EQ(unknown.message, "id convert failed");
  EXPECT_EQ(members_->Requests("info"), requests);
  auto mixed = Info("g1", {"nobody", "u001"});
  ASSERT_EQ(mixed.code, 0) << mixed.message;
  ASSERT_EQ(std::get<0>(mixed.results).size(), 1u);
  EXPECT_EQ(members_->InfoBatches().back(), std::vector<uint64_t>{std::get<0>(mixed.results)[0].tiny_id});

  // Nothing comes back for a non-member; a failing provider leaves the
  // profiles out but still answers 0.
  EXPECT_EQ(Info("g1", {"bob"}).message, "no member info responsed");
  provider_.fail = true;
  auto without = Info("g1", {"u002"});
  EXPECT_EQ(without.code, 0);
  EXPECT_EQ(without.message, "userinfo get failed");
  ASSERT_EQ(std::get<0>(without.results).size(), 1u);
  EXPECT_TRUE(std::get<0>(without.results)[0].nick_name.empty());
  EXPECT_EQ(Info("", {"u002"}).code, 6017);
  EXPECT_EQ(Info("g1", {}).code, 6017);
  EXPECT_EQ(info_fetcher_->pending_tasks(), 0u);
}

TEST_F(GroupMemberFetcherRoadTest, ListPagesFollowTheNextSequenceAndTheCommandsOfTheGroupKind) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob", "carol"});
  groups_->SetOwner("g1", "carol");
  messages_->groups().AddGroup("@QRV#_c1", "Community", {"alice", "bob"});
  members_->SetPageSize(2);
  members_->SetOnline("bob", true);
  Login("alice");
  MakeFetchers();

  auto first = Page("g1", 1, 0);
  ASSERT_EQ(first.code, 0) << first.message;
  EXPECT_EQ(first.message, "OK");
  EXPECT_EQ(std::get<0>(first.results), 2u);
  const Members& page = std::get<1>(first.results);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].user_id, "alice");
  EXPECT_EQ(page[0].role, 200u);
  EXPECT_FALSE(page[0].is_online);
  EXPECT_EQ(page[1].user_id, "bob");
  EXPECT_TRUE(page[1].is_online);
  EXPECT_EQ(page[1].nick_name, "nick-bob");
  // Without the configuration value, no friend information.
  EXPECT_EQ(provider_.friend_queries, std::vector<bool>{false});
  auto second = Page("g1", 1, 2);
  ASSERT_EQ(second.code, 0);
  EXPECT_EQ(std::get<0>(second.results), 0u);
  ASSERT_EQ(std::get<1>(second.results).size(), 1u);
  EXPECT_EQ(std::get<1>(second.results)[0].role, 400u);
  EXPECT_EQ(members_->Requests("list"), 2u);

  // Filters: the owner only; administrators (none): an empty page.
  auto owner = Page("g1", 2, 0);
  ASSERT_EQ(std::get<1>(owner.results).size(), 1u);
  EXPECT_EQ(std::get<1>(owner.results)[0].user_id, "carol");
  auto admins = Page("g1", 3, 0);
  EXPECT_EQ(admins.code, 0);
  EXPECT_EQ(admins.message, "no group member");
  EXPECT_TRUE(std::get<1>(admins.results).empty());

  // A community's pages and information go out as "million_group_open_svc".
  const size_t million = groups_->Requests("million_group_open_svc.get_group_info");
  EXPECT_EQ(std::get<1>(Page("@QRV#_c1", 1, 0).results).size(), 2u);
  EXPECT_EQ(std::get<0>(Info("@QRV#_c1", {"bob"}).results).size(), 1u);
  EXPECT_EQ(groups_->Requests("million_group_open_svc.get_group_info"), million + 2);
  EXPECT_EQ(groups_->Requests("group_open_svc.get_group_info"), 0u);

  // Refused: not a member of the group; no group ID.
  messages_->groups().AddGroup("closed", "Public", {"bob"});
  auto refused = Page("closed", 1, 0);
  EXPECT_EQ(refused.code, 10010);
  EXPECT_TRUE(std::get<1>(refused.results).empty());
  EXPECT_EQ(Page("", 1, 0).code, 6017);
}

}  // namespace
}  // namespace group_test
