// GroupAttrRoadTest: the group road fixture with the counter and attribute
// side of the test service, a group observer that records what it hears,
// alice logged in (with the modules' login steps done) as a member of "g1"
// (bob too) but not of "g2", and a fake clock the test moves by hand. The
// service keeps the applications of joins that wait for approval.
#ifndef NEROVA_TESTS_GROUP_GROUP_ATTR_ROAD_FIXTURE_H_
#define NEROVA_TESTS_GROUP_GROUP_ATTR_ROAD_FIXTURE_H_

#include <atomic>
#include <memory>
#include <string>

#include "core/foundation/time/time_util.h"
#include "core/group/manager/group_manager.h"
#include "testing/server/group_attr_service.h"
#include "tests/group/group_change_recorder.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {

class GroupAttrRoadTest : public GroupRoadTest {
 protected:
  void SetUp() override {
    GroupRoadTest::SetUp();
    if (HasFatalFailure()) return;
    attrs_ = std::make_unique<nerova::testing::GroupAttrService>(service_.get(), messages_.get(), nullptr,
                                                                 groups_.get(), contacts_.get());
    messages_->groups().AddGroup("g1", "Public", {"alice", "bob"});
    messages_->groups().AddGroup("g2", "Public", {"bob"});
    engine_->SetGroupObserver(recorder_);
    SettledLogin("alice");
    now_ms() = GetSystemClockMs();
    SetSystemClockForTesting(&FakeNow);
  }
  void TearDown() override {
    SetSystemClockForTesting(nullptr);
    GroupRoadTest::TearDown();
  }

  void Advance(uint64_t seconds) { now_ms() += seconds * 1000; }

  // Logs |user_id| in and waits for the modules' login steps, which run
  // once the database has opened, after the login answer: each look asks
  // the logic thread again.
  void SettledLogin(const std::string& user_id) {
    Login(user_id);
    auto cache_time = std::make_shared<std::atomic<uint64_t>>(0);
    ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] {
      engine_->PostDelayedTask(0, [cache_time](int32_t, const std::string&) {
        *cache_time = manager()->counter_logic().cache_time();
        if (*cache_time != 0) nerova::testing::EngineWaiters().Changed();
      });
      return cache_time->load() != 0;
    }));
  }

  std::unique_ptr<nerova::testing::GroupAttrService> attrs_;
  std::shared_ptr<GroupChangeRecorder> recorder_ = std::make_shared<GroupChangeRecorder>();

 private:
  static std::atomic<uint64_t>& now_ms() {
    static std::atomic<uint64_t> now{0};
    return now;
  }
  static uint64_t FakeNow() { return now_ms().load(); }
};

}  // namespace group_test

#endif  // NEROVA_TESTS_GROUP_GROUP_ATTR_ROAD_FIXTURE_H_
