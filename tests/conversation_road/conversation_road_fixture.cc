/*
 * Brings up the real engine against an in-process test service and gives conversation tests
 * blocking helpers over its asynchronous calls. A factory installed before the engine is fetched
 * remembers the conversation manager it creates, so the helpers can call the manager and its cache
 * directly. Those calls are posted to the engine's logic thread, and their callbacks store a
 * result and signal Waiters(), on which the test thread waits. Observer events take the same
 * route: the recorder stores them under a mutex and then signals, so tests can wait for them too.
 */
#include "tests/conversation_road/conversation_road_fixture.h"

#include <ctime>
#include <utility>

#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/manager/conversation_module_factory.h"
#include "core/model/server/server_address.h"
#include "platform/base/bind.h"
#include "testing/server/message_bodies.h"
#include "testing/support/test_server_key.h"

namespace conversation_road {

namespace {

// Not owned: the factory hands the manager itself to its caller. Each new creation overwrites the
// pointer, and SetUp copies it into manager_.
ConversationManager* g_manager = nullptr;

// Creates the ordinary manager and only notes its address, so the tests run the real code.
class RecordingFactory : public ConversationModuleFactory {
 public:
  std::unique_ptr<ConversationModule> CreateConversation() override {
    auto manager = std::make_unique<ConversationManager>();
    g_manager = manager.get();
    return manager;
  }
};

std::vector<std::string> KeysOf(const ConversationRecorder::ConversationList& list) {
  std::vector<std::string> keys;
  for (const auto& conversation : list) keys.push_back(conversation->GetConversationKey().ToString());
  return keys;
}

}  // namespace

// Login compares this counter before and after, so the signal must follow the increment.
void ConversationRecorder::OnSyncServerFinish(int32_t&, const std::string&) {
  ++sync_finishes_;
  Waiters().Changed();
}

// The lock ends before the signal, because a woken waiter's condition may call new_keys(), which
// takes the same mutex.
void ConversationRecorder::OnNewConversation(const ConversationList& list) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& key : KeysOf(list)) new_keys_.push_back(std::move(key));
  }
  Waiters().Changed();
}

void ConversationRecorder::OnConversationChanged(const ConversationList& list) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& key : KeysOf(list)) changed_keys_.push_back(std::move(key));
  }
  Waiters().Changed();
}

void ConversationRecorder::OnTotalUnreadMessageCountChanged(const im::ConversationListFilter* filter,
                                                            uint64_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null filter is recorded as type -1, which keeps a total reported without a filter apart
    // from the filtered ones.
    totals_.emplace_back(filter ? filter->conversation_type : -1, count);
  }
  Waiters().Changed();
}

// Returns a copy made under the lock, so the caller can walk it while further events arrive.
std::vector<std::pair<int32_t, uint64_t>> ConversationRecorder::totals() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return totals_;
}

void ConversationRecorder::OnConversationDeleted(const std::vector<im::ConversationKey>& keys) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& key : keys) deleted_keys_.push_back(key.ToString());
  }
  Waiters().Changed();
}

std::vector<std::string> ConversationRecorder::deleted_keys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deleted_keys_;
}

std::vector<std::string> ConversationRecorder::new_keys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return new_keys_;
}

std::vector<std::string> ConversationRecorder::changed_keys() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return changed_keys_;
}

void ConversationRoadTest::SetUp() {
  // Has to be installed before GetInstance() below, because g_manager is filled only when this
  // factory is asked for a conversation module.
  EngineModuleFactory::SetForProcess(std::make_unique<RecordingFactory>());
  service_ = std::make_unique<nerova::testing::TestService>();
  ASSERT_TRUE(service_->Start());
  login_ = std::make_unique<nerova::testing::LoginService>(service_.get(), nerova::testing::kTestServerPrivateKeyHex);
  ids_ = std::make_unique<nerova::testing::IDService>(service_.get());
  messages_ = std::make_unique<nerova::testing::MessageService>(service_.get());
  pushes_ = std::make_unique<nerova::testing::MessagePushService>(service_.get(), login_.get(), messages_.get());
  contacts_ = std::make_unique<nerova::testing::RecentContactService>(service_.get(), messages_.get());
  for (const char* user : {"alice", "bob", "carol", "dave", "erin", "frank"}) {
    // The signature is the user id plus "-sig", the same string Login() builds; changing one
    // without the other breaks the match.
    nerova::testing::TestUser added = login_->AddUser(user, std::string(user) + "-sig");
    // The id service gets the tiny id that the login service assigned, so both agree on who a user
    // is.
    ids_->AddUser(user, added.tiny_id);
  }
  now_ = static_cast<uint32_t>(std::time(nullptr));

  engine_ = im::IMEngine::GetInstance();
  manager_ = g_manager;
  ASSERT_NE(manager_, nullptr);
  app_ = std::make_shared<ConversationRecorder>();
  // The observer is set before the engine is initialized, so no event after that point is missed.
  engine_->SetConversationObserver(app_);
  nerova::testing::InitEngineAgainstService(engine_, service_->user().sdk_app_id, service_->sso_port(),
                                            dir_.Child("data"), dir_.Child("log"));
  // The cache limit is changed on the logic thread, where the other helpers also reach the
  // manager.
  OnLogicThread([this] { manager_->cache()->set_max_queued_tasks_for_testing(kQueueLimit); });
}

// The engine goes down while the service still runs, and only then is the service stopped. The
// null checks matter because a failed assertion in SetUp can leave either one unset.
void ConversationRoadTest::TearDown() {
  if (engine_ != nullptr) { EXPECT_TRUE(nerova::testing::ShutDownEngine(engine_)); }
  if (service_) service_->Stop();
}

void ConversationRoadTest::Login(const std::string& user_id) {
  // Read before logging in, because the sync may finish before the login callback is seen; reading
  // it later could leave the wait below without an end to observe.
  const int finishes = app_->sync_finishes();
  ASSERT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->Login(user_id, user_id + "-sig", std::move(cb)); }),
            0);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->sync_finishes() > finishes; }));
}

void ConversationRoadTest::Logout() {
  // Any code other than -1 is accepted, so a logout that answers with an error code still passes.
  ASSERT_NE(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) { engine_->Logout(std::move(cb)); }), -1);
}

void ConversationRoadTest::OnLogicThread(std::function<void()> fn) {
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, std::move(fn)));
}

// Sequence, random and both times all derive from the time given: time 100 yields sequence 100 and
// random 100 * 7 + 1 = 701. Tests therefore need a different time for each message they want to
// tell apart. A user the service does not know gets tiny id 0.
nerova::testing::TestMessage ConversationRoadTest::C2CText(const std::string& from, const std::string& to,
                                                           uint32_t time, const std::string& text) const {
  nerova::testing::TestMessage m;
  auto sender = service_->users().FindByUserId(from);
  auto receiver = service_->users().FindByUserId(to);
  m.sender_user_id = from;
  m.sender_tiny_id = sender ? sender->tiny_id : 0;
  m.receiver_user_id = to;
  m.receiver_tiny_id = receiver ? receiver->tiny_id : 0;
  m.sdk_app_id = service_->user().sdk_app_id;
  m.sequence = time;
  m.random = time * 7u + 1;
  m.server_time = time;
  m.client_time = time;
  m.body = nerova::testing::MessageBodies::TextBody(text);
  return m;
}

// Starts from a C2C message without a receiver and turns it into a group one. The sequence is
// reset to 0 because the time-based one does not apply; a test that needs the real one takes it
// from DeliverGroup.
nerova::testing::TestMessage ConversationRoadTest::GroupText(const std::string& from, const std::string& group_id,
                                                             uint32_t time, const std::string& text) const {
  nerova::testing::TestMessage m = C2CText(from, "", time, text);
  m.kind = nerova::testing::TestMessage::kKindGroup;
  m.receiver_tiny_id = 0;
  m.group_id = group_id;
  m.group_type = "Public";
  m.sequence = 0;
  return m;
}

ConversationRoadTest::OperationAnswer ConversationRoadTest::RunOperation(
    const std::function<void(base::OnceCallback<void(int32_t, const std::string&,
                                                     const std::vector<im::ConversationOperationResult>&)>)>& start) {
  // The answer and the flag are shared with the callback, so a callback that comes after the wait
  // has given up still writes to live memory.
  auto answer = std::make_shared<OperationAnswer>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  OnLogicThread([&] {
    start(base::BindOnce(
        [](std::shared_ptr<OperationAnswer> answer, std::shared_ptr<std::atomic<bool>> done, int32_t code,
           const std::string& message, const std::vector<im::ConversationOperationResult>& results) {
          // The answer is filled in before the flag is set, so a waiter that sees the flag reads a
          // complete answer.
          answer->code = code;
          answer->message = message;
          answer->results = results;
          *done = true;
          Waiters().Changed();
        },
        answer, done));
  });
  EXPECT_TRUE(Waiters().WaitUntil([&] { return done->load(); }));
  return *answer;
}

// Works like RunOperation, for calls that report only a code and a message.
ConversationRoadTest::OperationAnswer ConversationRoadTest::RunResult(const std::function<void(ResultCallback)>& start) {
  auto answer = std::make_shared<OperationAnswer>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  OnLogicThread([&] {
    start(base::BindOnce(
        [](std::shared_ptr<OperationAnswer> answer, std::shared_ptr<std::atomic<bool>> done, int32_t code,
           const std::string& message) {
          answer->code = code;
          answer->message = message;
          *done = true;
          Waiters().Changed();
        },
        answer, done));
  });
  EXPECT_TRUE(Waiters().WaitUntil([&] { return done->load(); }));
  return *answer;
}

// Asks for one page of up to 1000 conversations and blocks until it arrives. The callback moves
// the list out, so the caller owns the entries.
std::vector<std::unique_ptr<im::Conversation>> ConversationRoadTest::ListAll() {
  std::atomic<bool> done{false};
  std::vector<std::unique_ptr<im::Conversation>> result;
  int32_t result_code = -1;
  OnLogicThread([&] {
    im::ConversationListFilter filter;
    filter.count = 1000;
    manager_->GetConversationList(
        filter, base::BindOnce(
                    [](std::vector<std::unique_ptr<im::Conversation>>* out, int32_t* out_code, std::atomic<bool>* done,
                       int32_t code, const std::string&, std::vector<std::unique_ptr<im::Conversation>> list,
                       uint64_t, bool) {
                      *out_code = code;
                      *out = std::move(list);
                      *done = true;
                      Waiters().Changed();
                    },
                    &result, &result_code, &done));
  });
  EXPECT_TRUE(Waiters().WaitUntil([&] { return done.load(); }));
  return result;
}

uint64_t ConversationRoadTest::Total() {
  // The largest uint64_t stands for "no answer yet"; zero could not, because it is a valid unread
  // total.
  std::atomic<uint64_t> total{~uint64_t{0}};
  OnLogicThread([&] {
    manager_->GetUnreadMessageCount(
        im::ConversationListFilter(),
        base::BindOnce(
            [](std::atomic<uint64_t>* out, int32_t code, const std::string&, const im::ConversationListFilter&,
               uint64_t count) {
              EXPECT_EQ(code, 0);
              *out = count;
              Waiters().Changed();
            },
            &total));
  });
  EXPECT_TRUE(Waiters().WaitUntil([&] { return total.load() != ~uint64_t{0}; }));
  return total.load();
}

// Issues QueueLimit() lookups of unknown users, each taking one off the caller's counter when
// answered. The caller must set the counter to at least that number beforehand, or it wraps below
// zero, and keep it alive until the last answer. With a limit of 3, the first call asks for
// nobody0 to nobody2 and the next for nobody3 to nobody5. It does not switch threads itself,
// unlike the helpers above.
void ConversationRoadTest::FillCacheQueue(std::atomic<size_t>* left) {
  // Keys no earlier fill asked for: a key looked up before may be answered
  // from the cache at once and then never waits in the queue.
  static size_t filled = 0;
  for (size_t n = 0; n < QueueLimit(); ++n, ++filled) {
    manager_->cache()->GetConversationList(
        {im::ConversationKey(1, "nobody" + std::to_string(filled))},
        base::BindOnce(
            [](std::atomic<size_t>* left, int32_t, const std::string&, const ConversationCache::ConversationList&) {
              --*left;
              Waiters().Changed();
            },
            left));
  }
}

}  // namespace conversation_road
