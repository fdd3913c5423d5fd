// The conversation manager against the in-process test service, where a
// test needs what only the service's own objects offer: the engine's refusal
// before InitSDK on a main queue started by hand, and batch operations with
// an entry the service refuses. The list's main road, as an app sees it, is
// tested through libnerova.so in tests/api_cpp_app.
#include <gtest/gtest.h>

#include <nerova/V2KEVConversationManager.h>
#include <nerova/V2KEVManager.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_bodies.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/read_state_service.h"
#include "testing/server/recent_contact_service.h"
#include "testing/server/test_service.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"
#include "tests/api_cpp/api_test_support.h"

namespace {

using api_test::RecordingCallback;
using api_test::RecordingValueCallback;
using api_test::WaitFor;

// Each test drives the public conversation API against services that live in the test process.
// SetUp starts the services and adds four users; a test that needs a filled list stores messages
// first and then logs in, and goes on once the first synchronisation has finished. Answers come
// back through recording callbacks, which the helpers wait on, while changes to the list reach one
// shared recorder as text lines. Handlers may run on another thread, so that recorder works under
// the shared api_test mutex and wakes waiting tests after each line.
std::vector<std::string> IDsOf(const NQV2KEVConversationVector& list) {
  std::vector<std::string> ids;
  for (size_t i = 0; i < list.Size(); ++i) ids.push_back(list[i].conversationID.CString());
  return ids;
}

// What the conversation listener heard, as "kind:id" lines.
class ConversationEvents : public V2KEVConversationListener {
 public:
  // A waiting test may see its event while the handler that recorded it is still on its way out.
  // Draining the main queue lets such a handler finish before events_ is destroyed. With nothing
  // heard, or with handlers that do not run elsewhere, there is nothing to wait for.
  ~ConversationEvents() override {
    if (!events().empty() && api_test::HandlersRunElsewhere()) api_test::DrainMainQueue();
  }
  void OnSyncServerFinish() override { Record("sync_finish"); }
  void OnSyncServerFailed() override { Record("sync_failed"); }
  void OnNewConversation(const NQV2KEVConversationVector& list) override {
    for (const auto& id : IDsOf(list)) Record("new:" + id);
  }
  void OnConversationChanged(const NQV2KEVConversationVector& list) override {
    for (size_t i = 0; i < list.Size(); ++i) {
      // A pinned conversation gets a suffix, as in "changed:c2c_bob:pinned", so a search for the
      // plain "changed:c2c_bob" does not match it.
      Record("changed:" + std::string(list[i].conversationID.CString()) + (list[i].isPinned ? ":pinned" : ""));
    }
  }
  void OnConversationDeleted(const NQV2KEVStringVector& ids) override {
    for (size_t i = 0; i < ids.Size(); ++i) Record(std::string("deleted:") + ids[i].CString());
  }
  void OnTotalUnreadMessageCountChanged(uint64_t count) override { Record("total:" + std::to_string(count)); }
  void OnUnreadMessageCountChangedByFilter(const V2KEVConversationListFilter& filter, uint64_t count) override {
    Record("filter:" + std::to_string(filter.type) + ":" + std::to_string(count));
  }

  std::vector<std::string> events() const {
    // The copy is made under the lock, so a caller can search it while handlers keep appending.
    // The mutex is recursive, so a thread that already holds it can call this as well.
    std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
    return events_;
  }
  bool Saw(const std::string& event) const {
    auto all = events();
    return std::find(all.begin(), all.end(), event) != all.end();
  }

 private:
  void Record(const std::string& event) {
    {
      std::lock_guard<std::recursive_mutex> lock(api_test::Mutex());
      // A delivery on the wrong thread alters the recorded line. Saw compares whole lines, so a
      // wait for "sync_finish" then times out instead of accepting the misplaced call.
      events_.push_back(api_test::OnMainQueue() ? event : event + " (off the main queue)");
    }
    api_test::Changed().notify_all();
  }
  std::vector<std::string> events_;
};

NQV2KEVStringVector List(std::initializer_list<const char*> ids) {
  NQV2KEVStringVector list;
  for (const char* id : ids) list.PushBack(id);
  return list;
}

// Waits for the one answer of |callback| and expects success.
template <typename Callback>
bool Answered(const Callback& callback) {
  // The count must be exactly one, so a callback that was already answered twice fails here too. A
  // timeout only returns false, which is why callers wrap this in ASSERT_TRUE or EXPECT_TRUE.
  if (!WaitFor([&] { return callback.calls() == 1; })) return false;
  EXPECT_EQ(callback.code(), 0) << callback.desc();
  EXPECT_TRUE(callback.on_main_queue());
  // Only the code decides the result. An answer off the main queue is reported by the expectation
  // above but still returns true.
  return callback.code() == 0;
}

class ConversationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The app serves the main queue; InitSDK starts it too, but the first
    // tests here run without it.
    platform::MainQueuePoster* queue = platform::MainQueuePoster::GetInstance();
    // The poster is one instance for the whole process, so a later test can find it already
    // started.
    if (!queue->IsInited()) queue->Init();
    ASSERT_TRUE(service_.Start());
    // The order of construction matters: the services take raw pointers to those built before
    // them. For example, read_state_ needs contacts_ and pushes_, and pushes_ needs login_ and
    // messages_.
    login_ = std::make_unique<nerova::testing::LoginService>(&service_, nerova::testing::kTestServerPrivateKeyHex);
    ids_ = std::make_unique<nerova::testing::IDService>(&service_);
    messages_ = std::make_unique<nerova::testing::MessageService>(&service_);
    pushes_ = std::make_unique<nerova::testing::MessagePushService>(&service_, login_.get(), messages_.get());
    contacts_ = std::make_unique<nerova::testing::RecentContactService>(&service_, messages_.get());
    read_state_ =
        std::make_unique<nerova::testing::ReadStateService>(&service_, contacts_.get(), pushes_.get());
    for (const char* user : {"alice", "bob", "carol", "dave"}) {
      // The tiny_id that the login service returns is handed to the ID service, so both know the
      // user by the same number. The signature is the name plus "-sig", which StartAndLogIn builds
      // again in the same way.
      ids_->AddUser(user, login_->AddUser(user, std::string(user) + "-sig").tiny_id);
    }
    now_ = static_cast<uint32_t>(std::time(nullptr));
    config_.initPath = dir_.Child("data").c_str();
    config_.logPath = dir_.Child("log").c_str();
  }

  void TearDown() override {
    // The library shuts down first. Deliveries already posted then run while events_ and the
    // services still exist, and only after that does the service stop.
    manager_->UnInitSDK();
    api_test::DrainMainQueue();
    service_.Stop();
  }

  // Points the library at the local service through the public interface
  // and logs |user| in; returns once the conversation list is synchronised.
  void StartAndLogIn(const std::string& user) {
    // The port and the public key are known only once SetUp has started the services, so the JSON
    // is put together here rather than kept as a constant.
    const V2KEVString json(("{\"longconnectionAddressList\":[{\"ip\":\"127.0.0.1\",\"port\":" +
                            std::to_string(service_.sso_port()) + "}],\"serverPublicKey\":\"" +
                            login_->public_key_hex() + "\"}")
                               .c_str());
    RecordingValueCallback<V2KEVBaseObject> set;
    manager_->CallExperimentalAPI("setCustomServerInfo", &json, &set);
    ASSERT_EQ(set.calls(), 1);  // answered at once
    ASSERT_EQ(set.code(), 0);
    // The listener is registered before InitSDK and Login, because the final wait needs
    // "sync_finish" and an event sent before the registration would be missed.
    conversations_->AddConversationListener(&events_);
    ASSERT_TRUE(manager_->InitSDK(service_.user().sdk_app_id, config_));
    RecordingCallback login;
    manager_->Login(user.c_str(), (user + "-sig").c_str(), &login);
    ASSERT_TRUE(Answered(login));
    // The login answer and the end of the list synchronisation are separate signals. A test that
    // went on after the first alone could read an incomplete list.
    ASSERT_TRUE(WaitFor([&] { return events_.Saw("sync_finish"); }));
  }

  nerova::testing::TestMessage C2CText(const std::string& from, const std::string& to, uint32_t time,
                                       const std::string& text) {
    nerova::testing::TestMessage m;
    m.sender_user_id = from;
    // Both users must be among those added in SetUp, since the records found here are dereferenced
    // at once.
    m.sender_tiny_id = service_.users().FindByUserId(from)->tiny_id;
    m.receiver_user_id = to;
    m.receiver_tiny_id = service_.users().FindByUserId(to)->tiny_id;
    m.sdk_app_id = service_.user().sdk_app_id;
    // Sequence and random both derive from the time: time 100 gives sequence 100 and random 701.
    // Messages between the same two users therefore need different times to be told apart by these
    // numbers.
    m.sequence = time;
    m.random = time * 7u + 1;
    m.server_time = time;
    m.client_time = time;
    m.body = nerova::testing::MessageBodies::TextBody(text);
    return m;
  }

  nerova::testing::TestMessage GroupText(const std::string& from, const std::string& group_id, uint32_t time,
                                         const std::string& text) {
    // The sender also stands in as receiver so that the user lookup in C2CText succeeds. The
    // receiver fields are cleared below, because a group message is addressed by its group_id.
    nerova::testing::TestMessage m = C2CText(from, from, time, text);
    m.kind = nerova::testing::TestMessage::kKindGroup;
    m.receiver_user_id.clear();
    m.receiver_tiny_id = 0;
    m.group_id = group_id;
    m.group_type = "Public";
    m.sequence = 0;
    return m;
  }

  // alice's list: bob and carol wrote to her, and group1 holds two messages
  // from bob.
  void SeedAndLogIn() {
    // Everything is stored before the login, so the first synchronisation already finds it. The
    // times lie 100 to 70 seconds in the past and rise in the order of the calls.
    messages_->store().AddC2CMessage(C2CText("bob", "alice", now_ - 100, "from bob"));
    messages_->store().AddC2CMessage(C2CText("carol", "alice", now_ - 90, "from carol"));
    // Membership is recorded in two separate services, here and in SetGroupMembers, so a change to
    // the group has to be made in both.
    contacts_->JoinGroup("alice", "group1", "Public");
    pushes_->SetGroupMembers("group1", {"alice", "bob"});
    messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 80, "one"));
    messages_->store().AddGroupMessage(GroupText("bob", "group1", now_ - 70, "two"));
    StartAndLogIn("alice");
  }

  V2KEVConversation Get(const char* id) {
    RecordingValueCallback<V2KEVConversation> got;
    conversations_->GetConversation(id, &got);
    // A failed answer is reported with the id, but the test goes on with whatever value the
    // callback holds.
    EXPECT_TRUE(Answered(got)) << id;
    return got.value();
  }

  // Members are destroyed in reverse order, so service_ must stay ahead of the helpers that hold
  // its address, and each helper behind the ones it points to.
  nerova::testing::TestService service_;
  std::unique_ptr<nerova::testing::LoginService> login_;
  std::unique_ptr<nerova::testing::IDService> ids_;
  std::unique_ptr<nerova::testing::MessageService> messages_;
  std::unique_ptr<nerova::testing::MessagePushService> pushes_;
  std::unique_ptr<nerova::testing::RecentContactService> contacts_;
  std::unique_ptr<nerova::testing::ReadStateService> read_state_;
  nerova::testing::TempDir dir_;
  V2KEVSDKConfig config_;
  uint32_t now_ = 0;
  ConversationEvents events_;
  V2KEVManager* manager_ = V2KEVManager::GetInstance();
  // This initialiser reads manager_, so it has to be declared after it.
  V2KEVConversationManager* conversations_ = manager_->GetConversationManager();
};

TEST_F(ConversationManagerTest, CallsThatPassTheChecksGetTheEngineAnswerOnTheMainQueue) {
  // Before InitSDK the engine refuses with 6013, posted like any answer; a
  // text with neither prefix, an empty list to delete and a filter with only
  // hasUnreadCount all pass the manager's checks.
  RecordingValueCallback<V2KEVConversation> odd_id;
  conversations_->GetConversation("bob", &odd_id);
  RecordingValueCallback<NQV2KEVConversationOperationResultVector> delete_none;
  conversations_->DeleteConversationList(NQV2KEVStringVector(), true, &delete_none);
  V2KEVConversationListFilter unread_only;
  unread_only.hasUnreadCount = true;
  RecordingValueCallback<uint64_t> count;
  conversations_->GetUnreadMessageCountByFilter(unread_only, &count);
  RecordingCallback clear_all;
  conversations_->CleanConversationUnreadMessageCount("", 0, 0, &clear_all);
  // One wait covers all four answers, so the test does not depend on the order in which they
  // arrive.
  ASSERT_TRUE(WaitFor([&] {
    return odd_id.calls() == 1 && delete_none.calls() == 1 && count.calls() == 1 && clear_all.calls() == 1;
  }));
  for (int code : {odd_id.code(), delete_none.code(), count.code(), clear_all.code()}) EXPECT_EQ(code, 6013);
  EXPECT_TRUE(odd_id.on_main_queue() && delete_none.on_main_queue() && count.on_main_queue());
  EXPECT_EQ(odd_id.desc(), "not initialized");
}

TEST_F(ConversationManagerTest, BatchOperationsAnswerPerConversationAndOneDeletionByItsOwnResult) {
  ASSERT_NO_FATAL_FAILURE(SeedAndLogIn());
  // The refusal stays in force for the rest of the test. The marking, the single deletion and the
  // batch deletion below all meet it for carol, while bob's entries succeed.
  contacts_->RefuseItem("alice", 1, "carol", 20001);
  using Results = RecordingValueCallback<NQV2KEVConversationOperationResultVector>;
  auto outcome = [](const NQV2KEVConversationOperationResultVector& results) {
    std::vector<std::string> out;
    for (size_t i = 0; i < results.Size(); ++i) {
      out.push_back(std::string(results[i].conversationID.CString()) + ":" + std::to_string(results[i].resultCode));
    }
    // Sorting keeps the comparisons independent of the order in which the results are returned.
    std::sort(out.begin(), out.end());
    return out;
  };

  // A refused entry does not fail the call.
  Results marked;
  // The mark is a set of bits: 1 | 4 is 5, and the conversation later lists the single bits 1 and
  // 4, not the sum.
  conversations_->MarkConversation(List({"c2c_bob", "c2c_carol"}), 1 | 4, true, &marked);
  ASSERT_TRUE(Answered(marked));
  EXPECT_EQ(outcome(marked.value()), (std::vector<std::string>{"c2c_bob:0", "c2c_carol:20001"}));
  const V2KEVConversation bob = Get("c2c_bob");
  ASSERT_EQ(bob.markList.Size(), 2u);
  EXPECT_EQ(bob.markList[0], 1u);
  EXPECT_EQ(bob.markList[1], 4u);

  Results custom;
  // The leading zero byte would end a C string at once and give size 0, so the size of 3 read back
  // below shows that the data was not handled as text.
  const char kData[] = {'\x00', '\x01', '\xff'};
  conversations_->SetConversationCustomData(List({"c2c_bob"}), V2KEVBuffer(reinterpret_cast<const unsigned char*>(kData), 3),
                                            &custom);
  ASSERT_TRUE(Answered(custom));
  EXPECT_EQ(outcome(custom.value()), (std::vector<std::string>{"c2c_bob:0"}));
  EXPECT_EQ(Get("c2c_bob").customData.Size(), 3u);

  Results grouped;
  conversations_->CreateConversationGroup("work", List({"c2c_bob", "group_group1"}), &grouped);
  ASSERT_TRUE(Answered(grouped));
  RecordingValueCallback<NQV2KEVStringVector> names;
  conversations_->GetConversationGroupList(&names);
  ASSERT_TRUE(Answered(names));
  ASSERT_EQ(names.value().Size(), 1u);
  EXPECT_EQ(names.value()[0], V2KEVString("work"));

  // One conversation's deletion answers with that conversation's own result.
  RecordingCallback refused;
  conversations_->DeleteConversation("c2c_carol", &refused);
  // Answered expects code 0, so this refused call is awaited and checked by hand.
  ASSERT_TRUE(WaitFor([&] { return refused.calls() == 1; }));
  EXPECT_EQ(refused.code(), 20001);
  EXPECT_TRUE(refused.on_main_queue());
  Results deleted;
  conversations_->DeleteConversationList(List({"c2c_bob", "c2c_carol"}), false, &deleted);
  ASSERT_TRUE(Answered(deleted));
  EXPECT_EQ(outcome(deleted.value()), (std::vector<std::string>{"c2c_bob:0", "c2c_carol:20001"}));
  EXPECT_TRUE(WaitFor([&] { return events_.Saw("deleted:c2c_bob"); }));
  // The wait for bob's line has to come first. Right after the answer, carol's line could be
  // absent merely because no event had arrived yet.
  EXPECT_FALSE(events_.Saw("deleted:c2c_carol"));
}

}  // namespace
