// The send road through the real engine against the local test service:
// the engine stamps the message, the sender converts IDs, stores it as
// sending, checks its words, uploads its media to the object store, relays
// large merged lists, sends it over the long connection, and writes the
// server's answer back into the row. A binary of its own: the engine, the
// connection and the database are process-wide, one client per process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/im_engine.h"
#include "platform/base/file_util.h"
#include "core/model/element/custom_element.h"
#include "core/model/element/face_element.h"
#include "core/model/element/location_element.h"
#include "core/model/element/relay_element.h"
#include "core/model/element/text_element.h"
#include "core/model/media_element/image_element.h"
#include "core/model/media_element/video_element.h"
#include "core/model/server/server_address.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "storage/fault_vfs.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_service.h"
#include "testing/server/sensitive_word_service.h"
#include "testing/server/test_object_store.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"
#include "core/message/send/message_sender.h"
#include "core/message/store/message_storage.h"
#include "tests/message_send/message_center_access.h"

namespace {

using nerova::testing::MessageService;
using nerova::testing::TestObjectStore;

constexpr uint32_t kServerTime = 1800000000;
constexpr char kGroup[] = "@TGS#send";

// Never destroyed: the engine's threads outlive main and may still report a
// change while the process runs its exit-time destructors.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_changed = *new std::condition_variable;

// Locking and unlocking g_mutex before the notify closes the gap between a waiter's look at its
// condition and its falling asleep: flags such as |done| are set outside the mutex, and without
// this a notify could land in that gap and go unheard. Do not call it with g_mutex held, as
// std::mutex is not recursive.
void Changed() {
  { std::lock_guard<std::mutex> lock(g_mutex); }
  g_changed.notify_all();
}

// |condition| runs with g_mutex held, so it must neither lock it nor call Changed. The result is
// the condition's value, false once 30 seconds have passed without it, so that callers can assert
// instead of hanging.
bool WaitUntil(const std::function<bool()>& condition) {
  std::unique_lock<std::mutex> lock(g_mutex);
  return g_changed.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::seconds(30), condition);
}

// For a state of the service, which tells nobody when it changes: the
// condition is looked at again at each change here, and at least every 10
// ms, until the deadline.
bool WaitForService(const std::function<bool()>& condition) {
  // The condition is looked at before the clock, so a state reached just at the deadline still
  // counts. It runs under g_mutex, and wait_for gives the mutex up while it sleeps, so callbacks
  // can record their answers meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::unique_lock<std::mutex> lock(g_mutex);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    g_changed.wait_for(lock, std::chrono::milliseconds(10));
  }
  return true;
}

// One answer of a send, a cancel or an insertion.
struct Outcome {
  // Raised after code, text and message are written, so a thread that has seen it above zero can
  // read the three without the mutex. As a counter, not a flag, it also lets tests show that a
  // callback ran exactly once.
  std::atomic<int> runs{0};
  int32_t code = -1;
  std::string text;
  std::unique_ptr<im::Message> message;

  // The lambda keeps a bare |this|, so the Outcome must stay in place until the answer has come;
  // Send allocates it, and several tests bind a shared_ptr to it. The inner block ends before
  // Changed, which takes g_mutex itself.
  im::IMMessageCallback Callback() {
    return [this](int32_t c, const std::string& t, std::unique_ptr<im::Message> m) {
      {
        std::lock_guard<std::mutex> lock(g_mutex);
        code = c;
        text = t;
        message = std::move(m);
      }
      ++runs;
      Changed();
    };
  }
  bool Wait() { return WaitUntil([this] { return runs.load() > 0; }); }
};

im::IMEngine* Engine() { return im::IMEngine::GetInstance(); }

// Runs |fn| on the logic thread (PostDelayedTask answers there) and waits.
void OnLogicThread(std::function<void()> fn) {
  // Captures by reference work because the caller sleeps until |fn| has run. Calling this on the
  // logic thread would block the thread that has to run the task. A failed ASSERT here leaves this
  // helper, not the test that called it.
  std::atomic<bool> done{false};
  Engine()->PostDelayedTask(0, [&](int32_t, const std::string&) {
    fn();
    done = true;
    Changed();
  });
  ASSERT_TRUE(WaitUntil([&] { return done.load(); }));
}

// Turns an asynchronous engine operation into a blocking call. The code is stored before the
// counter rises, so after a successful wait the initial -1 cannot be taken for the answer.
int32_t Call(const std::function<void(im::IMCallback)>& operation) {
  std::atomic<int> answers{0};
  std::atomic<int32_t> code{-1};
  operation([&](int32_t c, const std::string&) {
    code = c;
    ++answers;
    Changed();
  });
  EXPECT_TRUE(WaitUntil([&] { return answers.load() > 0; }));
  return code.load();
}

// The stored row of the message |key| names (sender, client time,
// random): null when there is none.
std::shared_ptr<im::Message> StoredMessage(const im::MessageKey& key) {
  // Two waits are needed: OnLogicThread returns once the query is issued, and |done| is set by the
  // query's own callback, which may run in a later turn.
  std::atomic<bool> done{false};
  std::shared_ptr<im::Message> stored;
  OnLogicThread([&] {
    MessageCenterAccess::Current()->storage()->GetMessageListByMessageIDKeys(
        {key}, base::BindOnce(
                   [](std::atomic<bool>* done, std::shared_ptr<im::Message>* out, int code, const std::string&,
                      std::vector<std::shared_ptr<im::Message>> messages) {
                     // A failed query leaves |out| null just as an absent row does, so null alone
                     // does not say which of the two happened.
                     if (code == 0 && !messages.empty()) *out = std::move(messages.front());
                     *done = true;
                     Changed();
                   },
                   &done, &stored));
  });
  EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
  return stored;
}

// Type 1 is C2C, and GroupMessage turns it into 2. Sender, client time and random stay unset for
// the engine to stamp; tests that hand such a message to the MessageSender directly fill them in
// themselves, since they go past the engine.
std::unique_ptr<im::Message> C2CMessage(std::unique_ptr<im::MessageBaseElement> element) {
  auto message = std::make_unique<im::Message>();
  message->message_type = 1;
  message->receiver_user_id = "bob";
  message->message_elements.push_back(std::move(element));
  return message;
}

std::unique_ptr<im::Message> GroupMessage(std::unique_ptr<im::MessageBaseElement> element) {
  auto message = C2CMessage(std::move(element));
  message->message_type = 2;
  message->receiver_user_id.clear();
  message->group_id = kGroup;
  message->group_type = "Public";
  return message;
}

// Text and Custom share one signature, so either can be handed to OneByteForward as |make|.
std::unique_ptr<im::MessageBaseElement> Text(const std::string& content) {
  auto text = std::make_unique<im::TextElement>();
  text->content = content;
  return text;
}

std::unique_ptr<im::MessageBaseElement> Custom(const std::string& data) {
  auto custom = std::make_unique<im::CustomElement>();
  custom->data = data;
  return custom;
}

// A forward holding a blocking text and a merged list of |count| messages
// from Bob, each a blocking text and |extra| one-byte elements of |make|.
std::unique_ptr<im::Message> OneByteForward(int count, int extra,
                                            std::unique_ptr<im::MessageBaseElement> (*make)(const std::string&)) {
  auto relay = std::make_unique<im::RelayElement>();
  relay->title = "chat";
  // Each inner message ends with 1 + |extra| elements: OneByteForward(1, 1000, Text) makes one
  // message of 1001, and OneByteForward(300, 400, Custom) makes 300 of 401, which is 120,300
  // elements in the list.
  for (int i = 0; i < count; ++i) {
    auto inner = C2CMessage(Text("forbidden"));
    inner->sender_user_id = "bob";
    for (int j = 0; j < extra; ++j) inner->message_elements.push_back(make("c"));
    relay->message_list.push_back(std::move(inner));
  }
  auto message = C2CMessage(std::move(relay));
  message->message_elements.push_back(Text("forbidden"));
  message->is_forward = true;
  return message;
}

// Counts the events the sender posts on the bus.
struct EventCounter {
  // Atomic because the bus handlers write while the test thread reads. One counter serves the
  // whole suite and is not reset, so a test takes the value first and checks the difference.
  std::atomic<int> stored{0};
  std::atomic<int> group_sent{0};
  std::atomic<uint64_t> last_group_sequence{0};
};

// One service, one engine and one login serve the whole suite. Whatever a test changes on the
// service or the disk (a send failure, a stored listener, an answer delay, failing writes) it puts
// back before it ends, or the next test would run under it.
class SendRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to come before the first Engine() call, because the engine takes its message module from
    // the factory in place when it is built.
    MessageCenterAccess::Install();
    service_ = new nerova::testing::TestService();
    ASSERT_TRUE(service_->Start());
    login_ = new nerova::testing::LoginService(service_, nerova::testing::kTestServerPrivateKeyHex);
    const nerova::testing::TestUser alice = login_->AddUser("alice", "alice-sig");
    const nerova::testing::TestUser bob = login_->AddUser("bob", "bob-sig");
    ids_ = new nerova::testing::IDService(service_);
    ids_->AddUser("alice", alice.tiny_id);
    ids_->AddUser("bob", bob.tiny_id);
    messages_ = new MessageService(service_);
    messages_->SetServerTime(kServerTime);
    messages_->groups().AddGroup(kGroup, "Public", {"alice", "bob"});
    words_ = new nerova::testing::SensitiveWordService(service_);
    // Two words with two effects: "forbidden" ends a send with 7015, and "darn" is replaced by
    // "****". The scenes cover C2C text, group text and group custom data; C2C custom data is left
    // out, and the end of FailuresEndAsSendFailedInTheRow relies on that.
    words_->SetList(1, "0123456789abcdef",
                    SensitiveWordFilter::kSceneC2CText | SensitiveWordFilter::kSceneGroupText |
                        SensitiveWordFilter::kSceneGroupCustom,
                    {{1, 1, "forbidden", 1, ""}, {2, 1, "darn", 2, "****"}});
    dir_ = new nerova::testing::TempDir();
    // Before the databases open, so their files go through it.
    FaultVfs::Get();

    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_->sso_port())};
    Engine()->SetCustomServerInfo(custom);
    im::SDKConfig config;
    config.sdk_app_id = service_->user().sdk_app_id;
    config.sdk_init_path = dir_->Child("data");
    config.log_setting.log_file_path = dir_->Child("log");
    config.log_setting.enable_console_log = false;
    config.network_info.network_status = 2;
    Engine()->Init(config);
    ASSERT_EQ(Call([](im::IMCallback cb) { Engine()->Login("alice", "alice-sig", cb); }), 0);
    // Registered from the logic thread under the address of |events_|, the same key that
    // TearDownTestSuite passes to Unregister, also from that thread.
    OnLogicThread([] {
      NotifyCenter* bus = NotifyCenter::GetInstance();
      bus->Register(MessageSender::kMessageStoredEvent, &events_,
                    base::BindRepeating([](im::ConversationKey, uint32_t, std::shared_ptr<im::Message>) {
                      ++events_.stored;
                      Changed();
                    }));
      bus->Register(MessageSender::kGroupMessageSentEvent, &events_,
                    base::BindRepeating([](std::string, uint64_t sequence) {
                      // Stored before the count rises, so a reader that has seen the new count
                      // also sees the sequence that belongs to it.
                      events_.last_group_sequence = sequence;
                      ++events_.group_sent;
                      Changed();
                    }));
    });
    // The word list arrives after the login; the tests need it in place.
    bool loaded = false;
    // Polls because the arrival of the list calls no Changed here. The filter is asked on the
    // logic thread, and g_mutex is taken after OnLogicThread has returned, since that helper locks
    // it too.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!loaded && std::chrono::steady_clock::now() < deadline) {
      OnLogicThread([&] { loaded = SensitiveWordFilter::GetInstance()->IsSceneEnabled(1); });
      if (loaded) break;
      std::unique_lock<std::mutex> lock(g_mutex);
      g_changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(loaded);
  }

  // Goes from the users to what they use: the handlers leave the bus, the engine is shut down and
  // waited for, then held uploads are released and the service stops. The helpers built on
  // |service_| are deleted before it, and the directory with the data and logs goes last.
  static void TearDownTestSuite() {
    OnLogicThread([] {
      NotifyCenter::GetInstance()->Unregister(MessageSender::kMessageStoredEvent, &events_);
      NotifyCenter::GetInstance()->Unregister(MessageSender::kGroupMessageSentEvent, &events_);
    });
    Engine()->Uninit();
    EXPECT_TRUE(nerova::testing::WaitForEngineUninit(Engine()));
    service_->object_store().Release();
    service_->Stop();
    delete words_;
    delete messages_;
    delete ids_;
    delete login_;
    delete service_;
    delete dir_;
  }

  // Sends |message| and waits for the answer.
  std::unique_ptr<Outcome> Send(std::unique_ptr<im::Message> message, im::MessageResult* result = nullptr,
                                im::IMProgressCallback progress = nullptr) {
    // On the heap because the callback holds its address, which has to stay the same when the
    // Outcome is returned to the test.
    auto outcome = std::make_unique<Outcome>();
    im::MessageResult key = Engine()->SendMessage(std::move(message), std::move(progress), outcome->Callback());
    if (result != nullptr) *result = key;
    EXPECT_TRUE(outcome->Wait());
    return outcome;
  }

  // Starts sending a C2C image of 5000 bytes of |fill| whose upload the
  // object store holds until it is released; returns once the upload is
  // under way (the message key empty when it never starts).
  im::MessageResult StartStalledImageSend(const std::string& name, char fill, Outcome* sent) {
    const std::string path = dir_->Child(name);
    if (!base::WriteFile(path, std::string(5000, fill))) return {};
    // Armed for one upload and before the send, so the upload this send starts is the one held.
    // The check below for exactly one in flight needs earlier tests to have released theirs.
    service_->object_store().AddFaults(TestObjectStore::Fault::kStall, 1);
    auto image = std::make_unique<im::ImageElement>();
    image->origin_image_file_path = path;
    const im::MessageResult result = Engine()->SendMessage(C2CMessage(std::move(image)), nullptr, sent->Callback());
    if (!WaitForService([&] { return service_->object_store().in_flight() == 1; })) return {};
    return result;
  }

  static nerova::testing::TestService* service_;
  static nerova::testing::LoginService* login_;
  static nerova::testing::IDService* ids_;
  static MessageService* messages_;
  static nerova::testing::SensitiveWordService* words_;
  static nerova::testing::TempDir* dir_;
  static EventCounter events_;
};

nerova::testing::TestService* SendRoadTest::service_ = nullptr;
nerova::testing::LoginService* SendRoadTest::login_ = nullptr;
nerova::testing::IDService* SendRoadTest::ids_ = nullptr;
MessageService* SendRoadTest::messages_ = nullptr;
nerova::testing::SensitiveWordService* SendRoadTest::words_ = nullptr;
nerova::testing::TempDir* SendRoadTest::dir_ = nullptr;
EventCounter SendRoadTest::events_;

TEST_F(SendRoadTest, C2CMessagesOfEachKindAreSentStoredAndStampedByTheServer) {
  std::vector<std::unique_ptr<im::MessageBaseElement>> elements;
  elements.push_back(Text("hello bob"));
  auto custom = std::make_unique<im::CustomElement>();
  custom->data = "{\"k\":1}";
  elements.push_back(std::move(custom));
  auto face = std::make_unique<im::FaceElement>();
  face->index = 7;
  elements.push_back(std::move(face));
  auto location = std::make_unique<im::LocationElement>();
  location->description = "harbour";
  location->latitude = 22.5;
  elements.push_back(std::move(location));

  uint64_t previous_random = 0;
  for (auto& element : elements) {
    const int32_t kind = element->element_type;
    SCOPED_TRACE(kind);
    const size_t before = messages_->store().C2CMessageCount("bob");
    const int stored_events = events_.stored.load();
    im::MessageResult result;
    std::unique_ptr<Outcome> sent = Send(C2CMessage(std::move(element)), &result);
    ASSERT_EQ(sent->code, 0) << sent->text;
    EXPECT_EQ(sent->text, "Success");
    ASSERT_NE(sent->message, nullptr);
    // The statuses these tests meet are 1 for sending, 2 for sent, 3 for failed, 4 for deleted and
    // 5 for inserted locally.
    EXPECT_EQ(sent->message->message_status, 2);
    EXPECT_EQ(sent->message->server_time, kServerTime);
    EXPECT_EQ(sent->message->sender_user_id, "alice");
    EXPECT_NE(sent->message->receiver_tiny_id, 0u);
    // The key returned at once names the message the callback hands back.
    EXPECT_EQ(result.message_key.GetMessageUniqueID(), sent->message->GetMessageUniqueID());
    // C2C randoms of one engine run one after another.
    if (previous_random != 0) { EXPECT_EQ(sent->message->random, previous_random + 1); }
    previous_random = sent->message->random;

    // Stored before the request and updated after the answer.
    EXPECT_EQ(events_.stored.load() - stored_events, 2);
    std::shared_ptr<im::Message> row = StoredMessage(sent->message->GetMessageKey());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->message_status, 2);
    EXPECT_EQ(row->server_time, kServerTime);
    EXPECT_EQ(row->sequence, sent->message->sequence);
    ASSERT_EQ(row->message_elements.size(), 1u);
    EXPECT_EQ(row->message_elements[0]->element_type, kind);

    // The service holds it for the receiver, from the ticket's user.
    ASSERT_EQ(messages_->store().C2CMessageCount("bob"), before + 1);
    size_t next = 0;
    // Starts after the |before| messages the service already held and takes one: with 3 held
    // earlier, this is the fourth, the message just sent.
    const auto latest = messages_->store().C2CMessagesAfter("bob", before, 1, &next);
    ASSERT_EQ(latest.size(), 1u);
    EXPECT_EQ(latest[0].sender_user_id, "alice");
    EXPECT_EQ(static_cast<uint64_t>(latest[0].random), sent->message->random);
  }
}

TEST_F(SendRoadTest, GroupMessagesTakeTheServersSequence) {
  // Earlier tests may have used the group, so the sequences are checked from here: with a latest
  // of 4, the two sends must get 5 and 6.
  const uint64_t latest = messages_->store().GroupLatestSequence(kGroup);
  const int group_events = events_.group_sent.load();
  std::unique_ptr<Outcome> text = Send(GroupMessage(Text("hello group")));
  ASSERT_EQ(text->code, 0) << text->text;
  EXPECT_EQ(text->message->sequence, latest + 1);
  EXPECT_EQ(text->message->server_time, kServerTime);

  auto custom = std::make_unique<im::CustomElement>();
  custom->data = "payload";
  std::unique_ptr<Outcome> second = Send(GroupMessage(std::move(custom)));
  ASSERT_EQ(second->code, 0) << second->text;
  EXPECT_EQ(second->message->sequence, latest + 2);
  // No wait here: the sent events have to be out by the time the sends are answered, or the
  // difference would fall short of 2.
  EXPECT_EQ(events_.group_sent.load() - group_events, 2);
  EXPECT_EQ(events_.last_group_sequence.load(), latest + 2);

  std::shared_ptr<im::Message> row = StoredMessage(second->message->GetMessageKey());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 2);
  EXPECT_EQ(row->sequence, latest + 2);

  // Targeted members that are not in the group are named by the server;
  // the send still succeeds.
  auto targeted = GroupMessage(Text("for bob"));
  targeted->target_group_member_user_id_list = {"bob"};
  std::unique_ptr<Outcome> to_bob = Send(std::move(targeted));
  EXPECT_EQ(to_bob->code, 0) << to_bob->text;
  // Bob is a member of this group; his one user ID must come back with one tiny ID, which shows
  // that the target list was converted.
  ASSERT_EQ(to_bob->message->target_group_member_tiny_id_list.size(), 1u);
}

TEST_F(SendRoadTest, OnlineOnlyMessagesAreSentButNeitherStoredNorAnnounced) {
  const int stored_events = events_.stored.load();
  const size_t before = messages_->store().C2CMessageCount("bob");
  auto message = C2CMessage(Text("typing..."));
  message->SetOnlineOnly(true);
  std::unique_ptr<Outcome> sent = Send(std::move(message));
  ASSERT_EQ(sent->code, 0) << sent->text;
  EXPECT_EQ(sent->message->message_status, 2);
  EXPECT_EQ(events_.stored.load(), stored_events);
  EXPECT_EQ(StoredMessage(sent->message->GetMessageKey()), nullptr);
  EXPECT_EQ(messages_->store().C2CMessageCount("bob"), before);
}

TEST_F(SendRoadTest, FailuresEndAsSendFailedInTheRow) {
  struct Case {
    const char* name;
    // A function rather than a ready message, because a message held by unique_ptr could not be
    // copied out of the initializer list into the vector.
    std::function<std::unique_ptr<im::Message>()> make;
    std::function<void()> arrange;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"blocking word in C2C text", [] { return C2CMessage(Text("a forbidden word")); }, [] {}, 7015},
      {"blocking word in group custom",
       [] {
         auto custom = std::make_unique<im::CustomElement>();
         custom->data = "forbidden";
         return GroupMessage(std::move(custom));
       },
       [] {}, 7015},
      {"server refuses", [] { return C2CMessage(Text("hi")); }, [] { messages_->SetSendFailure(20003, "refused"); },
       20003},
      {"not a group member",
       [] {
         auto message = GroupMessage(Text("hi"));
         // The group that |arrange| adds has Bob as its one member, so the service knows the group
         // but refuses Alice.
         message->group_id = "@TGS#closed";
         return message;
       },
       [] { messages_->groups().AddGroup("@TGS#closed", "Public", {"bob"}); }, 10007},
      {"a group the service does not hold",
       [] {
         auto message = GroupMessage(Text("hi"));
         message->group_id = "@TGS#999";
         return message;
       },
       [] {}, nerova::testing::MessageService::kGroupNotFoundCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    std::unique_ptr<Outcome> sent = Send(c.make());
    // Cleared after each case, whether it was set or not, so that the refusal of one case does not
    // answer the sends that follow.
    messages_->SetSendFailure(0, "");
    EXPECT_EQ(sent->code, c.code) << sent->text;
    ASSERT_NE(sent->message, nullptr);
    EXPECT_EQ(sent->message->message_status, 3);
    // Each of these failures leaves a row with status 3, unlike the oversized and empty messages
    // further down, which are refused before they are stored.
    std::shared_ptr<im::Message> row = StoredMessage(sent->message->GetMessageKey());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->message_status, 3);
  }

  // Custom elements of C2C messages are not in the enabled scenes: they go
  // out as they are, and replaceable words are masked in texts.
  auto custom = std::make_unique<im::CustomElement>();
  custom->data = "forbidden";
  EXPECT_EQ(Send(C2CMessage(std::move(custom)))->code, 0);
  std::unique_ptr<Outcome> masked = Send(C2CMessage(Text("darn it")));
  ASSERT_EQ(masked->code, 0);
  // The mask is written into the message itself, so the caller gets "darn it" back as "**** it".
  EXPECT_EQ(static_cast<im::TextElement*>(masked->message->message_elements[0].get())->content, "**** it");
  // Messages excluded from moderation skip the words.
  auto excluded = C2CMessage(Text("forbidden"));
  excluded->excluded_from_content_moderation = true;
  EXPECT_EQ(Send(std::move(excluded))->code, 0);
}

// The app hears "sent" only once the sent state is on disk: a disk that
// fails a commit the send waits for ends the send as failed, and the next
// send succeeds.
TEST_F(SendRoadTest, ASendWhoseResultIsNotCommittedIsNotAnsweredAsSent) {
  // The disk fails from the moment the server took the message (the
  // sending row is on disk then), or until then (the sending row never got
  // there, and the sent state has no row to land in).
  for (bool failing_before : {false, true}) {
    SCOPED_TRACE(failing_before);
    std::atomic<int> stored{0};
    // "-wal" picks SQLite's write-ahead log files, through which a commit goes. With
    // |failing_before| true, writes fail from here until the service has the message, which loses
    // the sending row; with false they start failing at that moment, which loses the sent state.
    // Both rounds must end the same way for the caller.
    if (failing_before) FaultVfs::Get().FailWrites("-wal", FaultVfs::kForever);
    messages_->SetStoredListener([&](const nerova::testing::TestMessage&) {
      if (stored++ != 0) return;
      if (failing_before) {
        FaultVfs::Get().Heal();
      } else {
        FaultVfs::Get().FailWrites("-wal", FaultVfs::kForever);
      }
    });
    std::unique_ptr<Outcome> failed = Send(C2CMessage(Text("not kept")));
    FaultVfs::Get().Heal();
    // The listener refers to |stored| and |failing_before|, which end with this round, so it has
    // to be gone first.
    messages_->SetStoredListener(nullptr);
    // The service took the message in both rounds, so the failure code 7010 speaks of the local
    // commit and not of the delivery.
    EXPECT_EQ(stored.load(), 1);
    EXPECT_EQ(failed->code, 7010) << failed->text;
    ASSERT_NE(failed->message, nullptr);
    EXPECT_EQ(failed->message->message_status, 3);
  }
  std::unique_ptr<Outcome> sent = Send(C2CMessage(Text("kept")));
  EXPECT_EQ(sent->code, 0) << sent->text;
  std::shared_ptr<im::Message> row = StoredMessage(sent->message->GetMessageKey());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 2);
}

TEST_F(SendRoadTest, ASenderWhoIsNotTheLoginUserEndsFailedNotSending) {
  // The engine always stamps the logged-in sender; the sender itself
  // refuses any other.
  auto outcome = std::make_shared<Outcome>();
  im::MessageKey key;
  // Calls the sender directly, as the engine would overwrite the foreign name. Client time and
  // random are therefore set by hand; together with the sender they form the key the row is looked
  // up by.
  OnLogicThread([&] {
    auto message = C2CMessage(Text("spoofed"));
    message->sender_user_id = "mallory";
    message->client_time = 1234;
    message->random = 99;
    key = message->GetMessageKey();
    MessageCenterAccess::Current()->sender()->SendMessage(
        std::move(message), SendProgressCallback(),
        base::BindOnce([](std::shared_ptr<Outcome> o, int32_t code, const std::string& text,
                          std::unique_ptr<im::Message> m) { o->Callback()(code, text, std::move(m)); },
                       outcome));
  });
  ASSERT_TRUE(outcome->Wait());
  EXPECT_EQ(outcome->code, 7009);
  ASSERT_NE(outcome->message, nullptr);
  EXPECT_EQ(outcome->message->message_status, 3);
  // The refused message does have a row, and it must read failed: left at 1 it would look like a
  // send still under way.
  std::shared_ptr<im::Message> row = StoredMessage(outcome->message->GetMessageKey());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 3);
}

TEST_F(SendRoadTest, AFailedMessageIsSentAgainUnderItsKeyInTheLoginUsersName) {
  messages_->SetSendFailure(20003, "refused");
  std::unique_ptr<Outcome> failed = Send(C2CMessage(Text("again")));
  messages_->SetSendFailure(0, "");
  ASSERT_EQ(failed->code, 20003);
  const std::string id = failed->message->GetMessageUniqueID();
  const uint64_t sequence = failed->message->sequence;

  // A foreign name is put on the failed message. The engine must write Alice over it on the
  // resend, or the sender would refuse it with 7009 as in the test before.
  failed->message->sender_user_id = "mallory";
  im::MessageResult result;
  std::unique_ptr<Outcome> resent = Send(std::move(failed->message), &result);
  ASSERT_EQ(resent->code, 0) << resent->text;
  EXPECT_EQ(resent->message->sender_user_id, "alice");
  EXPECT_EQ(result.message_key.GetMessageUniqueID(), id);
  EXPECT_EQ(resent->message->sequence, sequence);
  std::shared_ptr<im::Message> row = StoredMessage(resent->message->GetMessageKey());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 2);
}

TEST_F(SendRoadTest, ASecondSendOfAMessageStillUnderWayIsRefusedAndTheServerGetsItOnce) {
  // A fixed random marks the message at the service, so the listener counts it and passes over the
  // other sends of this test.
  constexpr uint32_t kRandom = 424242;
  std::atomic<int> at_service{0};
  messages_->SetStoredListener([&](const nerova::testing::TestMessage& m) {
    if (m.random == kRandom) ++at_service;
    Changed();
  });
  auto first = std::make_shared<Outcome>();
  auto second = std::make_shared<Outcome>();
  auto answer = [](std::shared_ptr<Outcome> o, int32_t code, const std::string& text,
                   std::unique_ptr<im::Message> m) { o->Callback()(code, text, std::move(m)); };
  // Both sends are made in one turn of the logic thread, so no answer handled there can finish the
  // first before the second arrives. The clone carries the same sender, client time and random,
  // hence the same identity.
  OnLogicThread([&] {
    auto message = C2CMessage(Text("twice"));
    message->sender_user_id = "alice";
    message->client_time = kServerTime;
    message->random = kRandom;
    std::unique_ptr<im::Message> again = message->Clone();
    MessageSender* sender = MessageCenterAccess::Current()->sender();
    sender->SendMessage(std::move(message), SendProgressCallback(), base::BindOnce(answer, first));
    sender->SendMessage(std::move(again), SendProgressCallback(), base::BindOnce(answer, second));
  });
  ASSERT_TRUE(second->Wait());
  EXPECT_EQ(second->code, 6017);
  ASSERT_TRUE(first->Wait());
  EXPECT_EQ(first->code, 0) << first->text;
  // Once a later send has been answered, nothing of the two is still on
  // its way: the message reached the server once and each caller heard once.
  EXPECT_EQ(Send(C2CMessage(Text("after")))->code, 0);
  messages_->SetStoredListener(nullptr);
  EXPECT_EQ(at_service.load(), 1);
  EXPECT_EQ(first->runs.load(), 1);
  EXPECT_EQ(second->runs.load(), 1);
}

TEST_F(SendRoadTest, ImagesGoThroughTheObjectStoreWithProgress) {
  const std::string path = dir_->Child("photo.png");
  ASSERT_TRUE(base::WriteFile(path, std::string(40000, 'p')));
  auto image = std::make_unique<im::ImageElement>();
  image->origin_image_file_path = path;
  std::atomic<int> progress{0};
  std::unique_ptr<Outcome> sent =
      Send(GroupMessage(std::move(image)), nullptr, [&](uint32_t index, uint32_t, uint32_t total) {
        // The message has one element, so the index must stay 0. |total| has to be positive in
        // each report, so a caller can divide by it.
        EXPECT_EQ(index, 0u);
        EXPECT_GT(total, 0u);
        ++progress;
      });
  ASSERT_EQ(sent->code, 0) << sent->text;
  EXPECT_GT(progress.load(), 0);
  const auto* uploaded = static_cast<const im::ImageElement*>(sent->message->message_elements[0].get());
  EXPECT_FALSE(uploaded->origin_image_uuid.empty());
  EXPECT_FALSE(uploaded->origin_image_url.empty());
  EXPECT_EQ(uploaded->origin_image_file_size, 40000u);
  // The row must hold the uploaded form of the element: if the answer updated the status alone,
  // the stored image would have no uuid.
  std::shared_ptr<im::Message> row = StoredMessage(sent->message->GetMessageKey());
  ASSERT_NE(row, nullptr);
  const auto* stored = static_cast<const im::ImageElement*>(row->message_elements[0].get());
  EXPECT_EQ(stored->origin_image_uuid, uploaded->origin_image_uuid);

  // A missing file fails the send.
  auto missing = std::make_unique<im::ImageElement>();
  missing->origin_image_file_path = dir_->Child("missing.png");
  std::unique_ptr<Outcome> failed = Send(C2CMessage(std::move(missing)));
  EXPECT_NE(failed->code, 0);
  EXPECT_EQ(failed->message->message_status, 3);
}

TEST_F(SendRoadTest, AVideoUploadsItsSnapshotAndItsFileAndAFailedUploadFailsTheSend) {
  const std::string snapshot = dir_->Child("snapshot.jpg");
  const std::string movie = dir_->Child("movie.mp4");
  ASSERT_TRUE(base::WriteFile(snapshot, std::string(3000, 'j')));
  ASSERT_TRUE(base::WriteFile(movie, std::string(60000, 'm')));
  auto make_video = [&] {
    auto video = std::make_unique<im::VideoElement>();
    video->snapshot_file_path = snapshot;
    video->video_file_path = movie;
    return video;
  };
  std::unique_ptr<Outcome> sent = Send(C2CMessage(make_video()));
  ASSERT_EQ(sent->code, 0) << sent->text;
  const auto* video = static_cast<const im::VideoElement*>(sent->message->message_elements[0].get());
  EXPECT_FALSE(video->snapshot_uuid.empty());
  EXPECT_FALSE(video->video_uuid.empty());
  // Different uuids show that the two uploads went into their own fields and not one result into
  // both.
  EXPECT_NE(video->snapshot_uuid, video->video_uuid);
  EXPECT_EQ(video->video_file_size, 60000u);
  EXPECT_EQ(video->video_download_url.size(), 1u);
  EXPECT_EQ(video->snapshot_download_url.size(), 1u);

  // One file of the two cannot be read: the send ends failed.
  auto broken = make_video();
  // The snapshot stays readable, so one upload can succeed; the send must still fail as a whole
  // and not go out with half a video.
  broken->video_file_path = dir_->Child("missing.mp4");
  std::unique_ptr<Outcome> failed = Send(C2CMessage(std::move(broken)));
  EXPECT_NE(failed->code, 0);
  ASSERT_NE(failed->message, nullptr);
  EXPECT_EQ(failed->message->message_status, 3);
  std::shared_ptr<im::Message> row = StoredMessage(failed->message->GetMessageKey());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 3);
}

TEST_F(SendRoadTest, CancellingDuringAnUploadAnswersBothAndDeletesTheRow) {
  Outcome cancel_unknown;
  Engine()->CancelSendingMessage("no-such-message", cancel_unknown.Callback());
  ASSERT_TRUE(cancel_unknown.Wait());
  EXPECT_EQ(cancel_unknown.code, 8020);
  EXPECT_EQ(cancel_unknown.message, nullptr);

  Outcome sent;
  const im::MessageResult result = StartStalledImageSend("stalled.bin", 's', &sent);
  ASSERT_TRUE(result.message_key.IsValid());
  // The row is there before the upload ends, so finding none after the cancel means it was deleted
  // and not that it had yet to be stored.
  ASSERT_NE(StoredMessage(result.message_key), nullptr);

  Outcome cancelled;
  Engine()->CancelSendingMessage(result.message_key.GetMessageUniqueID(), cancelled.Callback());
  // Two callers hear of one cancel: the send ends with 8021, and the cancel with 0 and the message
  // itself.
  ASSERT_TRUE(cancelled.Wait());
  ASSERT_TRUE(sent.Wait());
  EXPECT_EQ(sent.code, 8021);
  EXPECT_EQ(cancelled.code, 0);
  ASSERT_NE(cancelled.message, nullptr);
  EXPECT_EQ(StoredMessage(result.message_key), nullptr);
  // Lets the held upload finish after its send is gone. The turn of the logic thread that follows
  // gives a late result room to run, and the count of 1 shows that the send is not answered again.
  service_->object_store().Release();
  OnLogicThread([] {});
  EXPECT_EQ(sent.runs.load(), 1);
}

TEST_F(SendRoadTest, AMessageDeletedWhileItsUploadRunsStaysDeletedWhenTheSendEnds) {
  Outcome sent;
  const im::MessageResult result = StartStalledImageSend("deleted.bin", 'd', &sent);
  ASSERT_TRUE(result.message_key.IsValid());

  // The app deletes the row it sees, under its stored key (with the
  // sequence the sender gave it).
  std::shared_ptr<im::Message> sending = StoredMessage(result.message_key);
  ASSERT_NE(sending, nullptr);
  ASSERT_EQ(sending->message_status, 1);
  const im::MessageKey key = sending->GetMessageKey();
  ASSERT_EQ(Call([&](im::IMCallback cb) { Engine()->DeleteLocalMessage(key, cb); }), 0);
  // Deleting marks the row with 4 and keeps it, while a cancel removes the row. That mark is what
  // the end of the send must respect: writing 2 over it would bring the message back.
  ASSERT_EQ(StoredMessage(result.message_key)->message_status, 4);
  service_->object_store().Release();
  ASSERT_TRUE(sent.Wait());
  EXPECT_EQ(sent.code, 0) << sent.text;
  // The send went out, but the row the user deleted is not brought back.
  std::shared_ptr<im::Message> row = StoredMessage(result.message_key);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 4);
}

TEST_F(SendRoadTest, LargeMergedListsTravelByRelaySmallOnesInline) {
  auto merged = [](size_t count, size_t text_size) {
    auto relay = std::make_unique<im::RelayElement>();
    relay->title = "chat";
    for (size_t i = 0; i < count; ++i) {
      auto inner = C2CMessage(Text(std::string(text_size, static_cast<char>('a' + i % 26))));
      inner->sender_user_id = "bob";
      // Distinct client times keep the inner messages apart, since they share one sender and have
      // no random set.
      inner->client_time = 1000 + i;
      relay->message_list.push_back(std::move(inner));
    }
    auto message = C2CMessage(std::move(relay));
    message->is_forward = true;
    return message;
  };
  const size_t relays = messages_->relay_count();
  // 2 x 100 bytes of text travel within the message; 20 x 1000 bytes, 20,000 in total, go to the
  // relay first. The switch lies somewhere between, and the test leaves the exact size open.
  std::unique_ptr<Outcome> small = Send(merged(2, 100));
  ASSERT_EQ(small->code, 0) << small->text;
  EXPECT_EQ(messages_->relay_count(), relays);

  std::unique_ptr<Outcome> large = Send(merged(20, 1000));
  ASSERT_EQ(large->code, 0) << large->text;
  ASSERT_EQ(messages_->relay_count(), relays + 1);
  const auto* relay = static_cast<const im::RelayElement*>(large->message->message_elements[0].get());
  // After a relay the message carries a key in place of the content: the buffer is empty, and the
  // service has the list under that key.
  EXPECT_FALSE(relay->relay_pb_key.empty());
  EXPECT_TRUE(relay->relay_buffer.empty());
  EXPECT_FALSE(messages_->RelayBuffer(relay->relay_pb_key).empty());
}

// A merged list holding a message that is neither C2C nor group has no
// relay form: the send is refused at once, whatever its size, and nothing
// reaches the server (it used to go out with neither list nor key).
TEST_F(SendRoadTest, AMergedListWithAMessageOfAnotherTypeIsRefused) {
  // Twenty messages of 1000 bytes make a list with as much text as the one relayed in the test
  // above, two make a tenth of it, so the refusal is checked at both sizes.
  for (size_t count : {size_t{2}, size_t{20}}) {
    SCOPED_TRACE(count);
    auto relay = std::make_unique<im::RelayElement>();
    relay->title = "odd";
    for (size_t i = 0; i < count; ++i) {
      auto inner = C2CMessage(Text(std::string(1000, 'x')));
      inner->sender_user_id = "bob";
      // The odd message comes last, so a check that looked at the first entries alone would let
      // the list through.
      if (i == count - 1) inner->message_type = 3;
      relay->message_list.push_back(std::move(inner));
    }
    auto message = C2CMessage(std::move(relay));
    message->is_forward = true;
    const size_t relays = messages_->relay_count();
    const size_t sent_before = messages_->store().C2CMessageCount("bob");
    std::unique_ptr<Outcome> refused = Send(std::move(message));
    EXPECT_EQ(refused->code, 6017) << refused->text;
    EXPECT_EQ(messages_->relay_count(), relays);
    EXPECT_EQ(messages_->store().C2CMessageCount("bob"), sent_before);
  }
}

// Oversized messages are refused with the request size code, and messages
// of more elements than a receiver keeps with 6017, before they are
// stored, announced, filtered, relayed or encoded: each one holds a
// blocking word, which the filter would answer first (7015) had it run.
TEST_F(SendRoadTest, OversizedMessagesAreRefusedBeforeAnyWorkAndOneJustUnderTheLimitIsSent) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<im::Message>()> make;
    // Too many elements for a receiver to keep: 6017; else the size: 9522.
    int32_t code = MessageSender::kMessageTooLargeCode;
  };
  // The two codes mark two limits. The merged message of 1001 elements is over the element limit
  // for one message and gets 6017. In the list of 300 messages each holds 401, under that limit,
  // so it is the whole that is too large and gets the size code.
  const std::vector<Case> cases = {
      {"text of 10 MB", [] { return C2CMessage(Text("forbidden " + std::string(10 * 1024 * 1024, 'x'))); }},
      {"custom data of 2 MB",
       [] {
         auto custom = std::make_unique<im::CustomElement>();
         custom->data = "forbidden " + std::string(2 * 1024 * 1024, 'c');
         return GroupMessage(std::move(custom));
       }},
      {"300,000 small elements",
       [] {
         auto message = C2CMessage(Text("forbidden"));
         for (int i = 0; i < 300000; ++i) message->message_elements.push_back(Text("forbidden"));
         return message;
       },
       MessageSender::kInvalidParameterCode},
      {"100,000 custom elements of one byte",
       [] {
         auto message = C2CMessage(Text("forbidden"));
         for (int i = 0; i < 100000; ++i) message->message_elements.push_back(Custom("c"));
         return message;
       },
       MessageSender::kInvalidParameterCode},
      {"a merged message of 1001 elements", [] { return OneByteForward(1, 1000, Text); },
       MessageSender::kInvalidParameterCode},
      {"merged list of 300 messages of 400 one-byte custom elements", [] { return OneByteForward(300, 400, Custom); }},
      {"merged list of 100,000 messages", [] { return OneByteForward(100000, 0, Text); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int stored_events = events_.stored.load();
    const size_t relays = messages_->relay_count();
    std::unique_ptr<Outcome> sent = Send(c.make());
    EXPECT_EQ(sent->code, c.code) << sent->text;
    ASSERT_NE(sent->message, nullptr);
    if (c.code == MessageSender::kMessageTooLargeCode) {
      EXPECT_EQ(sent->message->message_status, 3);
    }
    // The refusal must leave no task behind. The count is the sender's own state, so it is read on
    // the logic thread.
    OnLogicThread([] { EXPECT_EQ(MessageCenterAccess::Current()->sender()->task_count(), 0u); });
    EXPECT_EQ(events_.stored.load(), stored_events);
    EXPECT_EQ(messages_->relay_count(), relays);
    EXPECT_EQ(StoredMessage(sent->message->GetMessageKey()), nullptr);
  }

  // Just under the limit a message goes out, and so does one of as many
  // elements as a receiver keeps, kept whole in the row.
  std::unique_ptr<Outcome> large = Send(C2CMessage(Text(std::string(1000 * 1000, 'y'))));
  ASSERT_EQ(large->code, 0) << large->text;
  EXPECT_EQ(large->message->message_status, 2);
  auto many = C2CMessage(Text("y"));
  // Counts from 1 because the message already has one element: 1 + 999 gives 1000, one fewer than
  // the 1001 refused above.
  for (int i = 1; i < 1000; ++i) many->message_elements.push_back(Text("y"));
  std::unique_ptr<Outcome> full = Send(std::move(many));
  ASSERT_EQ(full->code, 0) << full->text;
  std::shared_ptr<im::Message> row = StoredMessage(full->message->GetMessageKey());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_elements.size(), 1000u);
}

TEST_F(SendRoadTest, AMessageCancelledAndSentAgainReachesTheServerOnce) {
  constexpr uint32_t kRandom = 626262;
  std::atomic<int> at_service{0};
  messages_->SetStoredListener([&](const nerova::testing::TestMessage& m) {
    if (m.random == kRandom) ++at_service;
    Changed();
  });
  auto first = std::make_shared<Outcome>();
  auto cancelled = std::make_shared<Outcome>();
  auto again = std::make_shared<Outcome>();
  auto answer = [](std::shared_ptr<Outcome> o, int32_t code, const std::string& text,
                   std::unique_ptr<im::Message> m) { o->Callback()(code, text, std::move(m)); };
  // A peer this client has not met: its tiny ID is not at hand yet.
  const nerova::testing::TestUser carol = login_->AddUser("carol", "carol-sig");
  // Added after the login and to both services. The first send has to ask for her tiny ID, so it
  // cannot get past the conversion within the turn below.
  ids_->AddUser("carol", carol.tiny_id);
  OnLogicThread([&] {
    auto message = C2CMessage(Text("cancelled, then sent"));
    message->receiver_user_id = "carol";
    message->sender_user_id = "alice";
    message->client_time = kServerTime;
    message->random = kRandom;
    // Copied, and the ID taken, before the message is moved away. The copy has the same identity,
    // so the resend runs under the cancelled send's ID while the first conversion's answer is
    // still to come.
    std::unique_ptr<im::Message> copy = message->Clone();
    const std::string id = message->GetMessageUniqueID();
    MessageSender* sender = MessageCenterAccess::Current()->sender();
    // The first send's ID conversion is still under way when it is
    // cancelled and the message is sent again.
    sender->SendMessage(std::move(message), SendProgressCallback(), base::BindOnce(answer, first));
    sender->CancelSendingMessage(id, base::BindOnce(answer, cancelled));
    sender->SendMessage(std::move(copy), SendProgressCallback(), base::BindOnce(answer, again));
  });
  ASSERT_TRUE(again->Wait());
  EXPECT_EQ(again->code, 0) << again->text;
  EXPECT_EQ(first->code, 8021);
  EXPECT_EQ(cancelled->code, 0);
  // A later send acts as a marker: by the time it is answered, a stray request left over from the
  // first send should have reached the service too.
  EXPECT_EQ(Send(C2CMessage(Text("later")))->code, 0);
  messages_->SetStoredListener(nullptr);
  // If the late conversion answer of the cancelled send carried on with the task now held under
  // the same ID, the message would go out twice and this would read 2.
  EXPECT_EQ(at_service.load(), 1);
  EXPECT_EQ(again->runs.load(), 1);
}

TEST_F(SendRoadTest, CancellingWhileAMergedListIsRelayedSendsNothing) {
  constexpr uint32_t kRandom = 515151;
  std::atomic<int> at_service{0};
  messages_->SetStoredListener([&](const nerova::testing::TestMessage& m) {
    if (m.random == kRandom) ++at_service;
    Changed();
  });
  auto relay = std::make_unique<im::RelayElement>();
  relay->title = "chat";
  // The same amount of text as in the relay test, 20 x 1000 bytes, so the list leaves in a relay
  // request before the message itself.
  for (size_t i = 0; i < 20; ++i) {
    auto inner = C2CMessage(Text(std::string(1000, 'r')));
    inner->sender_user_id = "bob";
    inner->client_time = 1000 + i;
    relay->message_list.push_back(std::move(inner));
  }
  auto message = C2CMessage(std::move(relay));
  message->is_forward = true;
  message->sender_user_id = "alice";
  message->client_time = kServerTime;
  message->random = kRandom;
  const std::string id = message->GetMessageUniqueID();

  // The relay's answer is held back while the send is cancelled.
  service_->SetAnswerDelay(std::chrono::milliseconds(300));
  const size_t relays = messages_->relay_count();
  auto sent = std::make_shared<Outcome>();
  OnLogicThread([&] {
    MessageCenterAccess::Current()->sender()->SendMessage(
        std::move(message), SendProgressCallback(),
        base::BindOnce([](std::shared_ptr<Outcome> o, int32_t code, const std::string& text,
                          std::unique_ptr<im::Message> m) { o->Callback()(code, text, std::move(m)); },
                       sent));
  });
  // The service counts the relay before the client hears of it, as the answer is held for 300 ms.
  // The cancel falls into that gap, when the list is already away but the message is not.
  ASSERT_TRUE(WaitForService([&] { return messages_->relay_count() == relays + 1; }));
  Outcome cancelled;
  Engine()->CancelSendingMessage(id, cancelled.Callback());
  ASSERT_TRUE(cancelled.Wait());
  EXPECT_EQ(cancelled.code, 0);
  ASSERT_TRUE(sent->Wait());
  EXPECT_EQ(sent->code, 8021);

  // The first send after the cancel is answered after the relay; the
  // second leaves after whatever that answer set off.
  EXPECT_EQ(Send(C2CMessage(Text("after the relay")))->code, 0);
  // Lifted after the first send: with the delay still in force, that send's answer cannot overtake
  // the relay's, which was held for as long.
  service_->SetAnswerDelay(std::chrono::milliseconds(0));
  EXPECT_EQ(Send(C2CMessage(Text("and later")))->code, 0);
  messages_->SetStoredListener(nullptr);
  EXPECT_EQ(at_service.load(), 0) << "a cancelled message went to the server";
  EXPECT_EQ(sent->runs.load(), 1);
}

TEST_F(SendRoadTest, LogoutEndsASendUnderWayAndNothingReachesTheNextSession) {
  Outcome sent;
  const im::MessageResult result = StartStalledImageSend("logout.bin", 'l', &sent);
  ASSERT_TRUE(result.message_key.IsValid());

  ASSERT_EQ(Call([](im::IMCallback cb) { Engine()->Logout(cb); }), 0);
  ASSERT_TRUE(sent.Wait());
  EXPECT_EQ(sent.code, 7009);
  EXPECT_EQ(sent.message->message_status, 3);
  OnLogicThread([] { EXPECT_EQ(MessageCenterAccess::Current()->sender()->task_count(), 0u); });

  // Taken after the logout has ended the send, so events of the failure itself are not counted.
  // What remains to be caught is an event set off by the upload released next.
  const int stored_events = events_.stored.load();
  service_->object_store().Release();
  ASSERT_EQ(Call([](im::IMCallback cb) { Engine()->Login("alice", "alice-sig", cb); }), 0);
  OnLogicThread([] {});
  EXPECT_EQ(sent.runs.load(), 1);
  EXPECT_EQ(events_.stored.load(), stored_events);
  std::shared_ptr<im::Message> row = StoredMessage(result.message_key);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 3);
  // The new session sends as before.
  EXPECT_EQ(Send(C2CMessage(Text("back again")))->code, 0);
}

TEST_F(SendRoadTest, EngineChecksAndLocalInsertion) {
  Outcome no_message;
  const im::MessageResult empty = Engine()->SendMessage(nullptr, nullptr, no_message.Callback());
  // Checked without a wait: with no message to send, the callback has to run before SendMessage
  // returns.
  EXPECT_EQ(no_message.runs.load(), 1);
  EXPECT_EQ(no_message.code, 6017);
  EXPECT_TRUE(empty.message_key.GetMessageUniqueID().empty() || empty.message_key.client_time == 0);

  // A group message needs a receiver of the group; an unknown type fails
  // in the sender's checks.
  auto untyped = C2CMessage(Text("x"));
  // A type that is neither C2C (1) nor group (2); it still comes back through the callback with a
  // code and a text.
  untyped->message_type = 7;
  std::unique_ptr<Outcome> bad = Send(std::move(untyped));
  EXPECT_EQ(bad->code, 6017);
  EXPECT_EQ(bad->text, "invalid message_type");

  // A message without elements (or only empty slots) carries nothing.
  for (bool slot : {false, true}) {
    auto bare = C2CMessage(Text("x"));
    bare->message_elements.clear();
    // A null slot makes the list non-empty without giving it content, so a check of the size alone
    // would not catch it.
    if (slot) bare->message_elements.push_back(nullptr);
    std::unique_ptr<Outcome> nothing = Send(std::move(bare));
    EXPECT_EQ(nothing->code, 6017);
    EXPECT_EQ(nothing->text, "message elements is empty");
    ASSERT_NE(nothing->message, nullptr);
    EXPECT_EQ(StoredMessage(nothing->message->GetMessageKey()), nullptr);
  }

  auto community = GroupMessage(Text("x"));
  // group_type still says "Public" from GroupMessage, so the ID alone sets this group apart; with
  // a read receipt asked for, the send is refused.
  community->group_id = "@QRV#_community";
  community->need_read_receipt = true;
  std::unique_ptr<Outcome> receipt = Send(std::move(community));
  EXPECT_EQ(receipt->code, 6017);

  // Local insertion: status 5, stored, sent by self when the sender is the
  // login user.
  auto local = C2CMessage(Text("note to self"));
  local->sender_user_id = "alice";
  Outcome inserted;
  const im::MessageResult key = Engine()->InsertLocalMessage(std::move(local), inserted.Callback());
  ASSERT_TRUE(inserted.Wait());
  ASSERT_EQ(inserted.code, 0);
  EXPECT_EQ(inserted.message->message_status, 5);
  // Set during the insertion because the sender is the login user; the message built here leaves
  // the flag untouched.
  EXPECT_TRUE(inserted.message->is_message_sender);
  EXPECT_EQ(key.message_key.GetMessageUniqueID(), inserted.message->GetMessageUniqueID());
  std::shared_ptr<im::Message> row = StoredMessage(inserted.message->GetMessageKey());
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->message_status, 5);
}

}  // namespace
