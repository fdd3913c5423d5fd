// Group attributes through the engine, its group manager and the local
// test service: writes and the observer lines they cause, the read cache
// and what makes it stale, the sequence rule for answers and notices (a
// skipped step reads everything again), the read and write windows on a
// fake clock, and the server's member and size rules.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/group/group_attr_road_fixture.h"

namespace group_test {
namespace {

using Values = std::map<std::string, std::string>;
using Lines = std::vector<std::string>;

class GroupAttributeRoadTest : public GroupAttrRoadTest {
 protected:
  int32_t Init(const std::string& group_id, const Values& values) {
    return Call<>([&](auto cb) { engine_->InitGroupAttributes(group_id, values, cb); }).code;
  }
  int32_t Update(const std::string& group_id, const Values& values) {
    return Call<>([&](auto cb) { engine_->UpdateGroupAttributes(group_id, values, cb); }).code;
  }
  int32_t Delete(const std::string& group_id, const std::vector<std::string>& keys) {
    return Call<>([&](auto cb) { engine_->DeleteGroupAttributes(group_id, keys, cb); }).code;
  }
  Answer<const Values&> Get(const std::string& group_id, const std::vector<std::string>& keys) {
    return Call<const Values&>([&](auto cb) { engine_->GetGroupAttributes(group_id, keys, cb); });
  }
  size_t GetRequests() { return attrs_->Requests("group_open_attr_svc.get_group_attr"); }
  void Notify(const std::string& group_id, int32_t type, uint64_t sequence, bool force, const Values& values) {
    std::map<std::string, im::GroupAttributeItem> items;
    int64_t key_sequence = 1000;
    for (const auto& [key, value] : values) {
      items[key].key = key;
      items[key].value = value;
      items[key].sequence = ++key_sequence;
    }
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
      manager()->ProcessGroupAttributeChangeNotify(group_id, type, sequence, force, items);
    }));
  }
  uint64_t LocalSequence(const std::string& group_id) {
    uint64_t sequence = 0;
    EXPECT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
      const auto& cache = manager()->attribute_logic().cache();
      auto found = cache.find(group_id);
      if (found != cache.end()) sequence = found->second.local_attribute_sequence;
    }));
    return sequence;
  }
};

TEST_F(GroupAttributeRoadTest, WritesReachTheServerAndTheObserverBeforeTheirCaller) {
  ASSERT_EQ(Init("g1", {{"a", "1"}, {"b", "2"}}), 0);
  ASSERT_EQ(Update("g1", {{"a", "3"}, {"c", "4"}}), 0);
  ASSERT_EQ(Delete("g1", {"b"}), 0);
  EXPECT_EQ(attrs_->Attributes("g1"), (Values{{"a", "3"}, {"c", "4"}}));
  // Every write followed the cache by one step: it is valid, so reads are
  // answered from it (keys it lacks are left out).
  EXPECT_EQ(Get("g1", {}).results, std::make_tuple(Values{{"a", "3"}, {"c", "4"}}));
  EXPECT_EQ(Get("g1", {"c", "zz"}).results, std::make_tuple(Values{{"c", "4"}}));
  EXPECT_EQ(GetRequests(), 0u);
  // An empty key list clears everything; every former key is deleted.
  ASSERT_EQ(Delete("g1", {}), 0);
  EXPECT_TRUE(attrs_->Attributes("g1").empty());
  EXPECT_EQ(recorder_->Lines(), (Lines{"attributes g1 a=1 b=2 +a +b", "attributes g1 a=3 b=2 c=4 +a +c",
                                       "attributes g1 a=3 c=4 -b", "attributes g1 -a -c"}));
  EXPECT_EQ(attrs_->Requests("group_open_svc.delete_group_attr"), 2u);
}

TEST_F(GroupAttributeRoadTest, ReadsComeFromTheCacheUntilItGoesStale) {
  attrs_->WriteAttributesQuietly("g1", {{"a", "1"}});
  EXPECT_EQ(Get("g1", {"a"}).results, std::make_tuple(Values{{"a", "1"}}));
  EXPECT_EQ(Get("g1", {"a"}).results, std::make_tuple(Values{{"a", "1"}}));
  EXPECT_EQ(GetRequests(), 1u);
  // A disconnect marks every entry stale.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(
      engine_, [] { NotifyCenter::GetInstance()->Post(GroupAttributeLogic::kNetworkEvent, false); }));
  Get("g1", {});
  EXPECT_EQ(GetRequests(), 2u);
  // So does age: 30 seconds are still fresh, 31 are not.
  Advance(30);
  Get("g1", {});
  EXPECT_EQ(GetRequests(), 2u);
  Advance(1);
  Get("g1", {});
  EXPECT_EQ(GetRequests(), 3u);
}

TEST_F(GroupAttributeRoadTest, AnswersAndNoticesMoveTheCacheOnlyOneStepAtATime) {
  // Another member wrote while this client was away: the server is at 2, so
  // the answer to this client's write (3) does not follow its empty cache.
  attrs_->WriteAttributesQuietly("g1", {{"a", "1"}});
  attrs_->WriteAttributesQuietly("g1", {{"b", "2"}});
  ASSERT_EQ(Init("g1", {{"c", "3"}}), 0);
  EXPECT_EQ(LocalSequence("g1"), 0u);
  EXPECT_TRUE(recorder_->Lines().empty());
  // The next read goes to the server and fills the cache at 3.
  EXPECT_EQ(Get("g1", {}).results, std::make_tuple(Values{{"c", "3"}}));
  EXPECT_EQ(LocalSequence("g1"), 3u);

  // The next step is applied from the notice itself; its echo is ignored.
  Notify("g1", GroupAttributeLogic::kChangeUpdate, 4, false, {{"d", "4"}});
  Notify("g1", GroupAttributeLogic::kChangeUpdate, 4, false, {{"d", "4"}});
  EXPECT_EQ(LocalSequence("g1"), 4u);
  EXPECT_EQ(GetRequests(), 1u);
  // A skipped step reads everything and reports the difference.
  attrs_->WriteAttributesQuietly("g1", {{"e", "5"}});  // the server's 4
  attrs_->WriteAttributesQuietly("g1", {{"f", "6"}});  // 5
  Notify("g1", GroupAttributeLogic::kChangeUpdate, 6, false, {});
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return recorder_->Lines().size() == 2; }));
  EXPECT_EQ(GetRequests(), 2u);
  EXPECT_EQ(LocalSequence("g1"), 5u);
  EXPECT_EQ(recorder_->Lines(),
            (Lines{"attributes g1 c=3 d=4 +d", "attributes g1 c=3 e=5 f=6 +e +f -d"}));
}

TEST_F(GroupAttributeRoadTest, WindowsAndServerRulesRefuseWhatTheyShould) {
  // Ten writes a window; the eleventh is refused unsent; the window's end
  // opens a new one.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Update("g1", {{"k", std::to_string(i)}}), 0);
  EXPECT_EQ(Update("g1", {{"k", "x"}}), 8511);
  EXPECT_EQ(Delete("g1", {"k"}), 8511);
  EXPECT_EQ(attrs_->Attributes("g1"), (Values{{"k", "9"}}));
  Advance(5);
  EXPECT_EQ(Update("g1", {{"k", "y"}}), 0);

  // Twenty server reads a window (a group the user is not in is refused by
  // the server and caches nothing); the twenty-first is refused unsent.
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(Get("g2", {}).code, static_cast<int32_t>(nerova::testing::GroupAttrService::kNotMemberCode));
  }
  auto limited = Get("g2", {});
  EXPECT_EQ(limited.code, 8511);
  EXPECT_EQ(limited.message, "api call exceeds frequency limit");
  EXPECT_EQ(GetRequests(), 20u);
  // A valid cache still answers.
  EXPECT_EQ(Get("g1", {"k"}).results, std::make_tuple(Values{{"k", "y"}}));

  // Only members write; the server caps keys and sizes.
  Advance(5);
  EXPECT_EQ(Init("g2", {{"a", "1"}}), static_cast<int32_t>(nerova::testing::GroupAttrService::kNotMemberCode));
  Values many;
  for (int i = 0; i < 17; ++i) many["key" + std::to_string(i)] = "v";
  EXPECT_EQ(Init("g1", many), static_cast<int32_t>(nerova::testing::GroupAttrService::kAttributeLimitCode));
  EXPECT_EQ(Update("g1", {{std::string(33, 'k'), "v"}}),
            static_cast<int32_t>(nerova::testing::GroupAttrService::kAttributeLimitCode));
  EXPECT_EQ(attrs_->Attributes("g1"), (Values{{"k", "y"}}));
}

TEST_F(GroupAttributeRoadTest, AnswersAfterALogoutReachTheirCallersButNotTheNextLogin) {
  auto codes = std::make_shared<std::vector<int32_t>>();
  auto answers = std::make_shared<std::atomic<int>>(0);
  auto heard = [codes, answers](int32_t code) {
    codes->push_back(code);
    ++*answers;
    nerova::testing::EngineWaiters().Changed();
  };
  // A write and a read come back after the logout (asked in the same turn).
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    GroupAttributeLogic& logic = manager()->attribute_logic();
    logic.InitGroupAttributes(
        "g1", {{"a", "1"}},
        base::BindOnce([](decltype(heard) heard, int32_t code, const std::string&) { heard(code); }, heard));
    logic.GetGroupAttributes(
        "g1", {},
        base::BindOnce([](decltype(heard) heard, int32_t code, const std::string&, const Values&) { heard(code); },
                       heard),
        true);
    logic.OnLogout();
    logic.OnLogin();
  }));
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() == 2; }));
  EXPECT_EQ(attrs_->Attributes("g1"), (Values{{"a", "1"}}));
  // Neither the observer nor the next login's cache hears of them.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    EXPECT_EQ(*codes, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(manager()->attribute_logic().cache().count("g1"), 0u);
  }));
  EXPECT_TRUE(recorder_->Lines().empty());
}

}  // namespace
}  // namespace group_test
