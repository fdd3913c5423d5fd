// The group operations through the real engine, its group manager and the
// local test service: a fixture that starts the service (login, ID, message
// and group sides), makes the engine with the group, conversation and
// message modules and logs users in, and a helper that calls an engine
// operation and waits for its answer. The engine is process-wide and outlives each test (the tests of
// a suite, or a whole run of the binary, share a process, in any order):
// each test asks for the binary's one module set and removes what it
// registered.
#ifndef NEROVA_TESTS_GROUP_GROUP_ROAD_FIXTURE_H_
#define NEROVA_TESTS_GROUP_GROUP_ROAD_FIXTURE_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/engine/module/engine_module_factory.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "testing/server/group_service.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_service.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/temp_dir.h"

class GroupManager;

namespace group_test {

// The answer of one engine operation: code, message and the result values.
template <typename... Results>
struct Answer {
  bool answered = false;
  int32_t code = -1;
  std::string message;
  std::tuple<std::decay_t<Results>...> results;
};

// Calls |operation| with a callback and waits for the answer (answered
// stays false when none came before the deadline).
template <typename... Results>
Answer<Results...> Call(
    const std::type_identity_t<std::function<void(im::IMResultCallback<Results...>)>>& operation) {
  auto answer = std::make_shared<Answer<Results...>>();
  auto mutex = std::make_shared<std::mutex>();
  operation([answer, mutex](int32_t code, const std::string& message, Results... results) {
    {
      std::lock_guard<std::mutex> lock(*mutex);
      answer->code = code;
      answer->message = message;
      answer->results = std::make_tuple(std::decay_t<Results>(results)...);
      answer->answered = true;
    }
    nerova::testing::EngineWaiters().Changed();
  });
  nerova::testing::EngineWaiters().WaitUntil([&] {
    std::lock_guard<std::mutex> lock(*mutex);
    return answer->answered;
  });
  std::lock_guard<std::mutex> lock(*mutex);
  return *answer;
}

// |ids| in ascending order: lists that the engine keeps in no order of
// their own compare so.
std::vector<std::string> Sorted(std::vector<std::string> ids);

// The modules of the engine every road test of this binary runs against:
// groups, conversations and messages, as an app has them. The engine is
// built once per process, by whichever test comes first, so every fixture
// asks for this one set; the group manager is noted for
// GroupRoadTest::manager.
std::unique_ptr<EngineModuleFactory> MakeGroupTestModuleFactory();

class GroupRoadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Logs in and waits until the synchronisation after login has ended, so
  // that its joined-group list (written over the stored rows) and its events
  // come before whatever the test does next.
  void Login(const std::string& user_id);
  void Logout();
  // The engine's group manager (logic thread only).
  static GroupManager* manager();
  // Events the group manager posted while the test ran: (event, group ID).
  std::vector<std::pair<int32_t, std::string>> Events();
  // Group information changes posted (event 10015), as "group ID:name".
  std::vector<std::string> Changes();
  void ClearChanges();
  // Waits until at least |count| events arrived; false on time-out.
  bool WaitForEvents(size_t count);

  std::unique_ptr<nerova::testing::TestService> service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
  std::unique_ptr<nerova::testing::IDService> ids_;
  std::unique_ptr<nerova::testing::MessageService> messages_;
  std::unique_ptr<nerova::testing::RecentContactService> contacts_;
  std::unique_ptr<nerova::testing::GroupService> groups_;
  nerova::testing::TempDir dir_;
  im::IMEngine* engine_ = nullptr;
  // Counts the ends of the synchronisations after login.
  std::shared_ptr<im::IMConversationObserver> sync_observer_;
};

}  // namespace group_test

#endif  // NEROVA_TESTS_GROUP_GROUP_ROAD_FIXTURE_H_
