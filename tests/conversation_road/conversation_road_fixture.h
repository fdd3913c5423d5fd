// The conversation module through the real engine, its real message center
// and conversation manager, and the local test service (login, ID, message,
// push and conversation-list sides). The engine is process-wide: every test
// of this binary runs in a process of its own.
#ifndef NEROVA_TESTS_CONVERSATION_ROAD_CONVERSATION_ROAD_FIXTURE_H_
#define NEROVA_TESTS_CONVERSATION_ROAD_CONVERSATION_ROAD_FIXTURE_H_

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/conversation/manager/conversation_manager.h"
#include "core/engine/im_engine.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/null_conversation_observer.h"
#include "testing/support/temp_dir.h"

namespace conversation_road {

using Waiter = nerova::testing::EngineWaiter;
inline Waiter& Waiters() { return nerova::testing::EngineWaiters(); }

// What the app's conversation observer saw.
class ConversationRecorder : public nerova::testing::NullConversationObserver {
 public:
  void OnSyncServerFinish(int32_t& code, const std::string&) override;
  void OnNewConversation(const ConversationList& list) override;
  void OnConversationChanged(const ConversationList& list) override;
  void OnConversationDeleted(const std::vector<im::ConversationKey>& keys) override;
  void OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter, uint64_t count) override;

  int sync_finishes() const { return sync_finishes_.load(); }
  // Keys ("c2c_bob") of every reported new / changed conversation, in order.
  std::vector<std::string> new_keys() const;
  std::vector<std::string> changed_keys() const;
  std::vector<std::string> deleted_keys() const;
  // Every reported total: (the filter's conversation type, count).
  std::vector<std::pair<int32_t, uint64_t>> totals() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> new_keys_;
  std::vector<std::string> changed_keys_;
  std::vector<std::string> deleted_keys_;
  std::vector<std::pair<int32_t, uint64_t>> totals_;
  std::atomic<int> sync_finishes_{0};
};

class ConversationRoadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Login(const std::string& user_id);
  void Logout();
  void OnLogicThread(std::function<void()> fn);

  nerova::testing::TestMessage C2CText(const std::string& from, const std::string& to, uint32_t time,
                                       const std::string& text) const;
  nerova::testing::TestMessage GroupText(const std::string& from, const std::string& group_id, uint32_t time,
                                         const std::string& text) const;

  // Runs |start| on the logic thread with a callback for the operation's
  // answer and waits for it.
  struct OperationAnswer {
    int32_t code = -1;
    std::string message;
    std::vector<im::ConversationOperationResult> results;
  };
  OperationAnswer RunOperation(
      const std::function<void(base::OnceCallback<void(int32_t, const std::string&,
                                                       const std::vector<im::ConversationOperationResult>&)>)>& start);
  OperationAnswer RunResult(const std::function<void(ResultCallback)>& start);

  // The app's whole list (one page of up to 1000), copies.
  std::vector<std::unique_ptr<im::Conversation>> ListAll();
  // The overall unread total, asked of the manager.
  uint64_t Total();

  // How many lookups the conversation cache queues before it refuses one:
  // lowered for these tests (kMaxQueuedTasks under a sanitizer takes tens of
  // seconds to fill), the same rule either way.
  static constexpr size_t kQueueLimit = 200;
  static size_t QueueLimit() { return kQueueLimit; }

  // On the logic thread: fills the conversation cache's task queue with
  // lookups of conversations nobody has; |left| counts down as each is
  // answered, and the next lookup is refused until one is.
  void FillCacheQueue(std::atomic<size_t>* left);

  std::unique_ptr<nerova::testing::TestService> service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
  std::unique_ptr<nerova::testing::IDService> ids_;
  std::unique_ptr<nerova::testing::MessageService> messages_;
  std::unique_ptr<nerova::testing::MessagePushService> pushes_;
  std::unique_ptr<nerova::testing::RecentContactService> contacts_;
  nerova::testing::TempDir dir_;
  im::IMEngine* engine_ = nullptr;
  std::shared_ptr<ConversationRecorder> app_;
  ConversationManager* manager_ = nullptr;
  uint32_t now_ = 0;
};

}  // namespace conversation_road

#endif  // NEROVA_TESTS_CONVERSATION_ROAD_CONVERSATION_ROAD_FIXTURE_H_
