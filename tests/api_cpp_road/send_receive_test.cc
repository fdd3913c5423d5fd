// The C++ interface's message road against the local test service, through
// the public headers: every kind of message the factories make, sent
// one-to-one and to a group, with its progress and result on the main queue;
// argument errors at once; a callback destroyed before its answer; and
// messages received through the simple and advanced listeners, in order,
// with listeners that leave or are destroyed during a delivery.
//
// The engine is process-wide: each test runs in a process of its own under
// CTest, and the manager is taken before anything else touches the engine,
// so that the engine is built with the interface's modules.
#include <gtest/gtest.h>

#include <nerova/V2KEVManager.h>
#include <nerova/V2KEVMessageManager.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"
#include "tests/api_cpp/api_test_support.h"
#include "tests/api_cpp_road/api_road_recorders.h"

namespace {

using api_road::AdvancedRecorder;
using api_road::RecordingSendCallback;
using api_road::SimpleRecorder;
using api_road::Text;
using api_test::WaitFor;
using nerova::testing::TestMessage;

constexpr char kGroup[] = "@TGS#api";

NQV2KEVStringVector List(std::initializer_list<const char*> items) {
  NQV2KEVStringVector list;
  for (const char* item : items) list.PushBack(item);
  return list;
}

V2KEVBuffer Buffer(const std::string& bytes) {
  return V2KEVBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Notices the line the interface writes when it drops a report.
class DropCounter : public V2KEVLogListener {
 public:
  void OnLog(int, const V2KEVString& line) override {
    if (std::string(line.CString()).find("callback object has been destroyed") == std::string::npos) return;
    {
      std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
      ++drops_;
    }
    api_test::Changed().notify_all();
  }
  int drops() const {
    std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
    return drops_;
  }

 private:
  int drops_ = 0;
};

class SendReceiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
      api_road::SharedLog().clear();
    }
    ASSERT_TRUE(service_.Start());
    login_ = std::make_unique<nerova::testing::LoginService>(&service_, nerova::testing::kTestServerPrivateKeyHex);
    ids_ = std::make_unique<nerova::testing::IDService>(&service_);
    messages_ = std::make_unique<nerova::testing::MessageService>(&service_);
    pushes_ = std::make_unique<nerova::testing::MessagePushService>(&service_, login_.get(), messages_.get());
    for (const char* user : {"alice", "bob"}) {
      const nerova::testing::TestUser added = login_->AddUser(user, std::string(user) + "-sig");
      ids_->AddUser(user, added.tiny_id);
    }
    messages_->groups().AddGroup(kGroup, "Public", {"alice", "bob"});
    pushes_->SetGroupMembers(kGroup, {"alice", "bob"});

    // Only the harness reaches past the public headers, to point the library
    // at the local service.
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service_.sso_port())};
    im::IMEngine::GetInstance()->SetCustomServerInfo(custom);
    V2KEVSDKConfig config;
    config.initPath = dir_.Child("data").c_str();
    config.logPath = dir_.Child("log").c_str();
    config.logLevel = V2KEV_LOG_DEBUG;
    config.logListener = &drops_;
    ASSERT_TRUE(manager_->InitSDK(service_.user().sdk_app_id, config));
    api_test::RecordingCallback login;
    manager_->Login("alice", "alice-sig", &login);
    ASSERT_TRUE(WaitFor([&] { return login.calls() == 1; }));
    ASSERT_EQ(login.code(), 0) << login.desc();
  }

  void TearDown() override {
    // Stop the events, then let every delivery already queued finish before
    // the test's listeners and callbacks go.
    manager_->UnInitSDK();
    api_test::DrainMainQueue();
    service_.Stop();
  }

  // A file of |size| bytes of |fill|; files of other content are uploaded
  // anew, where the same content may reuse an earlier upload.
  std::string File(const std::string& name, size_t size, char fill) {
    const std::string path = dir_.Child(std::string(1, fill) + "-" + name);
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
    return path;
  }

  // Sends |message| and waits for its one report.
  void Send(V2KEVMessage& message, const char* receiver, const char* group, RecordingSendCallback* callback) {
    const V2KEVString id = messages()->SendMessage(message, receiver, group, V2KEV_PRIORITY_NORMAL, false,
                                                   V2KEVOfflinePushInfo(), callback);
    EXPECT_EQ(id, message.msgID);
    EXPECT_FALSE(id.Empty());
    EXPECT_EQ(message.status, V2KEV_MSG_STATUS_SENDING);
    EXPECT_EQ(Text(message.sender), "alice");
    ASSERT_TRUE(callback->Wait());
  }

  // The last message the service stored for |user|, as a peer would get it
  // back: from bob, to alice, under a stamp of its own.
  TestMessage EchoFromBob(uint32_t stamp) {
    const size_t count = messages_->store().C2CMessageCount("bob");
    size_t next = 0;
    std::vector<TestMessage> last = messages_->store().C2CMessagesAfter("bob", count - 1, 1, &next);
    EXPECT_EQ(last.size(), 1u);
    TestMessage echo = last.empty() ? TestMessage() : last[0];
    echo.sender_user_id = "bob";
    echo.sender_tiny_id = service_.users().FindByUserId("bob")->tiny_id;
    echo.receiver_user_id = "alice";
    echo.receiver_tiny_id = service_.users().FindByUserId("alice")->tiny_id;
    echo.random = stamp;
    echo.sequence = stamp;
    echo.server_time = stamp;
    echo.client_time = stamp;
    return echo;
  }

  V2KEVMessageManager* messages() { return manager_->GetMessageManager(); }

  // First, before the engine is touched (see the file comment).
  V2KEVManager* manager_ = V2KEVManager::GetInstance();
  nerova::testing::TestService service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
  std::unique_ptr<nerova::testing::IDService> ids_;
  std::unique_ptr<nerova::testing::MessageService> messages_;
  std::unique_ptr<nerova::testing::MessagePushService> pushes_;
  nerova::testing::TempDir dir_;
  DropCounter drops_;
};

TEST_F(SendReceiveTest, EveryKindIsSentOneToOneAndToTheGroupWithItsResultOnTheMainQueue) {
  const std::thread::id test_thread = std::this_thread::get_id();
  // A sent message for the merger and forward factories, which take only
  // sent ones.
  RecordingSendCallback first;
  V2KEVMessage seed = messages()->CreateTextMessage("seed");
  Send(seed, "bob", "", &first);
  ASSERT_EQ(first.code(), 0) << first.desc();
  const V2KEVMessage sent = first.message();
  NQV2KEVMessageVector merged;
  merged.PushBack(sent);

  struct Case {
    const char* name;
    V2KEVMessage message;
    int type;
    bool media;
  };
  auto cases = [&](char fill) {
    std::vector<Case> list;
    list.push_back({"text", messages()->CreateTextMessage("hi"), V2KEV_ELEM_TYPE_TEXT, false});
    list.push_back({"text at", messages()->CreateTextAtMessage("hi", List({"bob"})), V2KEV_ELEM_TYPE_TEXT, false});
    list.push_back({"custom", messages()->CreateCustomMessage(Buffer(std::string("a\0b", 3))), V2KEV_ELEM_TYPE_CUSTOM,
                    false});
    list.push_back({"custom with texts", messages()->CreateCustomMessage(Buffer("c"), "d", "e"),
                    V2KEV_ELEM_TYPE_CUSTOM, false});
    list.push_back({"image", messages()->CreateImageMessage(File("photo.png", 30000, fill).c_str()), V2KEV_ELEM_TYPE_IMAGE,
                    true});
    list.push_back({"sound", messages()->CreateSoundMessage(File("voice.m4a", 9000, fill).c_str(), 7),
                    V2KEV_ELEM_TYPE_SOUND, true});
    list.push_back({"video",
                    messages()->CreateVideoMessage(File("movie.mp4", 40000, fill).c_str(), "mp4", 9,
                                                   File("still.jpg", 3000, fill).c_str()),
                    V2KEV_ELEM_TYPE_VIDEO, true});
    list.push_back({"file", messages()->CreateFileMessage(File("paper.pdf", 12000, fill).c_str(), "paper.pdf"),
                    V2KEV_ELEM_TYPE_FILE, true});
    list.push_back({"location", messages()->CreateLocationMessage("harbour", 1.5, -2.5), V2KEV_ELEM_TYPE_LOCATION,
                    false});
    list.push_back({"face", messages()->CreateFaceMessage(3, Buffer("smile")), V2KEV_ELEM_TYPE_FACE, false});
    list.push_back({"merger", messages()->CreateMergerMessage(merged, "chat", List({"a: seed"}), "[chat]"),
                    V2KEV_ELEM_TYPE_MERGER, false});
    list.push_back({"forward", messages()->CreateForwardMessage(sent), V2KEV_ELEM_TYPE_TEXT, false});
    list.push_back({"targeted", messages()->CreateTargetedGroupMessage(sent, List({"bob"})), V2KEV_ELEM_TYPE_TEXT,
                    false});
    list.push_back({"at signed",
                    messages()->CreateAtSignedGroupMessage(messages()->CreateTargetedGroupMessage(sent, List({"bob"})),
                                                           List({"bob"})),
                    V2KEV_ELEM_TYPE_TEXT, false});
    return list;
  };

  for (const bool to_group : {false, true}) {
    for (Case& c : cases(to_group ? 'g' : 'c')) {
      SCOPED_TRACE(std::string(c.name) + (to_group ? " to the group" : " one-to-one"));
      ASSERT_EQ(c.message.elemList.Size(), 1u);
      const size_t c2c_before = messages_->store().C2CMessageCount("bob");
      RecordingSendCallback callback;
      Send(c.message, to_group ? "" : "bob", to_group ? kGroup : "", &callback);
      ASSERT_EQ(callback.code(), 0) << callback.desc();
      EXPECT_EQ(callback.calls(), 1);
      EXPECT_FALSE(callback.off_main_queue());
      EXPECT_NE(callback.thread(), test_thread);
      EXPECT_EQ(callback.msg_id(), Text(c.message.msgID));
      EXPECT_EQ(callback.status(), V2KEV_MSG_STATUS_SEND_SUCC);
      EXPECT_EQ(callback.sender(), "alice");
      EXPECT_EQ(callback.elem_type(), c.type);
      // The app's own message keeps its first stamps.
      EXPECT_EQ(c.message.status, V2KEV_MSG_STATUS_SENDING);
      if (c.media) {
        const std::vector<uint32_t> progress = callback.progress();
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_LE(progress.back(), 100u);
      }
      if (to_group) {
        EXPECT_GT(callback.seq(), 0u);
        EXPECT_EQ(Text(callback.message().groupID), kGroup);
      } else {
        EXPECT_EQ(messages_->store().C2CMessageCount("bob"), c2c_before + 1);
        EXPECT_EQ(Text(callback.message().userID), "bob");
      }
    }
  }
}

TEST_F(SendReceiveTest, ArgumentErrorsAnswerAtOnceAndEngineErrorsLaterOnTheMainQueue) {
  const std::thread::id test_thread = std::this_thread::get_id();
  struct Case {
    const char* name;
    V2KEVMessage message;
    const char* receiver;
    const char* group;
    const char* text;
  } cases[] = {
      {"no receiver", messages()->CreateTextMessage("x"), "", "", "receiver and groupID must set one"},
      {"mentions aimed at one member", messages()->CreateTextAtMessage("x", List({"bob"})), "bob", kGroup,
       "targeted group message does not support group @ message"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSendCallback callback;
    const V2KEVString id =
        messages()->SendMessage(c.message, c.receiver, c.group, V2KEV_PRIORITY_HIGH, false, V2KEVOfflinePushInfo(), &callback);
    EXPECT_TRUE(id.Empty());
    ASSERT_EQ(callback.calls(), 1);  // before SendMessage returned
    EXPECT_EQ(callback.code(), 6017);
    EXPECT_EQ(callback.desc(), c.text);
    EXPECT_EQ(callback.thread(), test_thread);
    EXPECT_TRUE(c.message.sender.Empty());  // not stamped
    // A null callback is no reason to fail differently.
    EXPECT_TRUE(messages()
                    ->SendMessage(c.message, c.receiver, c.group, V2KEV_PRIORITY_HIGH, false, V2KEVOfflinePushInfo(),
                                  nullptr)
                    .Empty());
  }

  // The server refuses: the answer comes later, on the main queue, with the
  // server's code.
  messages_->SetSendFailure(20003, "refused");
  V2KEVMessage refused = messages()->CreateTextMessage("refused");
  RecordingSendCallback failure;
  const V2KEVString id =
      messages()->SendMessage(refused, "bob", "", V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(), &failure);
  EXPECT_FALSE(id.Empty());
  ASSERT_TRUE(failure.Wait());
  EXPECT_EQ(failure.code(), 20003);
  EXPECT_FALSE(failure.off_main_queue());
  EXPECT_NE(failure.thread(), test_thread);
  messages_->SetSendFailure(0, "");

  // No callback: the message still goes, under the returned ID.
  const size_t before = messages_->store().C2CMessageCount("bob");
  V2KEVMessage quiet = messages()->CreateTextMessage("quiet");
  EXPECT_FALSE(
      messages()->SendMessage(quiet, "bob", "", V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(), nullptr).Empty());
  // The store tells nobody when it changes: a send behind it, with a
  // callback, is answered after the server took both.
  V2KEVMessage after = messages()->CreateTextMessage("after");
  RecordingSendCallback behind;
  Send(after, "bob", "", &behind);
  EXPECT_EQ(messages_->store().C2CMessageCount("bob"), before + 2);
}

TEST_F(SendReceiveTest, PriorityCountsForGroupsOnlyAndOnlineOnlyMessagesAreNotStored) {
  // A group message sent first thing after the login is written to the
  // socket but never reaches the service, and its send waits until the
  // logout (a fault below this interface, left to its owners): a one-to-one
  // send goes first.
  {
    V2KEVMessage warm = messages()->CreateTextMessage("warm");
    RecordingSendCallback warm_sent;
    Send(warm, "bob", "", &warm_sent);
  }
  // The service keeps what the wire carried: the priority and the platform.
  V2KEVMessage group_message = messages()->CreateTextMessage("urgent");
  RecordingSendCallback group_sent;
  messages()->SendMessage(group_message, "", kGroup, V2KEV_PRIORITY_HIGH, false, V2KEVOfflinePushInfo(), &group_sent);
  ASSERT_TRUE(group_sent.Wait());
  ASSERT_EQ(group_sent.code(), 0) << group_sent.desc();
  const std::vector<TestMessage> stored_group = messages_->store().GroupBySequence(kGroup, group_sent.seq(), 1);
  ASSERT_EQ(stored_group.size(), 1u);
  EXPECT_EQ(stored_group[0].priority, 1u);
  EXPECT_EQ(stored_group[0].platform, 3u);

  const size_t before = messages_->store().C2CMessageCount("bob");
  V2KEVMessage c2c_message = messages()->CreateTextMessage("urgent too");
  RecordingSendCallback c2c_sent;
  messages()->SendMessage(c2c_message, "bob", "", V2KEV_PRIORITY_HIGH, false, V2KEVOfflinePushInfo(), &c2c_sent);
  ASSERT_TRUE(c2c_sent.Wait());
  ASSERT_EQ(c2c_sent.code(), 0) << c2c_sent.desc();
  ASSERT_EQ(messages_->store().C2CMessageCount("bob"), before + 1);
  size_t next = 0;
  const std::vector<TestMessage> stored_c2c = messages_->store().C2CMessagesAfter("bob", before, 1, &next);
  ASSERT_EQ(stored_c2c.size(), 1u);
  EXPECT_EQ(stored_c2c[0].priority, 2u);  // the message's own
  EXPECT_EQ(stored_c2c[0].platform, 3u);

  V2KEVMessage online = messages()->CreateTextMessage("only now");
  RecordingSendCallback online_sent;
  messages()->SendMessage(online, "bob", "", V2KEV_PRIORITY_NORMAL, true, V2KEVOfflinePushInfo(), &online_sent);
  ASSERT_TRUE(online_sent.Wait());
  EXPECT_EQ(online_sent.code(), 0) << online_sent.desc();
  EXPECT_EQ(messages_->store().C2CMessageCount("bob"), before + 1);
}

TEST_F(SendReceiveTest, TheManagersShortSendsBuildOneElementAndGoThroughTheSameRoad) {
  const std::thread::id test_thread = std::this_thread::get_id();
  const V2KEVBuffer no_bytes;
  struct Refusal {
    const char* name;
    std::function<V2KEVString(V2KEVSendCallback*)> send;
    const char* text;
  } refusals[] = {
      // The first check wins.
      {"empty text and user", [&](V2KEVSendCallback* cb) { return manager_->SendC2CTextMessage("", "", cb); },
       "text is empty"},
      {"no user", [&](V2KEVSendCallback* cb) { return manager_->SendC2CTextMessage("x", "", cb); },
       "userID is empty"},
      {"no bytes", [&](V2KEVSendCallback* cb) { return manager_->SendC2CCustomMessage(no_bytes, "bob", cb); },
       "customData is empty"},
      {"no group",
       [&](V2KEVSendCallback* cb) { return manager_->SendGroupTextMessage("x", "", V2KEV_PRIORITY_LOW, cb); },
       "groupID is empty"},
      {"no group bytes",
       [&](V2KEVSendCallback* cb) { return manager_->SendGroupCustomMessage(no_bytes, kGroup, V2KEV_PRIORITY_LOW, cb); },
       "customData is empty"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    RecordingSendCallback callback;
    EXPECT_TRUE(refusal.send(&callback).Empty());
    ASSERT_EQ(callback.calls(), 1);
    EXPECT_EQ(callback.code(), 6017);
    EXPECT_EQ(callback.desc(), refusal.text);
    EXPECT_EQ(callback.thread(), test_thread);
  }

  RecordingSendCallback text_sent;
  const V2KEVString text_id = manager_->SendC2CTextMessage(V2KEVString("hi\0there", 8), "bob", &text_sent);
  EXPECT_FALSE(text_id.Empty());
  ASSERT_TRUE(text_sent.Wait());
  ASSERT_EQ(text_sent.code(), 0) << text_sent.desc();
  EXPECT_EQ(text_sent.msg_id(), Text(text_id));
  EXPECT_EQ(text_sent.elem_type(), V2KEV_ELEM_TYPE_TEXT);
  const V2KEVMessage sent = text_sent.message();
  EXPECT_EQ(Text(static_cast<const V2KEVTextElem*>(sent.elemList[0])->text), "hi");
  EXPECT_EQ(Text(sent.userID), "bob");

  RecordingSendCallback custom_sent;
  const V2KEVString custom_id =
      manager_->SendGroupCustomMessage(Buffer(std::string("a\0b", 3)), kGroup, V2KEV_PRIORITY_LOW, &custom_sent);
  EXPECT_FALSE(custom_id.Empty());
  ASSERT_TRUE(custom_sent.Wait());
  ASSERT_EQ(custom_sent.code(), 0) << custom_sent.desc();
  EXPECT_EQ(custom_sent.elem_type(), V2KEV_ELEM_TYPE_CUSTOM);
  const V2KEVMessage group_sent = custom_sent.message();
  EXPECT_EQ(api_road::Bytes(static_cast<const V2KEVCustomElem*>(group_sent.elemList[0])->data),
            std::string("a\0b", 3));
  const std::vector<TestMessage> stored = messages_->store().GroupBySequence(kGroup, custom_sent.seq(), 1);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].priority, 3u);
}

TEST_F(SendReceiveTest, ACallbackDestroyedBeforeItsAnswerIsNeverCalled) {
  const int drops_before = drops_.drops();
  auto doomed = std::make_unique<RecordingSendCallback>();
  V2KEVMessage message = messages()->CreateTextMessage("nobody listens");
  messages()->SendMessage(message, "bob", "", V2KEV_PRIORITY_NORMAL, false, V2KEVOfflinePushInfo(), doomed.get());
  doomed.reset();
  // A new callback that may take the freed address: it must not receive the
  // old answer either.
  RecordingSendCallback successor;
  ASSERT_TRUE(WaitFor([&] { return drops_.drops() > drops_before; }));
  api_test::DrainMainQueue();
  EXPECT_EQ(successor.calls(), 0);
}

TEST_F(SendReceiveTest, NewMessagesReachSimpleListenersPerElementThenAdvancedListenersInOrder) {
  SimpleRecorder simple_a("simple a");
  SimpleRecorder simple_b("simple b");
  AdvancedRecorder advanced_a("advanced a");
  AdvancedRecorder advanced_b("advanced b");
  manager_->AddSimpleMsgListener(&simple_a);
  manager_->AddSimpleMsgListener(&simple_b);
  manager_->AddSimpleMsgListener(&simple_b);  // one registration
  messages()->AddAdvancedMsgListener(&advanced_a);
  messages()->AddAdvancedMsgListener(&advanced_b);

  // A message of text, custom bytes with a NUL, a location and text again,
  // sent to bob so that the service holds its body; bob "sends" it back.
  V2KEVMessage message = messages()->CreateTextMessage("one");
  auto* custom = new V2KEVCustomElem();
  custom->data = Buffer(std::string("c\0d", 3));
  message.elemList.PushBack(custom);
  auto* location = new V2KEVLocationElem();
  location->desc = "pier";
  message.elemList.PushBack(location);
  auto* two = new V2KEVTextElem();
  two->text = "two";
  message.elemList.PushBack(two);
  RecordingSendCallback sent;
  Send(message, "bob", "", &sent);
  ASSERT_EQ(sent.code(), 0) << sent.desc();

  const uint32_t stamp = static_cast<uint32_t>(std::time(nullptr)) + 100;
  pushes_->DeliverC2C(EchoFromBob(stamp));
  ASSERT_TRUE(WaitFor([&] { return advanced_a.count() == 1 && advanced_b.count() == 1; }));

  const std::vector<std::string> simple_events = {"c2c-text:bob:one", std::string("c2c-custom:bob:c\0d", 18),
                                                  "c2c-text:bob:two"};
  EXPECT_EQ(simple_a.events(), simple_events);
  EXPECT_EQ(simple_b.events(), simple_events);
  EXPECT_EQ(advanced_a.events(), (std::vector<std::string>{"new:bob:bob:1271"}));
  EXPECT_EQ(advanced_b.events(), advanced_a.events());
  // Every call of one message names it by one ID, the advanced one's.
  const std::string id = advanced_a.ids().front();
  EXPECT_FALSE(id.empty());
  for (const std::string& each : simple_a.ids()) EXPECT_EQ(each, id);
  // All simple calls come before the first advanced one.
  const std::vector<std::string>& log = api_road::SharedLog();
  const auto first_advanced = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.rfind("advanced", 0) == 0;
  });
  EXPECT_EQ(std::count_if(first_advanced, log.end(),
                          [](const std::string& line) { return line.rfind("simple", 0) == 0; }),
            0);
  EXPECT_EQ(first_advanced - log.begin(), 6);

  // The same from the group: the group forms, with the group's ID and the
  // sending member.
  V2KEVMessage group_message = messages()->CreateTextMessage("to all");
  RecordingSendCallback group_sent;
  Send(group_message, "", kGroup, &group_sent);
  ASSERT_EQ(group_sent.code(), 0) << group_sent.desc();
  std::vector<TestMessage> stored = messages_->store().GroupBySequence(kGroup, group_sent.seq(), 1);
  ASSERT_EQ(stored.size(), 1u);
  TestMessage echo = stored[0];
  echo.sender_user_id = "bob";
  echo.sender_tiny_id = service_.users().FindByUserId("bob")->tiny_id;
  echo.random = stamp + 1;
  echo.client_time = stamp + 1;
  echo.server_time = stamp + 1;
  pushes_->DeliverGroup(echo, {"alice", "bob"});
  ASSERT_TRUE(WaitFor([&] { return advanced_a.count() == 2 && advanced_b.count() == 2; }));
  EXPECT_EQ(simple_a.events().back(), std::string("group-text:") + kGroup + ":bob:to all");
  EXPECT_EQ(advanced_a.events().back(), std::string("new:bob:") + kGroup + ":1");
}

TEST_F(SendReceiveTest, ListenersRemovedOrDestroyedDuringADeliveryAreSafe) {
  // |leaving| removes itself at its first event; |remover| destroys |victim|
  // at its first event. The walk goes on over its snapshot: nobody is called
  // after leaving or being destroyed, the others hear everything.
  SimpleRecorder leaving("leaving");
  SimpleRecorder remover("remover");
  SimpleRecorder witness("witness");
  auto victim = std::make_unique<SimpleRecorder>("victim");
  AdvancedRecorder advanced("advanced");
  leaving.on_event = [&](const std::string&) { manager_->RemoveSimpleMsgListener(&leaving); };
  bool victim_destroyed = false;
  remover.on_event = [&](const std::string&) {
    if (!victim_destroyed) {
      victim_destroyed = true;
      victim.reset();
    }
  };
  for (SimpleRecorder* listener : {&leaving, &remover, &witness, victim.get()}) manager_->AddSimpleMsgListener(listener);
  messages()->AddAdvancedMsgListener(&advanced);

  V2KEVMessage message = messages()->CreateTextMessage("first");
  auto* second = new V2KEVTextElem();
  second->text = "second";
  message.elemList.PushBack(second);
  RecordingSendCallback sent;
  Send(message, "bob", "", &sent);
  ASSERT_EQ(sent.code(), 0) << sent.desc();
  pushes_->DeliverC2C(EchoFromBob(static_cast<uint32_t>(std::time(nullptr)) + 200));
  ASSERT_TRUE(WaitFor([&] { return advanced.count() == 1; }));

  EXPECT_EQ(leaving.events(), (std::vector<std::string>{"c2c-text:bob:first"}));
  EXPECT_EQ(remover.events(), (std::vector<std::string>{"c2c-text:bob:first", "c2c-text:bob:second"}));
  EXPECT_EQ(witness.events(), remover.events());
  EXPECT_TRUE(victim_destroyed);
  // Removing a listener twice, or one never added, changes nothing.
  manager_->RemoveSimpleMsgListener(&leaving);
  messages()->RemoveAdvancedMsgListener(&advanced);
  messages()->RemoveAdvancedMsgListener(&advanced);
}

}  // namespace
