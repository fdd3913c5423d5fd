// The member road tests' fixture: the group road fixture with the test
// service's member side, more users, and a helper that starts an operation
// on the engine's logic thread (where the member classes live) and waits for
// its callback.
#ifndef NEROVA_TESTS_GROUP_GROUP_MEMBER_ROAD_FIXTURE_H_
#define NEROVA_TESTS_GROUP_GROUP_MEMBER_ROAD_FIXTURE_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/base/bind.h"
#include "testing/server/group_member_service.h"
#include "tests/group/group_road_fixture.h"

namespace group_test {

class GroupMemberRoadTest : public GroupRoadTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Users "u<first>" ... of the service (alice, bob and carol exist already).
  std::vector<std::string> AddUsers(int count, int first = 0);
  // Sets a server configuration value on the logic thread (until the test
  // ends).
  void SetServerConfig(const std::string& json_object);

  // Runs |start| on the logic thread with a once-callback and waits for it.
  template <typename... Results>
  Answer<Results...> OnLogic(
      const std::type_identity_t<
          std::function<void(base::OnceCallback<void(int32_t, const std::string&, Results...)>)>>& start) {
    auto answer = std::make_shared<Answer<Results...>>();
    auto mutex = std::make_shared<std::mutex>();
    EXPECT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
      start(base::BindOnce(
          [](std::shared_ptr<Answer<Results...>> answer, std::shared_ptr<std::mutex> mutex, int32_t code,
             const std::string& message, Results... results) {
            {
              std::lock_guard<std::mutex> lock(*mutex);
              answer->code = code;
              answer->message = message;
              answer->results = std::make_tuple(std::decay_t<Results>(results)...);
              answer->answered = true;
            }
            nerova::testing::EngineWaiters().Changed();
          },
          answer, mutex));
    }));
    nerova::testing::EngineWaiters().WaitUntil([&] {
      std::lock_guard<std::mutex> lock(*mutex);
      return answer->answered;
    });
    std::lock_guard<std::mutex> lock(*mutex);
    return *answer;
  }

  std::unique_ptr<nerova::testing::GroupMemberService> members_;
  bool server_config_set_ = false;
};

}  // namespace group_test

#endif  // NEROVA_TESTS_GROUP_GROUP_MEMBER_ROAD_FIXTURE_H_
