// Group information calls still waiting for the server when the user logs
// out: each is answered exactly once, at the logout, and so are the routed
// operations that were still looking the group's type up.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/group/manager/group_manager.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {
namespace {

class GroupInfoLogoutRoadTest : public GroupRoadTest {
 protected:
  // Records one answer of the call named |call|.
  template <typename... Results>
  im::IMResultCallback<Results...> Recorder(const std::string& call) {
    return [this, call](int32_t code, const std::string& message, Results...) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(call + ":" + std::to_string(code) + ":" + message);
      }
      nerova::testing::EngineWaiters().Changed();
    };
  }
  std::vector<std::string> Answers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
  }

  std::mutex mutex_;
  std::vector<std::string> answers_;
};

TEST_F(GroupInfoLogoutRoadTest, CallsUnderWayAreAnsweredOnceAtLogout) {
  // A group alice is not in: neither its row nor its brief record is kept,
  // so both calls read the table and then ask the server.
  messages_->groups().AddGroup("g", "Public", {"bob", "carol"});
  Login("alice");
  // The server keeps every information request unanswered.
  std::atomic<int> asked{0};
  service_->RegisterHandler("group_open_svc.get_group_info",
                            [&asked](nerova::testing::SsoRequest&) -> std::optional<nerova::testing::SsoAnswer> {
                              ++asked;
                              nerova::testing::EngineWaiters().Changed();
                              return std::nullopt;
                            });
  auto start_calls = [&] {
    engine_->GetGroupsInfo({"g"}, Recorder<const std::vector<im::GroupInfoGetResult>&>("info"));
    engine_->DeleteGroupMembers("g", {"carol"}, "",
                                Recorder<const std::vector<im::GroupMemberOperationResult>&>("kick"));
  };

  // Requests on the wire at logout fail there: the information call
  // answers with what the table had (nothing), the routed one finds no type.
  start_calls();
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return asked.load() >= 2; }));
  EXPECT_TRUE(Answers().empty());
  Logout();
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return Answers().size() >= 2; }));
  EXPECT_EQ(Answers(), (std::vector<std::string>{"info:0:OK", "kick:7012:delete group members failed"}));

  // Calls still reading the table when the group module logs out (in the
  // same turn, before the rows come back): answered then, with 7009.
  Login("alice");
  answers_.clear();
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    start_calls();
    manager()->OnLogout();
    manager()->OnLogin();
  }));
  // A later call reads the table behind the dropped reads: nothing more
  // comes of them. (The server answers it: the command is unknown now.)
  service_->UnregisterHandler("group_open_svc.get_group_info");
  Call<const std::vector<im::GroupInfoGetResult>&>([&](auto cb) { engine_->GetGroupsInfo({"g"}, cb); });
  EXPECT_EQ(Answers(), (std::vector<std::string>{"info:7009:interrupted by uninit",
                                                 "kick:7012:delete group members failed"}));
}

}  // namespace
}  // namespace group_test
