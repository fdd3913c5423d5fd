// Group members through the engine, its group manager and the local test
// service: member-list pages stored and then served from the table while
// fresh, the search of stored members (and profile changes reaching them),
// member changes under the service's role rules, and the online count with
// its cache.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/group/member/group_member_logic.h"
#include "core/group/member/group_member_storage.h"
#include "core/model/user/user_info_item.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "tests/group/group_member_road_fixture.h"

namespace group_test {
namespace {

using Members = std::vector<im::GroupMemberInfo>;
using Found = std::map<std::string, Members>;

std::vector<std::string> UserIDs(const Members& members) {
  std::vector<std::string> ids;
  for (const im::GroupMemberInfo& member : members) ids.push_back(member.user_id);
  return ids;
}

class GroupMemberLogicRoadTest : public GroupMemberRoadTest {
 protected:
  // Asks again (each ask a round trip through the logic and database
  // threads, behind the writes queued before it) until |done| holds or ten
  // seconds have passed: a change told by the server as a tip arrives on
  // its own, after the answer, later still on a loaded machine.
  static bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      if (done()) return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // Every page from the first until the server's next sequence is 0.
  Members ListAll(const std::string& group_id, size_t* pages) {
    Members all;
    uint64_t next = 0;
    *pages = 0;
    do {
      auto page = Call<uint64_t, const Members&>(
          [&](auto cb) { engine_->GetGroupMemberList(group_id, 1, next, cb); });
      EXPECT_EQ(page.code, 0) << page.message;
      if (page.code != 0 || ++*pages > 10) break;
      next = std::get<0>(page.results);
      for (const im::GroupMemberInfo& member : std::get<1>(page.results)) all.push_back(member);
    } while (next != 0);
    return all;
  }

  Answer<const Members&> Info(const std::string& group_id, const std::vector<std::string>& user_ids) {
    return Call<const Members&>([&](auto cb) { engine_->GetGroupMembersInfo(group_id, user_ids, cb); });
  }

  Answer<> Set(const std::string& group_id, const std::string& user_id, uint32_t flag,
               const std::function<void(im::GroupMemberInfo*)>& fill) {
    im::GroupMemberInfoModifyParam param;
    param.member_info.group_id = group_id;
    param.member_info.user_id = user_id;
    param.modify_flag = flag;
    fill(&param.member_info);
    return Call<>([&](auto cb) { engine_->SetGroupMemberInfo(param, cb); });
  }

  Answer<const Found&> Search(std::vector<std::string> keywords, std::vector<uint32_t> fields) {
    im::GroupMemberSearchParam param;
    param.keyword_list = std::move(keywords);
    param.search_field_list = std::move(fields);
    return Call<const Found&>([&](auto cb) { engine_->SearchGroupMembers(param, cb); });
  }

  void SetMemberExpirySeconds(uint32_t seconds) {
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
      SystemConfig* config = SystemConfig::GetInstance();
      config->SetGroupExpiredSeconds(config->GetGroupInfoExpiredSeconds(), seconds,
                                     config->GetAVChatRoomInfoExpiredSeconds());
    }));
  }
};

TEST_F(GroupMemberLogicRoadTest, ListInPagesThenInformationFromTheTableByFreshness) {
  std::vector<std::string> users = AddUsers(5);
  std::vector<std::string> everyone = {"alice", "bob", "carol"};
  everyone.insert(everyone.end(), users.begin(), users.end());
  messages_->groups().AddGroup("g1", "Public", everyone);
  groups_->SetOwner("g1", "alice");
  members_->SetNameCard("g1", "carol", "Caro");
  members_->SetPageSize(3);
  Login("alice");

  size_t pages = 0;
  Members all = ListAll("g1", &pages);
  EXPECT_EQ(pages, 3u);
  EXPECT_EQ(UserIDs(all), everyone);

  // Stored by the pages: served from the table, no request.
  const size_t before = members_->Requests("info");
  auto stored = Info("g1", {"carol", "bob"});
  ASSERT_EQ(stored.code, 0) << stored.message;
  ASSERT_EQ(std::get<0>(stored.results).size(), 2u);
  EXPECT_EQ(members_->Requests("info"), before);
  for (const im::GroupMemberInfo& member : std::get<0>(stored.results)) {
    if (member.user_id == "carol") { EXPECT_EQ(member.name_card, "Caro"); }
  }

  // A member not stored yet: only it is fetched, after the stored ones.
  std::vector<std::string> late = AddUsers(2, 5);
  for (const std::string& user : late) messages_->groups().AddMember("g1", user);
  auto mixed = Info("g1", {late[0], "bob"});
  ASSERT_EQ(mixed.code, 0) << mixed.message;
  EXPECT_EQ(UserIDs(std::get<0>(mixed.results)), (std::vector<std::string>{"bob", late[0]}));
  ASSERT_EQ(members_->Requests("info"), before + 1);
  EXPECT_EQ(members_->InfoBatches().back().size(), 1u);

  // Stale rows are fetched again: all of them in one request.
  members_->SetNameCard("g1", "carol", "Carol B.");
  SetMemberExpirySeconds(0);
  auto stale = Info("g1", {"carol", "bob"});
  ASSERT_EQ(stale.code, 0);
  EXPECT_EQ(members_->Requests("info"), before + 2);
  EXPECT_EQ(members_->InfoBatches().back().size(), 2u);
  for (const im::GroupMemberInfo& member : std::get<0>(stale.results)) {
    if (member.user_id == "carol") { EXPECT_EQ(member.name_card, "Carol B."); }
  }

  // Nothing stored and the fetch refused: the fetch's failure.
  members_->RefuseInfoFrom(1, 10004);
  EXPECT_EQ(Info("g1", {"u003"}).code, 10004);
  // A fresh row and a refused fetch: the row, with 0 "OK".
  SetMemberExpirySeconds(3600);
  auto kept = Info("g1", {"bob", late[1]});
  EXPECT_EQ(kept.code, 0);
  EXPECT_EQ(UserIDs(std::get<0>(kept.results)), std::vector<std::string>{"bob"});
  members_->RefuseInfoFrom(0, 0);

  // Empty IDs are refused without a lookup.
  auto no_group = Call<uint64_t, const Members&>([&](auto cb) { engine_->GetGroupMemberList("", 1, 0, cb); });
  EXPECT_EQ(no_group.code, 6017);
  EXPECT_EQ(no_group.message, "invalid params");
  EXPECT_EQ(Info("g1", {}).code, 6017);
  EXPECT_EQ(Info("", {"bob"}).message, "invalid params");

  // A group whose type cannot be found.
  auto unknown = Call<uint64_t, const Members&>([&](auto cb) { engine_->GetGroupMemberList("nowhere", 1, 0, cb); });
  EXPECT_NE(unknown.code, 0);
  EXPECT_EQ(unknown.message, "get group type failed");
}

TEST_F(GroupMemberLogicRoadTest, SearchOfStoredMembersAndProfileChanges) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob", "carol"});
  members_->SetNameCard("g1", "bob", "builder");
  Login("alice");
  size_t pages = 0;
  ASSERT_EQ(ListAll("g1", &pages).size(), 3u);

  // Keywords are trimmed and empty ones dropped; either keyword matches.
  auto found = Search({" car ", "", "build"}, {1, 8});
  ASSERT_EQ(found.code, 0) << found.message;
  ASSERT_EQ(std::get<0>(found.results).count("g1"), 1u);
  Members hits = std::get<0>(found.results).at("g1");
  std::vector<std::string> ids = UserIDs(hits);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"bob", "carol"}));
  // Nothing found is an empty success.
  auto none = Search({"zzz"}, {1});
  EXPECT_EQ(none.code, 0);
  EXPECT_TRUE(std::get<0>(none.results).empty());

  const struct {
    std::vector<std::string> keywords;
    std::vector<uint32_t> fields;
    const char* message;
  } refused[] = {
      {{"a"}, {16}, "search field is invalid"},
      {{" ", ""}, {1}, "after trim, keyword_list is invalid"},
      {{"a", "b", "c", "d", "e", "f"}, {1}, "after trim, keyword_list is invalid"},
  };
  for (const auto& r : refused) {
    auto answer = Search(r.keywords, r.fields);
    EXPECT_EQ(answer.code, 6017) << r.message;
    EXPECT_EQ(answer.message, r.message);
  }

  // A profile change reaches the stored rows only when the server asks for it.
  auto post_nick = [&](const std::string& nick) {
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
      im::UserInfoItem item;
      item.user_id = "carol";
      item.tag = "Tag_Profile_IM_Nick";
      item.value_type = im::UserInfoItem::kValueTypeString;
      item.string_value = nick;
      GroupMemberLogic::UserProfileChanges changes{{"carol", {item}}};
      NotifyCenter::GetInstance()->Post(GroupMemberLogic::kProfileChangedEvent, changes, false);
    }));
  };
  post_nick("Zelda");
  EXPECT_TRUE(std::get<0>(Search({"Zelda"}, {2}).results).empty());
  SetServerConfig(R"({"update_userinfo_when_fetching_group_member_list":"1"})");
  post_nick("Zelda");
  EXPECT_TRUE(Eventually([&] { return !std::get<0>(Search({"Zelda"}, {2}).results).empty(); }));
}

TEST_F(GroupMemberLogicRoadTest, ChangesFollowTheRolesAnAdministratorMayMute) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob", "carol"});
  groups_->SetOwner("g1", "alice");
  std::vector<std::pair<std::string, uint32_t>> options;
  std::mutex options_mutex;
  static int owner = 0;

  Login("bob");
  // A common member may not change roles or mute.
  EXPECT_EQ(Set("g1", "carol", 0x2, [](auto* m) { m->role = 300; }).code, 10004);
  EXPECT_EQ(Set("g1", "carol", 0x4, [](auto* m) { m->shutup_time = 600; }).code, 10004);
  EXPECT_EQ(members_->ShutupTime("g1", "carol"), 0u);
  // Refused before anything is sent.
  const size_t sent = members_->Requests("modify");
  EXPECT_EQ(Set("g1", "nobody", 0x8, [](auto* m) { m->name_card = "x"; }).code, 10012);
  EXPECT_EQ(Set("g1", "carol", 0, [](auto*) {}).code, 6017);
  EXPECT_EQ(Set("", "carol", 0x8, [](auto*) {}).code, 6017);
  EXPECT_EQ(members_->Requests("modify"), sent);
  Logout();

  Login("alice");
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    NotifyCenter::GetInstance()->Register(
        GroupMemberLogic::kReceiveOptionEvent, &owner,
        base::BindRepeating(
            [](std::vector<std::pair<std::string, uint32_t>>* options, std::mutex* mutex, const std::string& id,
               uint32_t option) {
              std::lock_guard<std::mutex> lock(*mutex);
              options->emplace_back(id, option);
            },
            &options, &options_mutex));
  }));
  auto promoted = Set("g1", "bob", 0x2, [](auto* m) { m->role = 300; });
  ASSERT_EQ(promoted.code, 0) << promoted.message;
  EXPECT_EQ(promoted.message, "OK");
  EXPECT_TRUE(groups_->IsAdministrator("g1", "bob"));
  // Its own receive option: event 10018 for the group.
  ASSERT_EQ(Set("g1", "alice", 0x1, [](auto* m) { m->message_receive_option = 2; }).code, 0);
  {
    std::lock_guard<std::mutex> lock(options_mutex);
    EXPECT_EQ(options, (std::vector<std::pair<std::string, uint32_t>>{{"g1", 2}}));
  }
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(
      engine_, [&] { NotifyCenter::GetInstance()->Unregister(GroupMemberLogic::kReceiveOptionEvent, &owner); }));
  Logout();

  // Now an administrator, bob mutes carol and the stored row follows.
  Login("bob");
  size_t pages = 0;
  ASSERT_EQ(ListAll("g1", &pages).size(), 3u);
  ASSERT_EQ(Set("g1", "carol", 0x4, [](auto* m) { m->shutup_time = 600; }).code, 0);
  EXPECT_EQ(members_->ShutupTime("g1", "carol"), 600u);
  // But not the owner.
  EXPECT_EQ(Set("g1", "alice", 0x4, [](auto* m) { m->shutup_time = 600; }).code, 10004);
  const size_t fetched = members_->Requests("info");
  ASSERT_TRUE(Eventually([&] {
    auto carol = Info("g1", {"carol"});
    return carol.code == 0 && std::get<0>(carol.results).size() == 1 &&
           std::get<0>(carol.results)[0].shutup_time == 600;
  }));
  EXPECT_EQ(members_->Requests("info"), fetched);

  // Custom fields: a change names some keys, the stored others stay.
  ASSERT_EQ(Set("g1", "bob", 0x10, [](auto* m) { m->custom_info = {{"a", "1"}, {"b", "1"}}; }).code, 0);
  ASSERT_EQ(Set("g1", "bob", 0x10, [](auto* m) { m->custom_info = {{"b", "2"}}; }).code, 0);
  const std::map<std::string, std::string> merged = {{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(members_->CustomInfo("g1", "bob"), merged);
  EXPECT_TRUE(Eventually([&] {
    auto bob = Info("g1", {"bob"});
    return bob.code == 0 && std::get<0>(bob.results).size() == 1 && std::get<0>(bob.results)[0].custom_info == merged;
  }));
}

TEST_F(GroupMemberLogicRoadTest, OnlineCountComesFromTheCacheUntilTheNextLogin) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob", "carol"});
  members_->SetOnline("bob", true);
  members_->SetOnline("carol", true);
  Login("alice");
  auto count = [&](const std::string& group_id) {
    return Call<uint32_t>([&](auto cb) { engine_->GetGroupOnlineMemberCount(group_id, cb); });
  };
  auto first = count("g1");
  ASSERT_EQ(first.code, 0) << first.message;
  EXPECT_EQ(std::get<0>(first.results), 2u);
  members_->SetOnline("alice", true);
  EXPECT_EQ(std::get<0>(count("g1").results), 2u);
  EXPECT_EQ(members_->Requests("online"), 1u);

  Logout();
  Login("alice");
  EXPECT_EQ(std::get<0>(count("g1").results), 3u);
  EXPECT_EQ(members_->Requests("online"), 2u);

  auto empty = count("");
  EXPECT_EQ(empty.code, 6017);
  EXPECT_EQ(empty.message, "invalid group id");

  // A group that cannot be found is not counted.
  auto missing = count("nowhere");
  EXPECT_NE(missing.code, 0);
  EXPECT_EQ(std::get<0>(missing.results), 0u);
  EXPECT_EQ(members_->Requests("online"), 2u);
}

TEST_F(GroupMemberLogicRoadTest, TheOnlineCountCacheKeepsItsLimit) {
  for (const char* group_id : {"g1", "g2", "g3"}) messages_->groups().AddGroup(group_id, "Public", {"alice"});
  Login("alice");
  std::unique_ptr<GroupMemberLogic> logic;
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] { logic = std::make_unique<GroupMemberLogic>(2); }));
  auto count = [&](const std::string& group_id) {
    return OnLogic<uint32_t>([&](auto callback) { logic->GetOnlineMemberCount(group_id, std::move(callback)); });
  };
  for (const char* group_id : {"g1", "g2", "g3"}) ASSERT_EQ(count(group_id).code, 0);
  EXPECT_EQ(members_->Requests("online"), 3u);
  EXPECT_EQ(logic->online_count_cache_size(), 2u);
  // The newest stays cached; the oldest made room.
  EXPECT_EQ(count("g3").code, 0);
  EXPECT_EQ(members_->Requests("online"), 3u);
  EXPECT_EQ(count("g1").code, 0);
  EXPECT_EQ(members_->Requests("online"), 4u);
  EXPECT_EQ(logic->online_count_cache_size(), 2u);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] { logic.reset(); }));
}

class SelfChanges : public GroupMemberLogicDelegate {
 public:
  void OnUpdateGroupSelfInfo(const im::GroupMemberInfoModifyParam& param) override {
    changed.push_back(param.member_info.user_id + ":" + param.member_info.name_card);
  }
  std::vector<std::string> changed;
};

TEST_F(GroupMemberLogicRoadTest, OnlyTheLoginUsersOwnChangeReachesTheDelegate) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob"});
  groups_->SetOwner("g1", "alice");
  Login("alice");
  SelfChanges delegate;
  std::unique_ptr<GroupMemberLogic> logic;
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    logic = std::make_unique<GroupMemberLogic>();
    logic->SetDelegate(&delegate);
  }));
  auto set_card = [&](const std::string& user_id, const std::string& card) {
    return OnLogic<>([&](auto callback) {
      im::GroupMemberInfoModifyParam param;
      param.member_info.group_id = "g1";
      param.member_info.user_id = user_id;
      param.member_info.name_card = card;
      param.modify_flag = 0x8;
      logic->SetGroupMemberInfo(param, std::move(callback));
    });
  };
  EXPECT_EQ(set_card("alice", "A").code, 0);
  // Without a storage the change is still answered; only the write is lost.
  EXPECT_EQ(set_card("bob", "B").code, 0);
  EXPECT_EQ(members_->NameCard("g1", "bob"), "B");
  // Answered after a logout (asked in the same turn): the caller hears it,
  // the next login's self record does not.
  auto late = OnLogic<>([&](auto callback) {
    im::GroupMemberInfoModifyParam param;
    param.member_info.group_id = "g1";
    param.member_info.user_id = "alice";
    param.member_info.name_card = "late";
    param.modify_flag = 0x8;
    logic->SetGroupMemberInfo(param, std::move(callback));
    logic->OnLogout();
    logic->OnLogin();
  });
  EXPECT_EQ(late.code, 0);
  EXPECT_EQ(members_->NameCard("g1", "alice"), "late");
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] { logic.reset(); }));
  EXPECT_EQ(delegate.changed, std::vector<std::string>{"alice:A"});
}

TEST_F(GroupMemberLogicRoadTest, AStoredMembersReadUnderWayAtLogoutIsAnsweredOnce) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob"});
  Login("alice");
  std::shared_ptr<GroupMemberStorage> storage;
  std::unique_ptr<GroupMemberLogic> logic;
  std::vector<int32_t> codes;
  // The read is still in the table when the storage and the logic log out
  // (in the same turn): the storage drops it, the logic answers it.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    storage = std::make_shared<GroupMemberStorage>();
    logic = std::make_unique<GroupMemberLogic>();
    logic->SetGroupMemberStorage(storage);
    logic->GetGroupMembersInfo("g1", {"bob"}, false,
                               base::BindOnce([](std::vector<int32_t>* codes, int32_t code, const std::string&,
                                                 const Members&) { codes->push_back(code); },
                                              &codes));
    storage->OnLogout();
    logic->OnLogout();
  }));
  // A later read of the table comes back behind the dropped one, which then
  // brings no second answer.
  auto later = OnLogic<const Members&>(
      [&](auto callback) { storage->GetGroupMemberList("g1", {"bob"}, std::move(callback)); });
  ASSERT_TRUE(later.answered);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    EXPECT_EQ(codes, std::vector<int32_t>{7009});
    logic.reset();
    storage.reset();
  }));
}

TEST_F(GroupMemberLogicRoadTest, ASearchUnderWayAtLogoutIsAnsweredOnceAndNotInTheNextSession) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob"});
  Login("alice");
  size_t pages = 0;
  ListAll("g1", &pages);
  std::shared_ptr<GroupMemberStorage> storage;
  std::unique_ptr<GroupMemberLogic> logic;
  std::vector<int32_t> codes;
  std::vector<int32_t> storage_codes;
  // The logic's search and one straight on the storage are both in the
  // table when logout comes in the same turn.
  im::GroupMemberSearchParam param;
  param.group_id_list = {"g1"};
  param.keyword_list = {"bob"};
  param.search_field_list = {GroupMemberStorage::kSearchUserID};
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    storage = std::make_shared<GroupMemberStorage>();
    logic = std::make_unique<GroupMemberLogic>();
    logic->SetGroupMemberStorage(storage);
    logic->SearchGroupMembers(param, base::BindOnce([](std::vector<int32_t>* codes, int32_t code,
                                                       const std::string&, const Found&) { codes->push_back(code); },
                                                    &codes));
    storage->SearchGroupMembers(param.group_id_list, param.keyword_list, GroupMemberStorage::kSearchUserID,
                                base::BindOnce([](std::vector<int32_t>* codes, int32_t code, const std::string&,
                                                  const Found&) { codes->push_back(code); },
                                               &storage_codes));
    storage->OnLogout();
    logic->OnLogout();
  }));
  // A later search comes back behind the dropped ones, which then bring no
  // answer into the next session.
  auto later = OnLogic<const Found&>([&](auto callback) {
    storage->SearchGroupMembers({"g1"}, {"bob"}, GroupMemberStorage::kSearchUserID, std::move(callback));
  });
  ASSERT_TRUE(later.answered);
  EXPECT_EQ(std::get<0>(later.results).count("g1"), 1u);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    EXPECT_EQ(codes, std::vector<int32_t>{7009});
    EXPECT_TRUE(storage_codes.empty());
    logic.reset();
    storage.reset();
  }));
}

TEST_F(GroupMemberLogicRoadTest, MembersFetchedForAnEarlierLoginAreNotStored) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob"});
  Login("alice");
  std::shared_ptr<GroupMemberStorage> storage;
  std::unique_ptr<GroupMemberLogic> logic;
  auto codes = std::make_shared<std::vector<int32_t>>();
  auto answers = std::make_shared<std::atomic<int>>(0);
  // A list page is on the wire when the user logs out; the next login
  // begins before it comes back.
  members_->Hold(true);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    storage = std::make_shared<GroupMemberStorage>();
    logic = std::make_unique<GroupMemberLogic>();
    logic->SetGroupMemberStorage(storage);
    logic->GetGroupMemberList(
        "g1", 1, 0,
        base::BindOnce(
            [](std::shared_ptr<std::vector<int32_t>> codes, std::shared_ptr<std::atomic<int>> answers, int32_t code,
               const std::string&, uint64_t, const Members&) {
              codes->push_back(code);
              ++*answers;
              nerova::testing::EngineWaiters().Changed();
            },
            codes, answers));
  }));
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return members_->Held() == 1; }));
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    storage->OnLogout();
    logic->OnLogout();
    storage->OnLogin();
    logic->OnLogin();
  }));
  members_->Hold(false);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() == 1; }));
  // Its members are not in the table the next login reads.
  auto stored = OnLogic<const Members&>(
      [&](auto callback) { storage->GetGroupMemberList("g1", {"alice", "bob"}, std::move(callback)); });
  ASSERT_TRUE(stored.answered);
  EXPECT_EQ(stored.code, 7011);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    EXPECT_EQ(*codes, std::vector<int32_t>{7009});
    logic.reset();
    storage.reset();
  }));
}

TEST_F(GroupMemberLogicRoadTest, QuickCustomFieldChangesKeepEachOthersKeys) {
  messages_->groups().AddGroup("g1", "Public", {"alice", "bob"});
  Login("alice");
  SetMemberExpirySeconds(3600);
  size_t pages = 0;
  ASSERT_EQ(ListAll("g1", &pages).size(), 2u);
  std::shared_ptr<GroupMemberStorage> storage;
  std::unique_ptr<GroupMemberLogic> logic;
  auto answers = std::make_shared<std::atomic<int>>(0);
  auto change = [&](std::map<std::string, std::string> custom) {
    im::GroupMemberInfoModifyParam param;
    param.member_info.group_id = "g1";
    param.member_info.user_id = "alice";
    param.member_info.custom_info = std::move(custom);
    param.modify_flag = 0x10;
    logic->SetGroupMemberInfo(param, base::BindOnce(
                                         [](std::shared_ptr<std::atomic<int>> answers, int32_t code,
                                            const std::string&) {
                                           EXPECT_EQ(code, 0);
                                           ++*answers;
                                           nerova::testing::EngineWaiters().Changed();
                                         },
                                         answers));
  };
  // Both answers come back together, so that the second change's merge
  // would read the row before the first one's is written.
  members_->Hold(true);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    storage = std::make_shared<GroupMemberStorage>();
    logic = std::make_unique<GroupMemberLogic>();
    logic->SetGroupMemberStorage(storage);
    change({{"a", "1"}, {"b", "1"}});
    change({{"b", "2"}});
  }));
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return members_->Held() == 2; }));
  members_->Hold(false);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() == 2; }));
  const std::map<std::string, std::string> merged = {{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(members_->CustomInfo("g1", "alice"), merged);
  EXPECT_TRUE(Eventually([&] {
    auto stored = OnLogic<const Members&>(
        [&](auto callback) { storage->GetGroupMemberList("g1", {"alice"}, std::move(callback)); });
    return stored.code == 0 && std::get<0>(stored.results).size() == 1 &&
           std::get<0>(stored.results)[0].custom_info == merged;
  }));
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    logic.reset();
    storage.reset();
  }));
}

}  // namespace
}  // namespace group_test
