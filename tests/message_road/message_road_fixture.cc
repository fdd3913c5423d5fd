/*
 * Runs the real engine against a local test service and lets the tests see what it does. SetUp
 * installs a module factory before it fetches the engine, so the conversation module gives canned
 * answers and the message center is a subclass that adds hooks and counters around the real
 * MessageCenter. What the engine reports to the app is recorded under a mutex, and each such
 * callback ends by waking Waiters(), where the tests block on a condition. Helpers that use the
 * center do so on the engine's logic thread, then wait on the test's thread for the asynchronous
 * answer.
 */
#include "tests/message_road/message_road_fixture.h"

#include <ctime>
#include <utility>

#include "core/engine/module/conversation_module.h"
#include "core/engine/module/engine_module_factory.h"
#include "core/message/road/message_module_factory.h"
#include "core/message/store/message_storage.h"
#include "core/model/element/text_element.h"
#include "core/model/server/server_address.h"
#include "testing/server/message_bodies.h"
#include "testing/support/test_server_key.h"

namespace road_test {

namespace {

// Borrowed pointer: ownership leaves with the unique_ptr that CreateMessage returns. SetUp copies
// it into center_, so a center must have been created by then.
RecordingMessageCenter* g_center = nullptr;

// The flag tells "no conversation" from a conversation whose read positions are 0: Set(0, 0, 0)
// yields an object with zeros, while before Set the module answers with null.
struct ConversationAnswer {
  std::mutex mutex;
  bool answered = false;
  uint64_t c2c_read_time = 0;
  uint64_t c2c_receipt_time = 0;
  uint64_t group_read_sequence = 0;
};

// One instance for the process, because the test has no handle on the module that the engine
// creates. A local static is also initialised safely if the test's thread and the logic thread
// both come here first.
ConversationAnswer& Conversations() {
  static ConversationAnswer answer;
  return answer;
}

class TestConversationModule : public ConversationModule {
 public:
  // Answers within the call itself, with code 0 whether or not there is a conversation, so a
  // caller has to look at the pointer and not only at the code.
  void GetConversationInfo(const im::ConversationKey& key, uint32_t, ConversationCallback callback) override {
    ConversationAnswer& answer = Conversations();
    std::unique_ptr<im::Conversation> conversation;
    {
      std::lock_guard<std::mutex> lock(answer.mutex);
      if (answer.answered) {
        conversation = std::make_unique<im::Conversation>();
        conversation->SetConversationKey(key);
        conversation->c2c_read_timestamp = answer.c2c_read_time;
        conversation->c2c_receipt_timestamp = answer.c2c_receipt_time;
        conversation->group_read_sequence = answer.group_read_sequence;
      }
    }
    // Run after the lock is released: a callback that came back to Conversations() on this thread
    // would otherwise lock the same std::mutex twice.
    std::move(callback).Run(0, "OK", std::move(conversation));
  }
};

class RecordingFactory : public MessageModuleFactory {
 public:
  std::unique_ptr<ConversationModule> CreateConversation() override {
    return std::make_unique<TestConversationModule>();
  }
  std::unique_ptr<MessageModule> CreateMessage() override {
    auto center = std::make_unique<RecordingMessageCenter>();
    g_center = center.get();
    return center;
  }
};

}  // namespace

void TestConversations::Set(uint64_t c2c_read_time, uint64_t c2c_receipt_time, uint64_t group_read_sequence) {
  ConversationAnswer& answer = Conversations();
  std::lock_guard<std::mutex> lock(answer.mutex);
  answer.answered = true;
  answer.c2c_read_time = c2c_read_time;
  answer.c2c_receipt_time = c2c_receipt_time;
  answer.group_read_sequence = group_read_sequence;
}

// Dropping the flag is enough: the old numbers are not read while it is false, and Set overwrites
// all three before it matters again.
void TestConversations::Clear() {
  ConversationAnswer& answer = Conversations();
  std::lock_guard<std::mutex> lock(answer.mutex);
  answer.answered = false;
}

// The whole batch is added under one lock, so received_count() never shows part of it. Only the
// first element is looked at; a message that has none, or whose first is not text, is recorded
// with an empty text.
void AppRecorder::OnReceiveNewMessages(const MessageList& messages) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& message : messages) {
      Received r;
      r.id = message->GetMessageUniqueID();
      r.receiver = message->receiver_user_id;
      r.group_id = message->group_id;
      r.sequence = message->sequence;
      if (!message->message_elements.empty()) {
        if (auto* text = dynamic_cast<const im::TextElement*>(message->message_elements[0].get())) {
          r.text = text->content;
        }
      }
      received_.push_back(std::move(r));
    }
  }
  // Called with mutex_ released. A waiting test evaluates its condition under the waiter's lock
  // and takes mutex_ inside it through received_count(); waking it while holding mutex_ would take
  // the two locks in the opposite order and could deadlock.
  Waiters().Changed();
}

// Counts finishes whatever their code, so a synchronisation that failed also ends the wait in
// Login.
void AppRecorder::OnSyncServerFinish(int32_t&, const std::string&) {
  ++sync_finishes_;
  Waiters().Changed();
}

void AppRecorder::OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, info] : revoked) revoked_.emplace_back(key.GetMessageUniqueID(), info.revoker.user_id);
  }
  // Counts callbacks, not messages: one call with three keys adds three entries to revoked_ and
  // one here. It is raised after the entries are in, so a test that has seen the count finds them.
  ++revoke_events_;
  Waiters().Changed();
}

void AppRecorder::OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    c2c_receipts_.insert(c2c_receipts_.end(), receipts.begin(), receipts.end());
  }
  ++receipt_events_;
  Waiters().Changed();
}

void AppRecorder::OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    group_receipts_.insert(group_receipts_.end(), receipts.begin(), receipts.end());
  }
  // The same counter serves C2C and group receipts, so a test expecting both kinds has to look at
  // the lists to tell them apart.
  ++receipt_events_;
  Waiters().Changed();
}

std::vector<im::C2CMessageReceiptInfo> AppRecorder::c2c_receipts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return c2c_receipts_;
}

std::vector<im::GroupMessageReceiptInfo> AppRecorder::group_receipts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return group_receipts_;
}

void AppRecorder::OnReceiveMessageModified(const im::Message& message) {
  std::string text;
  if (!message.message_elements.empty()) {
    if (auto* element = dynamic_cast<const im::TextElement*>(message.message_elements[0].get())) {
      text = element->content;
    }
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    modified_.emplace_back(message.GetMessageUniqueID(), text);
  }
  Waiters().Changed();
}

std::vector<std::pair<std::string, std::string>> AppRecorder::modified() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return modified_;
}

std::vector<std::pair<std::string, std::string>> AppRecorder::revoked() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return revoked_;
}

std::vector<AppRecorder::Received> AppRecorder::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

size_t AppRecorder::received_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_.size();
}

// Wraps the caller's callback, which may be null, to observe the answer on its way through.
// Unretained means the center has to outlive a synchronisation under way.
void RecordingMessageCenter::SynchronizeC2CMessage(C2CUnreadInfoCallback callback) {
  MessageCenter::SynchronizeC2CMessage(base::BindOnce(
      [](RecordingMessageCenter* self, C2CUnreadInfoCallback callback, int32_t code, const std::string& message,
         const std::vector<C2CUnreadInfo>& infos) {
        {
          std::lock_guard<std::mutex> lock(self->mutex_);
          self->codes_.push_back(code);
        }
        // Runs before the caller's callback, so a task the hook posts is queued ahead of whatever
        // that callback posts; the held pushes test measures the release this way. Moving the hook
        // out makes it fire for one answer only.
        if (self->full_sync_answered_) std::move(self->full_sync_answered_).Run();
        Waiters().Changed();
        if (callback) std::move(callback).Run(code, message, infos);
      },
      base::Unretained(this), std::move(callback)));
}

void RecordingMessageCenter::OnSynchronizeC2CMessage(const std::vector<std::shared_ptr<im::Message>>& messages,
                                                     base::OnceCallback<void(bool all_stored)> stored) {
  // A one-time hook, run before the real center sees the messages. The count below also rises
  // before they are passed on, so it says they were handed over, not that they are stored.
  if (first_hand_over_) std::move(first_hand_over_).Run();
  sync_handed_over_ += messages.size();
  MessageCenter::OnSynchronizeC2CMessage(messages, std::move(stored));
}

void RecordingMessageCenter::OnReceiveRevokedMessages(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) {
  // Not moved from, unlike the one-time hooks above: it reports every call, before the real
  // handling starts.
  if (revoke_report_) revoke_report_.Run(revoked);
  MessageCenter::OnReceiveRevokedMessages(revoked);
}

std::vector<int32_t> RecordingMessageCenter::full_sync_codes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return codes_;
}

void MessageRoadTest::SetUp() {
  // Has to come before GetInstance: center_ is filled only if the engine builds its message module
  // through this factory.
  EngineModuleFactory::SetForProcess(std::make_unique<RecordingFactory>());
  service_ = std::make_unique<nerova::testing::TestService>();
  ASSERT_TRUE(service_->Start());
  login_ = std::make_unique<nerova::testing::LoginService>(service_.get(), nerova::testing::kTestServerPrivateKeyHex);
  ids_ = std::make_unique<nerova::testing::IDService>(service_.get());
  messages_ = std::make_unique<nerova::testing::MessageService>(service_.get());
  pushes_ = std::make_unique<nerova::testing::MessagePushService>(service_.get(), login_.get(), messages_.get());
  for (const char* user : {"alice", "bob", "carol"}) {
    nerova::testing::TestUser added = login_->AddUser(user, std::string(user) + "-sig");
    // The ID service gets the tiny id the login service assigned, so both name the same user. The
    // "-sig" suffix is the one Login builds.
    ids_->AddUser(user, added.tiny_id);
  }
  now_ = static_cast<uint32_t>(std::time(nullptr));

  engine_ = im::IMEngine::GetInstance();
  center_ = g_center;
  ASSERT_NE(center_, nullptr);
  app_ = std::make_shared<AppRecorder>();
  engine_->SetMessageObserver(app_);
  engine_->SetConversationObserver(app_);
  nerova::testing::InitEngineAgainstService(engine_, service_->user().sdk_app_id, service_->sso_port(),
                                            dir_.Child("data"), dir_.Child("log"));
}

// GoogleTest calls this even when SetUp stopped at a failed ASSERT, hence the null checks. The
// engine goes down first, while the service it talks to is still running.
void MessageRoadTest::TearDown() {
  if (engine_ != nullptr) { EXPECT_TRUE(nerova::testing::ShutDownEngine(engine_)); }
  if (service_) service_->Stop();
}

void MessageRoadTest::Login(const std::string& user_id) {
  // Read before logging in, since the count keeps growing over a test: if one login has left it at
  // 1, the next must wait for 2, and testing for "at least 1" would pass at once.
  const int finishes = app_->sync_finishes();
  ASSERT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->Login(user_id, user_id + "-sig", std::move(cb)); }),
            0);
  ASSERT_TRUE(Waiters().WaitUntil([&] { return app_->sync_finishes() > finishes; }));
}

void MessageRoadTest::Logout() {
  ASSERT_NE(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) { engine_->Logout(std::move(cb)); }), -1);
}

// Callers capture locals by reference and read them on return, so fn must have finished by then.
// Tests also pass an empty fn to let tasks queued earlier run first. A failed ASSERT leaves only
// this helper, not the calling test.
void MessageRoadTest::OnLogicThread(std::function<void()> fn) {
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, std::move(fn)));
}

// Sequence and random both follow from the time: 1000 gives 1000 and 7001. Two texts between the
// same users in the same second therefore collide unless the test changes these fields, as the
// held pushes test does by adding its index.
nerova::testing::TestMessage MessageRoadTest::C2CText(const std::string& from, const std::string& to, uint32_t time,
                                                      const std::string& text) const {
  nerova::testing::TestMessage m;
  auto sender = service_->users().FindByUserId(from);
  auto receiver = service_->users().FindByUserId(to);
  m.sender_user_id = from;
  m.sender_tiny_id = sender ? sender->tiny_id : 0;
  m.receiver_user_id = to;
  m.receiver_tiny_id = receiver ? receiver->tiny_id : 0;
  m.sdk_app_id = service_->user().sdk_app_id;
  m.sequence = time;
  // For present-day seconds the product wraps at 32 bits, which is well defined for unsigned
  // values; as 7 is odd, different times still give different numbers.
  m.random = time * 7u + 1;
  m.server_time = time;
  m.client_time = time;
  m.body = nerova::testing::MessageBodies::TextBody(text);
  return m;
}

nerova::testing::TestMessage MessageRoadTest::GroupText(const std::string& from, const std::string& group_id,
                                                        uint32_t time, const std::string& text) const {
  nerova::testing::TestMessage m = C2CText(from, "", time, text);
  m.kind = nerova::testing::TestMessage::kKindGroup;
  m.receiver_tiny_id = 0;
  m.group_id = group_id;
  m.group_type = "Public";
  // Clears the time-based value from C2CText and leaves the numbering to the test service: the
  // history tests add ten such texts and read back sequences 1 to 10.
  m.sequence = 0;
  return m;
}

// Asks the storage directly, so nothing is fetched from the cloud. Without an answer the -1 turns
// into the largest size_t, which matches no expected count.
size_t MessageRoadTest::StoredC2CCount(const std::string& peer) {
  std::atomic<int> count{-1};
  OnLogicThread([&] {
    im::MessageListGetOption option;
    // A page limit far above what the tests store, so that one page holds everything and its size
    // is the count.
    option.count = 100000;
    // From the far future: the tests' live messages are timed after now.
    option.from_position = std::make_unique<im::MessageKey>();
    option.from_position->server_time = 0xffffffffu;
    // All ones shifted right by one is 2^63 - 1, the largest value a signed 64-bit integer can
    // hold.
    option.from_position->sequence = ~0ull >> 1;
    option.from_position->random = ~0ull >> 1;
    center_->storage()->GetC2CHistoryMessageList(
        peer, option, base::BindOnce([](std::atomic<int>* count, int, const std::string&,
                                        std::vector<std::shared_ptr<im::Message>> messages) {
          *count = static_cast<int>(messages.size());
          Waiters().Changed();
        }, &count));
  });
  EXPECT_TRUE(Waiters().WaitUntil([&] { return count.load() != -1; }));
  return static_cast<size_t>(count.load());
}

int32_t MessageRoadTest::InsertLocal(std::unique_ptr<im::Message> message) {
  std::atomic<int32_t> code{-1};
  // The message is captured by reference because std::function needs a copyable callable, and a
  // lambda owning a unique_ptr is not copyable.
  OnLogicThread([&] {
    center_->InsertLocalMessage(std::move(message),
                                base::BindOnce(
                                    [](std::atomic<int32_t>* code, int32_t c, const std::string&,
                                       std::unique_ptr<im::Message>) {
                                      *code = c;
                                      Waiters().Changed();
                                    },
                                    &code));
  });
  // The result of the wait is not checked here: if no answer comes, the caller gets -1 and judges
  // it.
  Waiters().WaitUntil([&] { return code.load() != -1; });
  return code.load();
}

// Works as StoredC2CCount does, with the group's id in place of the peer.
size_t MessageRoadTest::StoredGroupCount(const std::string& group_id) {
  std::atomic<int> count{-1};
  OnLogicThread([&] {
    im::MessageListGetOption option;
    option.count = 100000;
    // From the far future: the tests' live messages are timed after now.
    option.from_position = std::make_unique<im::MessageKey>();
    option.from_position->server_time = 0xffffffffu;
    option.from_position->sequence = ~0ull >> 1;
    option.from_position->random = ~0ull >> 1;
    center_->storage()->GetGroupHistoryMessageList(
        group_id, option, base::BindOnce([](std::atomic<int>* count, int, const std::string&,
                                            std::vector<std::shared_ptr<im::Message>> messages) {
          *count = static_cast<int>(messages.size());
          Waiters().Changed();
        }, &count));
  });
  EXPECT_TRUE(Waiters().WaitUntil([&] { return count.load() != -1; }));
  return static_cast<size_t>(count.load());
}

}  // namespace road_test
