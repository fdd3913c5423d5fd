// Group counters through the engine, its group manager and the local test
// service: writes and reads against the server's counters, the read cache
// (filled by reads and notices, never by writes, dropped on a disconnect,
// stale after its time), the read and write windows on a fake clock, the
// argument refusals, and the notices reaching the app's observer.
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/time/time_util.h"
#include "core/group/manager/group_manager.h"
#include "core/model/group_element/group_tips_element.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/server/group_attr_service.h"
#include "tests/group/group_attr_road_fixture.h"

namespace group_test {
namespace {

using Counters = std::map<std::string, int64_t>;
using Keys = std::set<std::string>;

class GroupCounterRoadTest : public GroupAttrRoadTest {
 protected:
  Answer<const Counters&> Get(const std::string& group_id, const Keys& keys) {
    return Call<const Counters&>([&](auto cb) { engine_->GetGroupCounters(group_id, keys, cb); });
  }
  Answer<const Counters&> Set(const std::string& group_id, const Counters& counters) {
    return Call<const Counters&>([&](auto cb) { engine_->SetGroupCounters(group_id, counters, cb); });
  }
  size_t GetRequests() { return attrs_->Requests("group_open_svc.get_group_counter"); }
  void Notify(const std::string& group_id, int32_t operation, const Counters& counters, uint64_t sequence) {
    im::GroupCounterChangeInfo change;
    change.change_operation = operation;
    change.counters = counters;
    change.sequence = sequence;
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(
        engine_, [&] { manager()->ProcessGroupCounterNotify(group_id, {change}); }));
  }
};

TEST_F(GroupCounterRoadTest, WritesReachTheServerAndTheCacheFollowsReadsAndNotices) {
  auto set = Set("g1", {{"a", 1}, {"b", 2}});
  ASSERT_EQ(set.code, 0) << set.message;
  EXPECT_EQ(std::get<0>(set.results), (Counters{{"a", 1}, {"b", 2}}));
  auto increased = Call<const Counters&>([&](auto cb) { engine_->IncreaseGroupCounters("g1", {{"a", 5}}, cb); });
  EXPECT_EQ(std::get<0>(increased.results), (Counters{{"a", 6}}));
  auto decreased = Call<const Counters&>([&](auto cb) { engine_->DecreaseGroupCounters("g1", {{"b", 3}}, cb); });
  EXPECT_EQ(std::get<0>(decreased.results), (Counters{{"b", -1}}));
  EXPECT_EQ(attrs_->Counters("g1"), (Counters{{"a", 6}, {"b", -1}}));

  // The first read asks the server and fills the cache with the whole set;
  // later reads of any keys are answered from it.
  auto all = Get("g1", {});
  EXPECT_EQ(std::get<0>(all.results), (Counters{{"a", 6}, {"b", -1}}));
  EXPECT_EQ(Get("g1", {"a", "zz"}).results, std::make_tuple(Counters{{"a", 6}}));
  EXPECT_EQ(GetRequests(), 1u);

  // A write leaves the cache alone until the server's notice arrives.
  Set("g1", {{"a", 10}});
  EXPECT_EQ(Get("g1", {"a"}).results, std::make_tuple(Counters{{"a", 6}}));
  const uint64_t sequence = attrs_->CounterSequence("g1");
  Notify("g1", 1, {{"a", 10}}, sequence);
  EXPECT_EQ(Get("g1", {"a"}).results, std::make_tuple(Counters{{"a", 10}}));
  // A notice older than the cache still reaches the observer but changes
  // nothing; a delete notice drops its keys.
  Notify("g1", 1, {{"a", 99}}, sequence - 1);
  Notify("g1", 2, {{"b", 0}}, sequence + 1);
  EXPECT_EQ(Get("g1", {}).results, std::make_tuple(Counters{{"a", 10}}));
  EXPECT_EQ(GetRequests(), 1u);
  EXPECT_EQ(recorder_->Lines(),
            (std::vector<std::string>{"counter g1 a=10", "counter g1 a=99", "counter-deleted g1 b"}));

  auto deleted = Call<>([&](auto cb) { engine_->DeleteGroupCounters("g1", {"a"}, cb); });
  EXPECT_EQ(deleted.code, 0) << deleted.message;
  EXPECT_EQ(attrs_->Counters("g1"), (Counters{{"b", -1}}));

  // A disconnect drops the cache: the next read asks again.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(
      engine_, [] { NotifyCenter::GetInstance()->Post(GroupCounterLogic::kNetworkEvent, false); }));
  EXPECT_EQ(Get("g1", {}).results, std::make_tuple(Counters{{"b", -1}}));
  EXPECT_EQ(GetRequests(), 2u);
  // So does age: the item answers until its time is up.
  Advance(599);
  Get("g1", {});
  EXPECT_EQ(GetRequests(), 2u);
  Advance(1);
  Get("g1", {});
  EXPECT_EQ(GetRequests(), 3u);
}

TEST_F(GroupCounterRoadTest, NoticesAloneNeverAnswerAReadOfTheWholeSet) {
  // An item built from notices holds only what they told: a read of a key
  // it has is a hit, of one it lacks or of everything a miss.
  Notify("g1", 3, {{"a", 4}}, 1);
  EXPECT_EQ(Get("g1", {"a"}).results, std::make_tuple(Counters{{"a", 4}}));
  EXPECT_EQ(GetRequests(), 0u);
  Get("g1", {"a", "b"});
  EXPECT_EQ(GetRequests(), 1u);
  // A read answer older than the cached item is still what the caller gets.
  Notify("g1", 1, {{"a", 7}}, 5);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(
      engine_, [] { NotifyCenter::GetInstance()->Post(GroupCounterLogic::kNetworkEvent, true); }));
  EXPECT_EQ(Get("g1", {"a"}).results, std::make_tuple(Counters{{"a", 7}}));
  // A delete notice for a group with no item makes none.
  Notify("g9", 2, {{"x", 0}}, 1);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(
      engine_, [&] { EXPECT_EQ(manager()->counter_logic().cache().count("g9"), 0u); }));
}

TEST_F(GroupCounterRoadTest, ReadAndWriteWindowsCapRequests) {
  // Reads of a group the user is not in are refused by the server and fill
  // no cache, so each one is a request.
  for (int i = 0; i < 20; ++i) {
    auto refused = Get("g2", {});
    ASSERT_EQ(refused.code, static_cast<int32_t>(nerova::testing::GroupAttrService::kNotMemberCode));
  }
  auto limited = Get("g2", {});
  EXPECT_EQ(limited.code, 8516);
  EXPECT_EQ(limited.message, "api call exceeds frequency limit");
  EXPECT_EQ(GetRequests(), 20u);
  // Cache hits never count, even with the window full.
  Notify("g1", 1, {{"a", 1}}, 1);
  EXPECT_EQ(Get("g1", {"a"}).code, 0);
  Advance(5);
  EXPECT_EQ(Get("g2", {}).code, static_cast<int32_t>(nerova::testing::GroupAttrService::kNotMemberCode));

  for (int i = 0; i < 20; ++i) ASSERT_EQ(Set("g1", {{"w", i}}).code, 0);
  EXPECT_EQ(Set("g1", {{"w", 99}}).code, 8516);
  EXPECT_EQ(Call<>([&](auto cb) { engine_->DeleteGroupCounters("g1", {"w"}, cb); }).code, 8516);
  EXPECT_EQ(attrs_->Counters("g1").at("w"), 19);
}

TEST_F(GroupCounterRoadTest, WritesWithoutAGroupOrCountersAreRefusedUnsent) {
  struct Case {
    std::string group_id;
    int mode;
    std::string message;
  } cases[] = {
      {"", 0, "invalid group_id"},
      {"g1", 0, "invalid group_counters"},
      {"g1", 1, "invalid group_counter_increments"},
      {"g1", 2, "invalid group_counter_decrements"},
  };
  for (const Case& c : cases) {
    const Counters counters = c.group_id.empty() ? Counters{{"a", 1}} : Counters{};
    auto answer = Call<const Counters&>([&](auto cb) {
      if (c.mode == 0) engine_->SetGroupCounters(c.group_id, counters, cb);
      if (c.mode == 1) engine_->IncreaseGroupCounters(c.group_id, counters, cb);
      if (c.mode == 2) engine_->DecreaseGroupCounters(c.group_id, counters, cb);
    });
    EXPECT_EQ(answer.code, 6017) << c.message;
    EXPECT_EQ(answer.message, c.message);
  }
  EXPECT_EQ(attrs_->Requests("group_open_svc.update_group_counter"), 0u);
}

TEST_F(GroupCounterRoadTest, ConfigurationSetsTheWindowsAndIgnoresTexts) {
  // The server configuration is the logic thread's, as the engine writes it.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    SystemConfig::GetInstance()->SetServerConfig(
        1, R"({"group_counter_request_config":"{\"check_period\":10,\"read_request_limit_per_period\":\"3\",)"
           R"(\"group_counter_cache_time\":60}"})", 0);
    NotifyCenter::GetInstance()->Post(GroupCounterLogic::kConfigChangedEvent);
    const GroupCounterLogic& logic = manager()->counter_logic();
    EXPECT_EQ(logic.read_limiter().check_period, 10u);
    EXPECT_EQ(logic.read_limiter().limit_per_period, 20u);
    EXPECT_EQ(logic.cache_time(), 60u);
    // The configuration is the process's: later tests get the defaults.
    SystemConfig::GetInstance()->SetServerConfig(0, "{}", 0);
    NotifyCenter::GetInstance()->Post(GroupCounterLogic::kConfigChangedEvent);
    EXPECT_EQ(logic.read_limiter().check_period, GroupCounterLogic::kDefaultPeriod);
  }));
}

}  // namespace
}  // namespace group_test

namespace group_test {
namespace {

std::shared_ptr<im::Message> CounterTips(const std::string& group_id, int64_t value) {
  auto message = std::make_shared<im::Message>();
  message->message_type = 2;
  message->message_sub_type = 20;
  message->group_id = group_id;
  auto tips = std::make_unique<im::GroupTipsElement>();
  tips->group_id = group_id;
  tips->group_tips_type = 12;  // counters changed
  im::GroupCounterChangeInfo change;
  change.change_operation = 1;
  change.counters = {{"a", value}};
  change.sequence = 1;
  tips->group_counter_change_info_list.push_back(change);
  message->message_elements.push_back(std::move(tips));
  return message;
}

TEST_F(GroupCounterRoadTest, PushedTipsChangeOnlyJoinedGroups) {
  // The joined list of the login's synchronisation holds g1, not g2.
  auto joined = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] {
    engine_->PostDelayedTask(0, [joined](int32_t, const std::string&) {
      // Notices are sorted by membership once the joined list has synced.
      const GroupInfoLogic& info = manager()->info_logic();
      *joined = info.joined_list_synced() && info.joined_group_ids().count("g1") != 0;
      if (*joined) nerova::testing::EngineWaiters().Changed();
    });
    return joined->load();
  }));
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [] {
    NotifyCenter::GetInstance()->Post(10003, uint32_t{0}, CounterTips("g2", 7));
    NotifyCenter::GetInstance()->Post(10003, uint32_t{0}, CounterTips("g1", 8));
  }));
  EXPECT_EQ(recorder_->Lines(), (std::vector<std::string>{"counter g1 a=8"}));
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(
      engine_, [&] { EXPECT_EQ(manager()->counter_logic().cache().count("g2"), 0u); }));
}

TEST_F(GroupCounterRoadTest, AReadAnsweredAfterALogoutDoesNotFillTheNextLoginsCache) {
  ASSERT_EQ(Set("g1", {{"a", 1}}).code, 0);
  // Looked at on the logic thread only; the count tells the test thread.
  auto counters = std::make_shared<std::vector<Counters>>();
  auto answers = std::make_shared<std::atomic<int>>(0);
  // The read comes back after the logout (asked in the same turn).
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    GroupCounterLogic& logic = manager()->counter_logic();
    logic.GetGroupCounters("g1", {},
                           base::BindOnce(
                               [](std::shared_ptr<std::vector<Counters>> counters,
                                  std::shared_ptr<std::atomic<int>> answers, int32_t code, const std::string&,
                                  const Counters& answered) {
                                 EXPECT_EQ(code, 0);
                                 counters->push_back(answered);
                                 ++*answers;
                                 nerova::testing::EngineWaiters().Changed();
                               },
                               counters, answers));
    logic.OnLogout();
    logic.OnLogin();
  }));
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() == 1; }));
  // The caller has the server's counters; the next login's cache stays empty.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    EXPECT_EQ(*counters, (std::vector<Counters>{Counters{{"a", 1}}}));
    EXPECT_EQ(manager()->counter_logic().cache().count("g1"), 0u);
  }));
}

}  // namespace
}  // namespace group_test
