// The engine's provider interfaces: what reaches the owning module and what
// an empty argument gets. Called on the logic thread, as modules call them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/core/im_engine_impl.h"
#include "core/engine/provider/message_provider.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread.h"
#include "testing/support/task_environment.h"
#include "tests/engine/shared_engine.h"

namespace engine_test {
namespace {

using Strings = std::vector<std::string>;

// Every provider call runs inside one logic-thread task. Callback results go into `answers` and
// calls that reach a module go into the journal, so a dropped call shows in neither, a refused one
// in `answers` alone, and a forwarded one in the journal.
TEST(ProviderTest, EmptyArgumentsAreDroppedOrRefusedAndTheRestReachTheModule) {
  SharedEngine* shared = SharedEngine::Get();
  IMEngineImpl* engine = shared->engine();
  Journal* journal = shared->journal();
  Strings answers;
  // Callbacks get a bound pointer to this lambda, so it has to outlive each callback that may
  // still run.
  auto note = [&answers](const std::string& what) { answers.push_back(what); };
  ASSERT_TRUE(shared->RunOnLogicThread([&] {
    // The engine and its journal are shared, so steps recorded earlier would otherwise be counted
    // in the exact comparisons below.
    journal->Clear();
    const std::vector<std::string> none;
    const std::vector<std::string> two = {"a", "b"};
    // Builds a callback that notes its label and the code it got: label "users" answered with code
    // 0 becomes "users:0".
    auto user_answer = [&](const std::string& what) {
      return base::BindOnce([](decltype(note)* note, std::string what, int32_t code, const std::string&,
                               const BriefUserInfoMap&) { (*note)(what + ":" + std::to_string(code)); },
                            &note, what);
    };
    // Dropped: empty lists, empty callbacks, a key without an ID.
    engine->GetUsersBriefInfo(none, false, user_answer("users of none"));
    // The list is good here, so the missing callback alone is enough for the call to be dropped.
    // The member query further down behaves differently.
    engine->GetUsersBriefInfo(two, false, BriefUserInfoCallback());
    engine->FetchUsersBriefInfo(none, user_answer("fetch of none"));
    EXPECT_TRUE(engine->GetCachedUsersBriefInfo(none).empty());
    engine->GetBriefGroupInfo({}, BriefGroupInfoCallback());
    // The empty callback isn't what stops this call or the next, since the same query with a group
    // and members is forwarded without one. An empty group ID or an empty member list is each
    // enough.
    engine->GetBriefGroupMemberInfo("", two, GroupMemberInfoCallback());
    engine->GetBriefGroupMemberInfo("g", none, GroupMemberInfoCallback());
    // The key has a type but no ID. If the callback ran, even with an error, "conversation" would
    // turn up in `answers`.
    engine->GetConversation(im::ConversationKey(1, ""),
                            7, base::BindOnce([](decltype(note)* note, int32_t, const std::string&,
                                                 std::unique_ptr<im::Conversation>) { (*note)("conversation"); },
                                              &note));
    engine->GetConversationListByKeys({}, ConversationListCallback());
    // Refused at once with 6017.
    engine->GetC2CLastMessage("", base::BindOnce(
                                      [](decltype(note)* note, int32_t code, const std::string& message,
                                         std::shared_ptr<im::Message> result) {
                                        (*note)(std::to_string(code) + " " + message + (result ? " message" : ""));
                                      },
                                      &note));
    engine->GetGroupLastMessage("", base::BindOnce(
                                        [](decltype(note)* note, int32_t code, const std::string& message,
                                           std::shared_ptr<im::Message>) {
                                          (*note)(std::to_string(code) + " " + message);
                                        },
                                        &note));
    // The list size is part of the note, so the expected trailing 0 shows that a refusal hands
    // over an empty list.
    engine->GetLocalMessageList({}, base::BindOnce(
                                        [](decltype(note)* note, int32_t code, const std::string& message,
                                           std::vector<std::shared_ptr<im::Message>> list) {
                                          (*note)(std::to_string(code) + " " + message + " " +
                                                  std::to_string(list.size()));
                                        },
                                        &note));
    // Checked before the forwarded calls, so a dropped or refused call that reached a module is
    // caught here, apart from the later steps.
    EXPECT_EQ(journal->Steps(), Strings{});

    // Forwarded.
    engine->GetUsersBriefInfo(two, true, user_answer("users"));
    // An empty result looks just like the answer for an empty list above. The journal step is what
    // tells that this lookup went to the module.
    EXPECT_EQ(engine->GetCachedUsersBriefInfo(two).size(), 0u);
    engine->GetBriefGroupMemberInfo("g", two, GroupMemberInfoCallback());
    // The callback does nothing, so this call is judged by its journal step alone, which has to
    // carry the group ID and the 3 passed here.
    engine->GetConversation(im::ConversationKey(2, "g"), 3, ConversationCallback(base::BindOnce(
                                                                [](int32_t, const std::string&,
                                                                   std::unique_ptr<im::Conversation>) {})));
    engine->GetConversationListByKeys({im::ConversationKey(2, "g")},
                                      base::BindOnce([](int32_t, const std::string&,
                                                        std::vector<std::unique_ptr<im::Conversation>>) {}));
    // An ID with no known option still gets an entry, filled with the auto-receive default, and
    // the lookup adds no step to the expected journal.
    const ReceiveMessageOptionMap options = engine->GetCachedReceiveMessageOptions({"never seen"});
    // Stops before `at`, which throws on a missing key. A failed ASSERT leaves only this lambda,
    // so the checks after the task still run.
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options.at("never seen"), im::kMessageReceiveOptionAutoReceive);
  }));
  // The order counts: three refusals, then the one forwarded question that notes its answer. The
  // labels of the dropped calls must be absent.
  EXPECT_EQ(answers, (Strings{"6017 user_id is empty", "6017 group_id is empty", "6017 message_key_list is empty 0",
                              "users:0"}));
  // A member query without a callback is still forwarded; the list query
  // always asks for every detail (7).
  EXPECT_EQ(journal->Steps(),
            (Strings{"relationship.GetUsersBriefInfo|2|friend", "relationship.GetCachedUsersBriefInfo",
                     "group.GetBriefGroupMemberInfo|g|no callback", "conversation.GetConversationInfo|g|3",
                     "conversation.GetConversationInfoList(7)"}));
}

// A provider whose group last message answers at once and whose C2C
// question is kept for the test to drop.
class KeepingProvider : public MessageProvider {
 public:
  void SendMessage(std::unique_ptr<im::Message>, OwnedMessageCallback) override {}
  void ModifyMessage(std::unique_ptr<im::Message>, OwnedMessageCallback) override {}
  // Moving the callback into `kept` leaves the question open until the test lets go of it.
  void GetC2CLastMessage(const std::string&, SharedMessageCallback callback) override { kept = std::move(callback); }
  void GetGroupLastMessage(const std::string&, SharedMessageCallback callback) override {
    // Runs inside the call, so the group's answer is already in before GetLastMessageList returns.
    std::move(callback).Run(0, "OK", std::make_shared<im::Message>());
  }
  void GetLocalMessageList(const std::vector<im::MessageKey>&, LocalMessageListCallback) override {}

  // Holds one question only; a second C2C request would replace the first and so drop it.
  SharedMessageCallback kept;
};

// The default last-message list is answered once, on the asking thread,
// with what came, when the provider drops a question on another thread.
TEST(ProviderTest, ALastMessageQuestionDroppedOnAnotherThreadIsAnsweredOnceOnTheAskingThread) {
  // Gives the test thread a task runner and a loop, which the answer needs to get back here from
  // the other thread.
  base::test::TaskEnvironment logic;
  base::Thread other("dropping");
  ASSERT_TRUE(other.StartAndWaitForTesting());
  KeepingProvider provider;
  // Atomic because a wrongly placed answer would run on the other thread while this one reads the
  // counter and the flag.
  std::atomic<int> calls{0};
  std::atomic<bool> on_asking_thread{false};
  LastMessageMap answered;
  const auto asking = logic.GetMainThreadTaskRunner();
  provider.GetLastMessageList(
      {im::ConversationKey(1, "bob"), im::ConversationKey(2, "team")},
      base::BindOnce(
          [](std::atomic<int>* calls, std::atomic<bool>* on_asking_thread, LastMessageMap* answered,
             base::SingleThreadTaskRunner* asking, int32_t code, const std::string&, LastMessageMap found) {
            // A dropped question doesn't turn the whole list into an error; the code stays 0 and
            // the conversation is just left out.
            EXPECT_EQ(code, 0);
            on_asking_thread->store(asking->BelongsToCurrentThread());
            // The map is a plain object, so it is written only on the thread that later reads it.
            if (asking->BelongsToCurrentThread()) *answered = std::move(found);
            ++*calls;
          },
          &calls, &on_asking_thread, &answered, asking.get()));
  ASSERT_TRUE(provider.kept);
  // The answer for "team" is already there, but the list has to wait while the question for "bob"
  // is still held.
  EXPECT_EQ(calls.load(), 0);
  // Dropped unrun on the other thread: its last reference to the question
  // goes there.
  other.task_runner()->PostTask(FROM_HERE,
                                base::BindOnce([](SharedMessageCallback /*dropped*/) {}, std::move(provider.kept)));
  // Runs this thread's loop while waiting; blocking instead would keep an answer posted here from
  // ever running.
  EXPECT_TRUE(logic.RunUntil([&] { return calls.load() > 0; }));
  // Stopping the other thread first means it can post nothing more. Draining this loop afterwards
  // lets a second answer run, so the count of exactly 1 below would catch it.
  other.Stop();
  logic.RunUntilIdle();
  EXPECT_EQ(calls.load(), 1);
  EXPECT_TRUE(on_asking_thread.load());
  // Of the two keys asked for, only "team" has an entry; "bob" is missing rather than present with
  // a null message.
  ASSERT_EQ(answered.size(), 1u);
  EXPECT_EQ(answered.begin()->first, im::ConversationKey(2, "team"));
}

}  // namespace
}  // namespace engine_test
