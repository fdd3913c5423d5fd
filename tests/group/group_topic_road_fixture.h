// Community topics through the real engine (group, conversation and
// message modules) against the local test service with its topic side: a
// fixture that starts the service, logs a user in, records the topic
// events the app's group observer hears, delivers group messages into
// topics as another member, and runs code on the engine's logic thread.
// The engine is process-wide and outlives each test: each test asks for
// the binary's one module set (MakeGroupTestModuleFactory) and removes what
// it registered.
#ifndef NEROVA_TESTS_GROUP_GROUP_TOPIC_ROAD_FIXTURE_H_
#define NEROVA_TESTS_GROUP_GROUP_TOPIC_ROAD_FIXTURE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/engine/observer/im_group_observer.h"
#include "testing/server/group_service.h"
#include "testing/server/group_topic_service.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/test_service.h"
#include "testing/support/temp_dir.h"
#include "testing/support/null_group_observer.h"

namespace group_test {

// The topic events of the app's group observer, as they arrived.
class TopicEventRecorder : public nerova::testing::NullGroupObserver {
 public:
  struct Changed {
    std::string community_id;
    im::GroupTopicInfo topic;
  };

  std::vector<Changed> changed() const;

  void OnTopicChanged(const std::string& community_id, const im::GroupTopicInfo& topic) override;

 private:
  mutable std::mutex mutex_;
  std::vector<Changed> changed_;  // guarded by mutex_
};

class GroupTopicRoadTest : public ::testing::Test {
 protected:
  static constexpr char kCommunity[] = "@QRV#_c1";
  static constexpr char kGetTopic[] = "million_group_open_tcp_svc.get_topic";

  void SetUp() override;
  void TearDown() override;

  void Login(const std::string& user_id);
  // Runs |fn| on the engine's logic thread and waits for it.
  void OnLogicThread(std::function<void()> fn);
  // A community of |members| (the first is its owner) with |count| topics
  // "<community>@TOPIC#_t<nnn>" made on the service's side; their IDs.
  std::vector<std::string> MakeCommunity(const std::vector<std::string>& members, int count);
  // A text from |from| into |group_id| stored and pushed to |members|; its
  // sequence.
  uint64_t Deliver(const std::string& from, const std::string& group_id, const std::string& text,
                   const std::vector<std::string>& members);

  std::unique_ptr<nerova::testing::TestService> service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
  std::unique_ptr<nerova::testing::IDService> ids_;
  std::unique_ptr<nerova::testing::MessageService> messages_;
  std::unique_ptr<nerova::testing::RecentContactService> contacts_;
  std::unique_ptr<nerova::testing::MessagePushService> pushes_;
  std::unique_ptr<nerova::testing::GroupService> groups_;
  std::unique_ptr<nerova::testing::GroupTopicService> topics_;
  // Re-onlines after a network loss (event 10029) since the fixture began.
  int reconnects() const { return reconnects_->load(); }

  std::shared_ptr<std::atomic<int>> reconnects_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<TopicEventRecorder> recorder_ = std::make_shared<TopicEventRecorder>();
  nerova::testing::TempDir dir_;
  im::IMEngine* engine_ = nullptr;
};

}  // namespace group_test

#endif  // NEROVA_TESTS_GROUP_GROUP_TOPIC_ROAD_FIXTURE_H_
