// How results reach the app: argument errors at once with 6017 on the
// calling thread, every other answer later on the main queue and never
// inside the call; a callback destroyed before its answer is never called,
// nor is a new one at its address; handlers may delete their own callback.
#include <functional>
#include <new>
#include <thread>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

// Each test starts after a successful Init() and with no login made here. A failed assertion in
// SetUp makes the test framework skip the test body.
class CallbackTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
  }
};

// Runs a table of bad calls, each on a thread of its own, and expects exactly one report by the
// time that thread has ended.
TEST_F(CallbackTest, ArgumentErrorsAnswer6017AtOnceOnTheCallingThread) {
  using Op = V2KEVValueCallback<NQV2KEVConversationOperationResultVector>;
  using Page = V2KEVValueCallback<V2KEVConversationResult>;
  V2KEVConversationListFilter empty_filter;
  const V2KEVBuffer no_bytes;
  V2KEVMessage text = messages_->CreateTextMessage("x");
  V2KEVMessage mention = messages_->CreateTextAtMessage("x", List({"bob"}));
  // Each case calls one operation with the callback of its kind.
  struct Case {
    const char* text;
    // All four callback kinds are passed to every case, and the lambda uses the one its operation
    // takes. The typed signature also turns the nullptr arguments further down into typed null
    // pointers, which the auto parameters need.
    std::function<void(V2KEVCallback*, V2KEVSendCallback*, Op*, Page*)> call;
  };
  const std::vector<Case> cases = {
      {"userID is empty", [&](auto cb, auto, auto, auto) { manager_->Login("", "sig", cb); }},
      {"userID is empty", [&](auto cb, auto, auto, auto) { manager_->Login("", "", cb); }},
      {"userSig is empty", [&](auto cb, auto, auto, auto) { manager_->Login("alice", "", cb); }},
      {"receiver and groupID must set one",
       [&](auto, auto send, auto, auto) {
         // Neither a receiver nor a group is given. The next case gives both, which is refused
         // here because the message is an @ message.
         messages_->SendMessage(text, "", "", V2KEV_PRIORITY_HIGH, false, V2KEVOfflinePushInfo(), send);
       }},
      {"targeted group message does not support group @ message",
       [&](auto, auto send, auto, auto) {
         messages_->SendMessage(mention, "bob", kGroup, V2KEV_PRIORITY_HIGH, false, V2KEVOfflinePushInfo(), send);
       }},
      // The first check wins.
      {"text is empty", [&](auto, auto send, auto, auto) { manager_->SendC2CTextMessage("", "", send); }},
      {"userID is empty", [&](auto, auto send, auto, auto) { manager_->SendC2CTextMessage("x", "", send); }},
      {"customData is empty",
       [&](auto, auto send, auto, auto) { manager_->SendC2CCustomMessage(no_bytes, "bob", send); }},
      {"groupID is empty",
       [&](auto, auto send, auto, auto) { manager_->SendGroupTextMessage("x", "", V2KEV_PRIORITY_LOW, send); }},
      {"customData is empty",
       [&](auto, auto send, auto, auto) {
         manager_->SendGroupCustomMessage(no_bytes, kGroup, V2KEV_PRIORITY_LOW, send);
       }},
      {"invalid count", [&](auto, auto, auto, auto page) { conversations_->GetConversationList(0, 0, page); }},
      {"count cannot be 0",
       [&](auto, auto, auto, auto page) { conversations_->GetConversationListByFilter(empty_filter, 0, 0, page); }},
      {"conversationID is empty", [&](auto cb, auto, auto, auto) { conversations_->DeleteConversation("", cb); }},
      {"conversationID is empty",
       [&](auto cb, auto, auto, auto) { conversations_->SetConversationDraft("", "x", cb); }},
      {"conversationID is empty", [&](auto cb, auto, auto, auto) { conversations_->PinConversation("", true, cb); }},
      {"conversationIDList is invalid",
       [&](auto, auto, auto op, auto) { conversations_->SetConversationCustomData({}, V2KEVBuffer(), op); }},
      // The list is tested before the mark.
      {"conversationIDList is invalid",
       [&](auto, auto, auto op, auto) { conversations_->MarkConversation({}, 0, true, op); }},
      {"markType can not be 0",
       [&](auto, auto, auto op, auto) { conversations_->MarkConversation(List({"c2c_bob"}), 0, true, op); }},
      {"invalid conversationID",
       [&](auto cb, auto, auto, auto) { conversations_->CleanConversationUnreadMessageCount("bob", 1, 2, cb); }},
      {"groupName is empty", [&](auto, auto, auto op, auto) { conversations_->CreateConversationGroup("", {}, op); }},
      {"groupName is empty", [&](auto cb, auto, auto, auto) { conversations_->DeleteConversationGroup("", cb); }},
      {"oldName is empty", [&](auto cb, auto, auto, auto) { conversations_->RenameConversationGroup("", "", cb); }},
      {"newName is empty", [&](auto cb, auto, auto, auto) { conversations_->RenameConversationGroup("a", "", cb); }},
      {"groupName is empty", [&](auto, auto, auto op, auto) { conversations_->AddConversationsToGroup("", {}, op); }},
      {"conversationIDList is invalid",
       [&](auto, auto, auto op, auto) { conversations_->AddConversationsToGroup("g", {}, op); }},
      {"conversationIDList is invalid",
       [&](auto, auto, auto op, auto) { conversations_->DeleteConversationsFromGroup("g", {}, op); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // New recorders for each case, so the counts below start from zero.
    RecordingCallback plain;
    RecordingSendCallback send;
    RecordingValueCallback<NQV2KEVConversationOperationResultVector> op;
    RecordingValueCallback<V2KEVConversationResult> page;
    std::thread::id caller_id;
    // A separate thread makes "the calling thread" differ from both the test's thread and the main
    // queue. After the join, caller_id can be read without a lock.
    std::thread caller([&] {
      caller_id = std::this_thread::get_id();
      c.call(&plain, &send, &op, &page);
    });
    caller.join();
    // Answered before the call returned, on the caller's thread.
    ASSERT_EQ(plain.calls() + send.calls() + op.calls() + page.calls(), 1);
    // The sum above is 1, so exactly one recorder has a report, and page is the right choice when
    // the other three have none. The casts give the branches one common type.
    const ReportLog& answered = plain.calls() ? static_cast<const ReportLog&>(plain)
                                : send.calls() ? static_cast<const ReportLog&>(send)
                                : op.calls()   ? static_cast<const ReportLog&>(op)
                                               : static_cast<const ReportLog&>(page);
    EXPECT_EQ(answered.code(), 6017);
    EXPECT_EQ(answered.desc(), c.text);
    EXPECT_EQ(answered.last().thread, caller_id);
    c.call(nullptr, nullptr, nullptr, nullptr);  // no callback: nothing to call
  }
  // A refused message is not stamped as sent.
  EXPECT_TRUE(text.sender.Empty());
  // A refused send returns an empty string, here also without a callback.
  EXPECT_TRUE(messages_->SendMessage(text, "", "", V2KEV_PRIORITY_HIGH, false, V2KEVOfflinePushInfo(), nullptr).Empty());

  const V2KEVString param("{}");
  RecordingValueCallback<V2KEVBaseObject> no_api;
  manager_->CallExperimentalAPI("", &param, &no_api);
  ASSERT_EQ(no_api.calls(), 1);
  EXPECT_EQ(no_api.code(), 6017);
  EXPECT_EQ(no_api.desc(), "api is empty");
  RecordingValueCallback<V2KEVBaseObject> no_param;
  // The API name is filled in this time, so only the null param is left to be refused.
  manager_->CallExperimentalAPI("setCustomServerInfo", nullptr, &no_param);
  ASSERT_EQ(no_param.calls(), 1);
  EXPECT_EQ(no_param.code(), 6017);
  EXPECT_EQ(no_param.desc(), "param is nullptr");
}

TEST_F(CallbackTest, EngineAnswersArriveOnTheMainQueueNeverInline) {
  RecordingCallback login;
  RecordingCallback logout;
  RecordingValueCallback<V2KEVBaseObject> unknown;
  const V2KEVString param("{}");
  // With the main queue held, an answer given inside a call would show.
  MainQueueHold hold;
  // The bad signature makes this login fail, while the logout below is expected to succeed.
  manager_->Login("alice", "wrong-sig", &login);
  manager_->Logout(&logout);
  manager_->CallExperimentalAPI("noSuchApi", &param, &unknown);
  // The queue cannot deliver while it is held, so a count above 0 would mean an answer came inside
  // a call.
  EXPECT_EQ(login.calls() + logout.calls() + unknown.calls(), 0);
  hold.Release();
  // The predicate runs with the shared mutex held and calls() locks it again, which works because
  // the mutex is recursive.
  ASSERT_TRUE(WaitFor([&] { return login.calls() == 1 && logout.calls() == 1 && unknown.calls() == 1; }));
  EXPECT_NE(login.code(), 0);
  EXPECT_EQ(logout.code(), 0);
  EXPECT_EQ(unknown.code(), 6017);
  EXPECT_EQ(unknown.desc(), "unsupported api");
  for (const ReportLog* log : {static_cast<const ReportLog*>(&login), static_cast<const ReportLog*>(&logout),
                               static_cast<const ReportLog*>(&unknown)}) {
    EXPECT_TRUE(log->all_on_main_queue());
    EXPECT_NE(log->last().thread, std::this_thread::get_id());
  }
}

TEST_F(CallbackTest, DestroyedCallbackAndItsSuccessorAtTheSameAddressGetNothing) {
  // Raw storage with placement new guarantees the same address for both objects; two heap
  // allocations would not.
  alignas(RecordingCallback) unsigned char storage[sizeof(RecordingCallback)];
  auto* first = new (storage) RecordingCallback();
  RecordingCallback sentinel;
  // Declared after the sentinel, so on an early exit the hold is destroyed first and opens the
  // queue before the sentinel's destructor may have to drain it.
  MainQueueHold hold;
  manager_->Logout(first);
  manager_->Logout(&sentinel);
  // No report has arrived, so the destructor skips the drain. A drain here would wait on the held
  // queue until its 30 s limit.
  first->~RecordingCallback();
  // A new callback object at the very same address is another identity.
  auto* second = new (storage) RecordingCallback();
  hold.Release();
  // The sentinel's logout was issued after the first one, so its answer shows that the first one's
  // turn has passed. The drain then lets anything still queued run before the count is read.
  ASSERT_TRUE(sentinel.Wait());
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(second->calls(), 0);
  // The object lives in raw storage, so its destructor has to be called by hand.
  second->~RecordingCallback();
}

TEST_F(CallbackTest, HandlersMayDeleteTheirCallbackWhileOthersAreBuiltOnOtherThreads) {
  auto* self_deleting = new RecordingCallback();
  // Add runs this hook after releasing the shared mutex, so the other thread can take that mutex
  // in calls() while the handler is still running.
  self_deleting->on_call = [self_deleting] {
    // Another thread builds and destroys callbacks while this handler runs;
    // it must not wait for the handler.
    std::thread other([] {
      // Neither object was ever called, so their destructors do not drain the main queue, which is
      // busy in this handler until the join returns.
      RecordingCallback temporary;
      delete new RecordingCallback();
    });
    other.join();
    // Must come last, since it also destroys on_call, which holds this lambda and its captured
    // pointer. The destructor sees that it runs on the main queue and does not drain; otherwise
    // the queue would wait for itself.
    delete self_deleting;
  };
  // Its answer shows that the main queue got past the handler that deleted its own callback. The
  // test must not touch self_deleting once the logout is issued.
  RecordingCallback after;
  manager_->Logout(self_deleting);
  manager_->Logout(&after);
  ASSERT_TRUE(after.Wait());
}

TEST_F(CallbackTest, OneCallbackSharedByTwoOperationsGetsTwoReportsInOrder) {
  RecordingCallback shared;
  manager_->Login("alice", "wrong-sig", &shared);
  manager_->Logout(&shared);
  ASSERT_TRUE(shared.Wait(2));
  // Copies both reports under one lock; the wait for two makes the indexes below valid.
  const std::vector<Report> reports = shared.reports();
  // The codes tell the operations apart: the failed login gives a nonzero code, the logout 0, so
  // swapped reports would fail both checks.
  EXPECT_NE(reports[0].code, 0);
  EXPECT_EQ(reports[1].code, 0);
}

}  // namespace
}  // namespace app_test
