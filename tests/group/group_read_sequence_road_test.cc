// The login user's read positions in its groups through the engine's group
// manager and the groupinfo table: each read-position (10017), ignored-
// sequence (10016) and cleared-unread (10025) event is checked against the
// group's stored record, written back, and reported to the conversations
// (10008) exactly once, or dropped when it would move the position back.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/engine/record/group_unread_info.h"
#include "core/group/manager/group_manager.h"
#include "core/group/read/group_read_sequence_handler.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {
namespace {

using Handler = GroupReadSequenceHandler;

class GroupReadSequenceRoadTest : public GroupRoadTest {
 protected:
  void SetUp() override {
    GroupRoadTest::SetUp();
    messages_->groups().AddGroup("g1", "Public", {"alice"});
    messages_->groups().AddGroup("g2", "Public", {"alice"});
    Login("alice");
    // The joined list is stored before the events come.
    ASSERT_EQ(Call<const std::vector<im::GroupInfo>&>([&](auto cb) { engine_->GetJoinedGroupList(cb); }).code, 0);
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [this] {
      NotifyCenter::GetInstance()->Register(
          Handler::kGroupUnreadEvent, this,
          base::BindRepeating(
              [](GroupReadSequenceRoadTest* self, const std::vector<GroupUnreadInfo>& infos) {
                {
                  std::lock_guard<std::mutex> lock(self->mutex_);
                  for (const GroupUnreadInfo& info : infos) {
                    self->reported_.push_back(info.group_id + " latest:" + std::to_string(info.group_latest_sequence) +
                                              " read:" + std::to_string(info.group_read_sequence) +
                                              " ignored:" + std::to_string(info.ignored_unread_sequence_count));
                  }
                }
                nerova::testing::EngineWaiters().Changed();
              },
              this));
    }));
  }

  void TearDown() override {
    nerova::testing::RunOnEngineLogicThread(
        engine_, [this] { NotifyCenter::GetInstance()->Unregister(Handler::kGroupUnreadEvent, this); });
    GroupRoadTest::TearDown();
  }

  template <typename... Args>
  void Post(int32_t event, const Args&... args) {
    ASSERT_TRUE(
        nerova::testing::RunOnEngineLogicThread(engine_, [&] { NotifyCenter::GetInstance()->Post(event, args...); }));
  }

  // Waits for the next report and returns it ("" when none came).
  std::string NextReport() {
    const size_t seen = taken_;
    nerova::testing::EngineWaiters().WaitUntil([&] {
      std::lock_guard<std::mutex> lock(mutex_);
      return reported_.size() > seen;
    });
    std::lock_guard<std::mutex> lock(mutex_);
    if (reported_.size() <= seen) return "";
    return reported_[taken_++];
  }

  size_t ReportCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reported_.size();
  }

  // The group's own record as the engine answers it (from the table).
  im::GroupMemberInfo Self(const std::string& group_id) {
    auto answer = Call<const std::vector<im::GroupInfoGetResult>&>(
        [&](auto cb) { engine_->GetGroupsInfo({group_id}, cb); });
    const auto& results = std::get<0>(answer.results);
    return results.empty() ? im::GroupMemberInfo() : results.front().group_info.self_member_info;
  }

  std::mutex mutex_;
  std::vector<std::string> reported_;
  size_t taken_ = 0;
};

TEST_F(GroupReadSequenceRoadTest, PositionsAndIgnoredSequencesAreStoredAndReportedOnce) {
  Post(Handler::kReadSequenceEvent, std::string("g1"), uint64_t{100});
  EXPECT_EQ(NextReport(), "g1 latest:0 read:100 ignored:0");
  Post(Handler::kIgnoredUnreadSequenceEvent, std::string("g1"), std::set<uint64_t>{105, 130});
  EXPECT_EQ(NextReport(), "g1 latest:130 read:0 ignored:2");

  // Read up to 120: 105 is read now, 130 still ignored.
  Post(Handler::kReadSequenceEvent, std::string("g1"), uint64_t{120});
  EXPECT_EQ(NextReport(), "g1 latest:0 read:120 ignored:1");
  im::GroupMemberInfo self = Self("g1");
  EXPECT_EQ(self.message_read_sequence, 120u);
  EXPECT_EQ(self.ignored_unread_sequence, std::set<uint64_t>{130});

  // Nothing for a position below the stored one, for sequences already
  // read, or for an empty group ID or set: the next report is the next
  // accepted event's.
  Post(Handler::kReadSequenceEvent, std::string("g1"), uint64_t{90});
  Post(Handler::kIgnoredUnreadSequenceEvent, std::string("g1"), std::set<uint64_t>{80, 120});
  Post(Handler::kReadSequenceEvent, std::string(), uint64_t{500});
  Post(Handler::kIgnoredUnreadSequenceEvent, std::string("g1"), std::set<uint64_t>());
  Post(Handler::kIgnoredUnreadSequenceEvent, std::string("g1"), std::set<uint64_t>{95, 120, 125});
  EXPECT_EQ(NextReport(), "g1 latest:125 read:0 ignored:2");
  self = Self("g1");
  EXPECT_EQ(self.message_read_sequence, 120u);
  EXPECT_EQ(self.ignored_unread_sequence, (std::set<uint64_t>{125, 130}));

  Post(Handler::kReadSequenceEvent, std::string("g2"), uint64_t{40});
  EXPECT_EQ(NextReport(), "g2 latest:0 read:40 ignored:0");

  // Cleared unread messages: stored without a report; a position below the
  // stored one leaves that group as it was.
  Post(Handler::kReadSequenceResetEvent, std::map<std::string, uint64_t>{{"g1", 126}, {"g2", 30}});
  // Each look is a round trip behind the writes queued before it.
  bool stored = false;
  for (int attempt = 0; attempt < 50 && !stored; ++attempt) stored = Self("g1").message_read_sequence == 126;
  ASSERT_TRUE(stored);
  self = Self("g1");
  EXPECT_EQ(self.ignored_unread_sequence, std::set<uint64_t>{130});
  EXPECT_EQ(Self("g2").message_read_sequence, 40u);
  Post(Handler::kReadSequenceEvent, std::string("g1"), uint64_t{140});
  EXPECT_EQ(NextReport(), "g1 latest:0 read:140 ignored:0");
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_EQ(reported_.size(), taken_);
}

TEST_F(GroupReadSequenceRoadTest, AGroupTheModulesAskedAboutIsReportedInTheEventsOwnTurn) {
  Post(Handler::kIgnoredUnreadSequenceEvent, std::string("g1"), std::set<uint64_t>{130});
  EXPECT_EQ(NextReport(), "g1 latest:130 read:0 ignored:1");
  // A new login starts with an empty cache; the brief record the other
  // modules ask for brings the stored ignored sequences into it.
  Logout();
  Login("alice");
  auto answered = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    manager()->GetBriefGroupInfo({"g1"}, base::BindOnce(
                                             [](std::shared_ptr<std::atomic<bool>> answered, int32_t,
                                                const std::string&, const BriefGroupInfoMap&) {
                                               *answered = true;
                                               nerova::testing::EngineWaiters().Changed();
                                             },
                                             answered));
  }));
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answered->load(); }));
  // The report is there when the post returns, before the poster goes on.
  size_t before = 0;
  size_t after = 0;
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    before = ReportCount();
    NotifyCenter::GetInstance()->Post(Handler::kReadSequenceEvent, std::string("g1"), uint64_t{120});
    after = ReportCount();
  }));
  EXPECT_EQ(after, before + 1);
  EXPECT_EQ(NextReport(), "g1 latest:0 read:120 ignored:1");
}

}  // namespace
}  // namespace group_test
