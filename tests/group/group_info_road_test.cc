// The joined-group list and group information through the engine against
// the local test service: the list in pages for normal groups and
// communities, information fetched in batches of 50 and then served from the
// table while fresh, the public information of groups the user is not in,
// and the change events that a refresh compares out of the stored rows.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/group/info/group_info_logic.h"
#include "core/group/manager/group_manager.h"
#include "platform/base/bind.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {
namespace {

using Infos = std::vector<im::GroupInfo>;
using InfoGetResults = std::vector<im::GroupInfoGetResult>;

std::vector<std::string> GroupIdsOf(const Infos& infos) {
  std::vector<std::string> ids;
  for (const im::GroupInfo& info : infos) ids.push_back(info.group_id);
  return ids;
}

std::string NumberedGroupId(int i) {
  std::string id = std::to_string(i);
  return "g" + std::string(3 - id.size(), '0') + id;
}

TEST_F(GroupRoadTest, JoinedListComesInPagesAndThenFromTheTable) {
  for (int i = 0; i < 7; ++i) {
    messages_->groups().AddGroup(NumberedGroupId(i), "Public", {"alice", "bob"});
    groups_->SetName(NumberedGroupId(i), "name" + std::to_string(i));
    groups_->SetOwner(NumberedGroupId(i), "bob");
  }
  messages_->groups().AddGroup("@QRV#_c1", "Community", {"alice"});
  messages_->groups().AddGroup("other", "Public", {"bob"});
  groups_->SetListPageSize(3);
  Login("alice");
  // The synchronisation after login fetched the list once already.
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil(
      [&] { return groups_->Requests("group_open_tcp_svc.get_group_list") >= 3; }));
  const size_t normal_pages = groups_->Requests("group_open_tcp_svc.get_group_list");
  EXPECT_EQ(normal_pages, 3u);
  EXPECT_EQ(groups_->Requests("million_group_open_tcp_svc.get_group_list"), 1u);

  auto list = Call<const Infos&>([&](auto cb) { engine_->GetJoinedGroupList(cb); });
  ASSERT_EQ(list.code, 0) << list.message;
  const Infos& groups = std::get<0>(list.results);
  std::vector<std::string> expected = {"@QRV#_c1"};
  for (int i = 0; i < 7; ++i) expected.push_back(NumberedGroupId(i));
  std::vector<std::string> ids = GroupIdsOf(groups);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, expected);
  for (const im::GroupInfo& info : groups) {
    if (info.group_id == NumberedGroupId(2)) {
      EXPECT_EQ(info.group_name, "name2");
      EXPECT_EQ(info.owner_user_id, "bob");
      EXPECT_EQ(info.self_member_info.role, 200u);
      EXPECT_NE(info.last_update_time, 0u);
    }
  }
  // Served from the table: no further page was asked for.
  EXPECT_EQ(groups_->Requests("group_open_tcp_svc.get_group_list"), normal_pages);
}

TEST_F(GroupRoadTest, InformationInBatchesOfFiftyThenFromTheTable) {
  std::vector<std::string> ids;
  for (int i = 0; i < 120; ++i) {
    ids.push_back(NumberedGroupId(i));
    // Groups the list does not report yet: alice joins them later.
    messages_->groups().AddGroup(NumberedGroupId(i), "Public", {"bob"});
    groups_->SetName(NumberedGroupId(i), "n" + std::to_string(i));
  }
  messages_->groups().AddGroup("closed", "Private", {"bob"});
  groups_->SetName("closed", "secret");
  Login("alice");
  for (const std::string& id : ids) messages_->groups().AddMember(id, "alice");

  const size_t before = groups_->Requests("group_open_svc.get_group_info");
  auto first = Call<const InfoGetResults&>([&](auto cb) { engine_->GetGroupsInfo(ids, cb); });
  ASSERT_EQ(first.code, 0) << first.message;
  ASSERT_EQ(std::get<0>(first.results).size(), 120u);
  std::vector<std::vector<std::string>> asked = groups_->AskedGroups("group_open_svc.get_group_info");
  ASSERT_EQ(asked.size() - before, 3u);
  EXPECT_EQ(asked[before].size(), 50u);
  EXPECT_EQ(asked[before + 1].size(), 50u);
  EXPECT_EQ(asked[before + 2].size(), 20u);
  for (const im::GroupInfoGetResult& result : std::get<0>(first.results)) {
    EXPECT_EQ(result.result_code, 0);
    EXPECT_EQ(result.group_info.group_name, "n" + std::to_string(std::stoi(result.group_id.substr(1))));
  }

  // Fresh rows come from the table; a group alice is not in comes with its
  // public information only; an unknown one with the server's code.
  auto second = Call<const InfoGetResults&>([&](auto cb) { engine_->GetGroupsInfo({NumberedGroupId(5), "closed", "nothing"}, cb); });
  ASSERT_EQ(second.code, 0) << second.message;
  asked = groups_->AskedGroups("group_open_svc.get_group_info");
  EXPECT_EQ(asked.back(), (std::vector<std::string>{"closed", "nothing"}));
  EXPECT_EQ(groups_->AskedGroups("group_open_svc.get_group_public_info").back(),
            std::vector<std::string>{"closed"});
  std::map<std::string, im::GroupInfoGetResult> by_id;
  for (const auto& result : std::get<0>(second.results)) by_id[result.group_id] = result;
  ASSERT_EQ(by_id.size(), 3u);
  EXPECT_EQ(by_id[NumberedGroupId(5)].group_info.group_name, "n5");
  EXPECT_EQ(by_id["closed"].result_code, 0);
  EXPECT_EQ(by_id["closed"].group_info.group_name, "secret");
  EXPECT_EQ(by_id["closed"].group_info.self_member_info.role, 0u);
  EXPECT_EQ(by_id["nothing"].result_code, static_cast<int32_t>(nerova::testing::GroupService::kNotFoundCode));
}

// A joined-list call answered later: its code and sorted group IDs, once
// it answered.
struct LateList {
  std::mutex mutex;
  std::optional<std::vector<std::string>> ids;
  int32_t code = -1;

  static void Record(std::shared_ptr<LateList> list, int32_t code, const std::string&, const Infos& groups) {
    std::vector<std::string> ids = GroupIdsOf(groups);
    std::sort(ids.begin(), ids.end());
    {
      std::lock_guard<std::mutex> lock(list->mutex);
      list->code = code;
      list->ids = std::move(ids);
    }
    nerova::testing::EngineWaiters().Changed();
  }
  bool answered() {
    std::lock_guard<std::mutex> lock(mutex);
    return ids.has_value();
  }
  // Waits for the answer: the IDs, or {"<none>"} without one.
  std::vector<std::string> Wait() {
    nerova::testing::EngineWaiters().WaitUntil([this] { return answered(); });
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(code, 0);
    return ids.value_or(std::vector<std::string>{"<none>"});
  }
};

std::shared_ptr<LateList> AppListCall(im::IMEngine* engine) {
  auto list = std::make_shared<LateList>();
  engine->GetJoinedGroupList([list](int32_t code, const std::string& message, const Infos& groups) {
    LateList::Record(list, code, message, groups);
  });
  return list;
}

std::string CreateGroup(im::IMEngine* engine) {
  im::GroupInfo info;
  info.group_type = "Public";
  info.group_name = "new";
  auto created = Call<const std::string&>([&](auto cb) { engine->CreateGroup(info, {}, cb); });
  EXPECT_EQ(created.code, 0) << created.message;
  return std::get<0>(created.results);
}

// The server answers a list asked for before the user created one group
// and left another only after both: the created group stays joined, the
// left one left, and an app's call made after both waits for a list that
// knows of them instead of sharing the stale one.
TEST_F(GroupRoadTest, AStaleJoinedListKeepsWhatWasJoinedAndLeftSince) {
  messages_->groups().AddGroup("kept", "Public", {"alice", "bob"});
  messages_->groups().AddGroup("left", "Public", {"alice", "bob"});
  auto joined_ids = [this] {
    std::set<std::string> ids;
    EXPECT_TRUE(nerova::testing::RunOnEngineLogicThread(
        engine_, [&] { ids = manager()->info_logic().joined_group_ids(); }));
    return ids;
  };
  Login("alice");
  groups_->Hold("group_open_tcp_svc.get_group_list", true);
  auto early = std::make_shared<LateList>();
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(
      engine_, [&] { manager()->GetJoinedGroupList(true, base::BindOnce(&LateList::Record, early)); }));
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return groups_->Held() >= 1; }));

  const std::string made = CreateGroup(engine_);
  ASSERT_FALSE(made.empty());
  ASSERT_EQ(Call<>([&](auto cb) { engine_->QuitGroup("left", cb); }).code, 0);
  // Until the created group's information is back and it counts as joined.
  auto worked_off = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] {
    engine_->PostDelayedTask(0, [worked_off, made](int32_t, const std::string&) {
      *worked_off = manager()->info_logic().joined_group_ids().count(made) != 0;
      if (*worked_off) nerova::testing::EngineWaiters().Changed();
    });
    return worked_off->load();
  }));
  auto later = AppListCall(engine_);

  groups_->Hold("group_open_tcp_svc.get_group_list", false);
  // The early call's stale list is answered as the user's groups are now.
  const std::vector<std::string> expected = Sorted({"kept", made});
  EXPECT_EQ(early->Wait(), expected);
  EXPECT_EQ(later->Wait(), expected);
  EXPECT_EQ(joined_ids(), std::set<std::string>(expected.begin(), expected.end()));
  EXPECT_EQ(AppListCall(engine_)->Wait(), expected);
}

// A list call made while a created group's information is still on its
// way answers once it is there, with the group.
TEST_F(GroupRoadTest, AListCallWaitsForAGroupBeingJoined) {
  messages_->groups().AddGroup("kept", "Public", {"alice"});
  Login("alice");
  groups_->Hold("group_open_svc.get_group_info", true);
  const std::string made = CreateGroup(engine_);
  ASSERT_FALSE(made.empty());
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return groups_->Held() >= 1; }));
  auto list = AppListCall(engine_);
  groups_->Hold("group_open_svc.get_group_info", false);
  EXPECT_EQ(list->Wait(), Sorted({"kept", made}));
}

TEST_F(GroupRoadTest, ARefreshedListPostsChangesOfNameOnly) {
  messages_->groups().AddGroup("a", "Public", {"alice"});
  messages_->groups().AddGroup("b", "Public", {"alice"});
  groups_->SetName("a", "first");
  groups_->SetName("b", "same");
  Login("alice");
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil(
      [&] { return groups_->Requests("group_open_tcp_svc.get_group_list") >= 1; }));
  auto list = Call<const Infos&>([&](auto cb) { engine_->GetJoinedGroupList(cb); });
  ASSERT_EQ(std::get<0>(list.results).size(), 2u);
  Logout();
  ClearChanges();

  // The next login's refresh compares the server's list with the table.
  groups_->SetName("a", "renamed");
  Login("alice");
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return !Changes().empty(); }));
  EXPECT_EQ(Changes(), std::vector<std::string>{"a:renamed"});
}

TEST_F(GroupRoadTest, RoutedOperationsFindTheGroupTypeFirst) {
  Login("alice");
  // A group the server does not know: its type cannot be found, nothing is sent.
  const size_t kicks = groups_->Requests("group_open_svc.delete_group_member");
  auto unknown = Call<const std::vector<im::GroupMemberOperationResult>&>(
      [&](auto cb) { engine_->DeleteGroupMembers("nothing", {"bob"}, "", cb); });
  EXPECT_EQ(unknown.code, 7012);
  EXPECT_EQ(unknown.message, "delete group members failed");
  EXPECT_EQ(groups_->Requests("group_open_svc.delete_group_member"), kicks);

  messages_->groups().AddGroup("g", "Public", {"alice"});
  struct Case {
    std::string group_id;
    std::vector<std::string> users;
    uint32_t mark_type;
    int32_t code;
    std::string message;
  } cases[] = {
      {"", std::vector<std::string>(200, "bob"), 1000, 6017, "invalid params"},
      {"g", std::vector<std::string>(101, "bob"), 1000, 6017, "group member count exceeds maximum limit"},
      {"g", {"bob"}, 999, 6017, "invalid mark type"},
      {"g", std::vector<std::string>(100, "bob"), 1000, 8515,
       "marking group member list is only supported in AVChatRoom"},
  };
  for (const Case& c : cases) {
    auto answer = Call<>([&](auto cb) { engine_->MarkGroupMemberList(c.group_id, c.users, c.mark_type, true, cb); });
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.message, c.message);
  }
}

}  // namespace
}  // namespace group_test

namespace group_test {
namespace {

TEST_F(GroupRoadTest, JoinedListFailuresByKind) {
  messages_->groups().AddGroup("g1", "Public", {"alice"});
  // No communities (11000) still answers the normal groups.
  groups_->Refuse("million_group_open_tcp_svc.get_group_list", 11000);
  Login("alice");
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil(
      [&] { return groups_->Requests("group_open_tcp_svc.get_group_list") >= 1; }));
  auto list = Call<const Infos&>([&](auto cb) { engine_->GetJoinedGroupList(cb); });
  EXPECT_EQ(list.code, 0) << list.message;
  EXPECT_EQ(GroupIdsOf(std::get<0>(list.results)), std::vector<std::string>{"g1"});
  Logout();

  // A page too large (10018) is asked again at 100 once, then given up.
  groups_->Refuse("million_group_open_tcp_svc.get_group_list", 0);
  groups_->Refuse("group_open_tcp_svc.get_group_list", 10018);
  Login("alice");
  // The synchronisation's own fetch has failed and ended: the call below
  // fetches anew rather than sharing it.
  const size_t pages = groups_->Requests("group_open_tcp_svc.get_group_list");
  auto failed = Call<const Infos&>([&](auto cb) { engine_->GetJoinedGroupList(cb); });
  EXPECT_EQ(failed.code, 10018);
  EXPECT_EQ(failed.message, "fail");
  EXPECT_TRUE(std::get<0>(failed.results).empty());
  EXPECT_EQ(groups_->Requests("group_open_tcp_svc.get_group_list") - pages, 2u);
}

}  // namespace
}  // namespace group_test

namespace group_test {
namespace {

TEST_F(GroupRoadTest, InformationAndOwnerChangesReachTheServerAndTheTable) {
  Login("alice");
  im::GroupInfo info;
  info.group_type = "Public";
  info.group_name = "old";
  im::GroupMemberInfo bob;
  bob.user_id = "bob";
  auto created = Call<const std::string&>([&](auto cb) { engine_->CreateGroup(info, {bob}, cb); });
  ASSERT_EQ(created.code, 0);
  const std::string group_id = std::get<0>(created.results);
  // The joined group's information is fetched and stored.
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return !Changes().empty(); }));

  im::GroupInfoModifyParam param;
  param.group_info.group_id = group_id;
  param.group_info.group_name = "new";
  param.modify_flag = im::GroupInfoModifyParam::kModifyGroupName;
  auto changed = Call<>([&](auto cb) { engine_->SetGroupInfo(param, cb); });
  ASSERT_EQ(changed.code, 0) << changed.message;
  param.modify_flag = 0;
  EXPECT_EQ(Call<>([&](auto cb) { engine_->SetGroupInfo(param, cb); }).code, 6017);

  auto refused = Call<>([&](auto cb) { engine_->SetGroupOwner(group_id, "nobody", cb); });
  EXPECT_EQ(refused.code, 6017);
  EXPECT_EQ(refused.message, "new owner userid is invalid");
  auto handed = Call<>([&](auto cb) { engine_->SetGroupOwner(group_id, "bob", cb); });
  ASSERT_EQ(handed.code, 0) << handed.message;
  EXPECT_EQ(groups_->OwnerOf(group_id), "bob");

  // Both changes are in the stored row, which is still fresh.
  const size_t asked = groups_->Requests("group_open_svc.get_group_info");
  auto read = Call<const std::vector<im::GroupInfoGetResult>&>([&](auto cb) { engine_->GetGroupsInfo({group_id}, cb); });
  ASSERT_EQ(std::get<0>(read.results).size(), 1u);
  const im::GroupInfo& stored = std::get<0>(read.results)[0].group_info;
  EXPECT_EQ(stored.group_name, "new");
  EXPECT_EQ(stored.owner_user_id, "bob");
  EXPECT_EQ(stored.self_member_info.role, 200u);
  EXPECT_EQ(groups_->Requests("group_open_svc.get_group_info"), asked);

  // No longer the owner: the server refuses the next change of owner.
  auto again = Call<>([&](auto cb) { engine_->SetGroupOwner(group_id, "bob", cb); });
  EXPECT_EQ(again.code, static_cast<int32_t>(nerova::testing::GroupService::kPermissionCode));
}

TEST_F(GroupRoadTest, QuickCustomFieldChangesOfAGroupKeepEachOthersKeys) {
  Login("alice");
  im::GroupInfo info;
  info.group_type = "Public";
  info.group_name = "team";
  auto created = Call<const std::string&>([&](auto cb) { engine_->CreateGroup(info, {}, cb); });
  ASSERT_EQ(created.code, 0);
  const std::string group_id = std::get<0>(created.results);
  // The joined group's row is stored (and stays fresh).
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return !Changes().empty(); }));
  auto change = [&](std::map<std::string, std::string> custom, std::shared_ptr<std::atomic<int>> answers) {
    im::GroupInfoModifyParam param;
    param.group_info.group_id = group_id;
    param.group_info.custom_info = std::move(custom);
    param.modify_flag = im::GroupInfoModifyParam::kModifyCustomInfo;
    engine_->SetGroupInfo(param, [answers](int32_t code, const std::string&) {
      EXPECT_EQ(code, 0);
      ++*answers;
      nerova::testing::EngineWaiters().Changed();
    });
  };
  // Both answers come back together, so that the second change's merge
  // would read the row before the first one's is written.
  const std::string command = "group_open_svc.modify_group_base_info";
  groups_->Hold(command, true);
  auto answers = std::make_shared<std::atomic<int>>(0);
  change({{"a", "1"}, {"b", "1"}}, answers);
  change({{"b", "2"}}, answers);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return groups_->Held() == 2; }));
  groups_->Hold(command, false);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() == 2; }));
  const std::map<std::string, std::string> merged = {{"a", "1"}, {"b", "2"}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::map<std::string, std::string> stored;
  do {
    auto read =
        Call<const std::vector<im::GroupInfoGetResult>&>([&](auto cb) { engine_->GetGroupsInfo({group_id}, cb); });
    if (read.code == 0 && std::get<0>(read.results).size() == 1) {
      stored = std::get<0>(read.results)[0].group_info.custom_info;
    }
  } while (stored != merged && std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(stored, merged);
}

}  // namespace
}  // namespace group_test
