// SignalingManager on a fake clock: the app's operations and their checks,
// what the table of open invitations becomes after each own and received
// step, who may apply a received step, the two time-out timers (their
// delays, their conditions, the message they send and what a failed send
// leaves), modification, and the listeners' life from Init to Uninit.
// Messages go to a provider that answers on the test's loop; events come
// from a private event bus.
#include "core/engine/signaling/signaling_manager.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/provider/message_provider.h"
#include "core/foundation/time/time_util.h"
#include "core/model/element/custom_element.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "testing/support/task_environment.h"

namespace {

using Strings = std::vector<std::string>;

// The comma is added once text is non-empty, so {"bob", "carol"} gives "bob,carol", an empty list
// gives "", and an empty first item leaves no trace.
std::string Join(const Strings& list) {
  std::string text;
  for (const std::string& item : list) text += (text.empty() ? "" : ",") + item;
  return text;
}

// Records every signaling event as one line.
class SignalingRecorder : public im::IMSignalingObserver {
 public:
  // The fields are joined by single spaces even when one is empty, so an invitation without a
  // group shows two spaces in a row: "new inv alice  bob d1".
  void OnReceiveNewInvitation(const std::string& id, const std::string& inviter, const std::string& group_id,
                              const Strings& invitees, const std::string& data) override {
    lines.push_back("new " + id + " " + inviter + " " + group_id + " " + Join(invitees) + " " + data);
  }
  void OnInviteeAccepted(const std::string& id, const std::string& invitee, const std::string& data) override {
    lines.push_back("accepted " + id + " " + invitee + " " + data);
  }
  void OnInviteeRejected(const std::string& id, const std::string& invitee, const std::string& data) override {
    lines.push_back("rejected " + id + " " + invitee + " " + data);
  }
  void OnInvitationCancelled(const std::string& id, const std::string& inviter, const std::string& data) override {
    lines.push_back("cancelled " + id + " " + inviter + " " + data);
  }
  void OnInvitationTimeout(const std::string& id, const Strings& invitees) override {
    lines.push_back("timeout " + id + " " + Join(invitees));
  }
  void OnInvitationModified(const std::string& id, const std::string& data) override {
    lines.push_back("modified " + id + " " + data);
  }
  Strings lines;
};

// Adds up the messages in the batches handed to the app, not the number of calls. The tests
// compare the count to see whether a sent message was also shown to the app as new.
class MessageRecorder : public im::IMMessageObserver {
 public:
  void OnReceiveNewMessages(const MessageList& messages) override { count += messages.size(); }
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>&) override {}
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>&) override {}
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>&) override {}
  void OnReceiveMessageModified(const im::Message&) override {}
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}
  size_t count = 0;
};

// Answers each send or modification on the test's loop with the next code
// (0 when none is queued) and the message stamped as the server would.
class FakeProvider : public MessageProvider {
 public:
  // The clone is taken before Answer stamps the message, so sent holds what the manager handed
  // over, without server time or sequence. The original travels on to the callback.
  void SendMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override {
    sent.push_back(message->Clone());
    Answer(std::move(message), std::move(callback));
  }
  // Uses the same code queue as SendMessage, so a queued failure goes to whichever of the two is
  // called next.
  void ModifyMessage(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) override {
    modified.push_back(message->Clone());
    Answer(std::move(message), std::move(callback));
  }
  void GetC2CLastMessage(const std::string&, SharedMessageCallback) override {}
  void GetGroupLastMessage(const std::string&, SharedMessageCallback) override {}
  void GetLocalMessageList(const std::vector<im::MessageKey>&, LocalMessageListCallback) override {}

  // The payload of the |index|th sent message.
  im::SignalingInfo SentInfo(size_t index) const {
    // The cast relies on the first element being a custom one, which holds for signaling messages.
    // at() throws on a missing message or element instead of reading past the end.
    return SignalingManager::ParseSignalingInfo(
        static_cast<const im::CustomElement*>(sent.at(index)->message_elements.at(0).get())->data, nullptr);
  }

  // Taken from the front, one per send or modification. A test fills it just before the step that
  // has to fail, since later steps fall back to 0.
  std::deque<int32_t> codes;
  std::vector<std::unique_ptr<im::Message>> sent;
  std::vector<std::unique_ptr<im::Message>> modified;

 private:
  // The code is picked when the manager calls, not when the answer is delivered, so changing codes
  // afterwards does not affect an answer already on its way.
  void Answer(std::unique_ptr<im::Message> message, OwnedMessageCallback callback) {
    int32_t code = 0;
    if (!codes.empty()) {
      code = codes.front();
      codes.pop_front();
    }
    // Stamped on failures too. The sequence is incremented before use, so the first answered
    // message gets 1 and a sequence of 0 means a message that never came back from here.
    message->server_time = GetServerTimeSeconds();
    message->sequence = ++sequence_;
    // Posted rather than run inline, so the manager's call returns before its answer arrives. A
    // test has to run the loop before it looks at the result of a send.
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](OwnedMessageCallback callback, int32_t code, std::unique_ptr<im::Message> message) {
                         std::move(callback).Run(code, code == 0 ? "" : "send failed", std::move(message));
                       },
                       std::move(callback), code, std::move(message)));
  }
  uint64_t sequence_ = 0;
};

// The outcome of one operation. The code starts at -1, which no test expects, so a callback that
// never ran fails a check for 0 or for an error code.
struct Answer {
  bool answered = false;
  int32_t code = -1;
  std::string message;
  // The callback keeps a bare pointer to this object, which must therefore stay at its address
  // until the callback has run or been dropped.
  ModuleCallback<> Callback() {
    return base::BindOnce(
        [](Answer* self, int32_t code, const std::string& message) {
          self->answered = true;
          self->code = code;
          self->message = message;
        },
        base::Unretained(this));
  }
};

// One manager plays every user. Its table stays the same while self_ changes, so a test can invite
// as alice and then answer as bob without a second manager.
class SignalingManagerTest : public ::testing::Test {
 protected:
  // The preference comes first because received invitations are ignored while signaling is
  // disabled. The provider and both observers are in place before OnLogin, so no step can run
  // without them.
  void SetUp() override {
    im::UserPreference preference;
    preference.enable_signaling = true;
    UserConfig::GetInstance()->SetUserPreference(preference);
    // The user ID is asked for through a lambda that reads self_ at each call, which is why
    // assigning self_ in the middle of a test takes effect at once, even for timers already
    // running.
    manager_ = std::make_unique<SignalingManager>(&bus_, [this] { return self_; });
    manager_->SetUsageReporterForTesting([this](uint32_t code, uint32_t type) { usage_.emplace_back(code, type); });
    manager_->SetSignalingObserver(signals_);
    manager_->SetMessageObserver(messages_);
    manager_->SetMessageProvider(&provider_);
    manager_->OnLogin();
  }
  // UserConfig is shared by the whole process, so the preference set in SetUp would otherwise
  // carry over into the tests that follow.
  void TearDown() override { UserConfig::GetInstance()->ResetUserPreference(); }

  // A signaling message from |sender| carrying |info|, as the dispatcher
  // posts it (event 10032).
  void Receive(const std::string& sender, im::SignalingInfo info, uint64_t server_time = 0) {
    // The type and receiver follow from the group ID: with a group the message is of type 2 and
    // has no receiver, without one it is of type 1 and addressed to the current user.
    auto message = std::make_shared<im::Message>();
    message->message_type = info.group_id.empty() ? 1 : 2;
    message->group_id = info.group_id;
    message->sender_user_id = sender;
    message->receiver_user_id = info.group_id.empty() ? self_ : "";
    // A server_time of 0 means now. Tests of old invitations pass an earlier time, since the age
    // of an invitation is measured from this stamp.
    message->server_time = server_time != 0 ? server_time : GetServerTimeSeconds();
    auto custom = std::make_unique<im::CustomElement>();
    custom->data = SignalingManager::EncodeSignalingInfo(info, false);
    message->message_elements.push_back(std::move(custom));
    bus_.Post(SignalingManager::kNewMessageEvent, message);
    // Runs what is due now without moving the clock, so a time-out timer started by the received
    // step stays pending.
    env_.RunUntilIdle();
  }

  // Each step shares the ID "inv", so steps built here meet in the same table entry. The data
  // names the action, for example "d4" for action 4, which shows in the recorded lines which step
  // an event came from.
  static im::SignalingInfo Step(int32_t action, const std::string& inviter, const Strings& invitees,
                                uint32_t timeout = 0, const std::string& group_id = "") {
    im::SignalingInfo info;
    info.invite_id = "inv";
    info.group_id = group_id;
    info.inviter = inviter;
    info.invitee_list = invitees;
    info.data = "d" + std::to_string(action);
    info.action_type = action;
    info.timeout = timeout;
    return info;
  }

  // Invites under the fixed ID "inv", so a test that calls it twice reuses the ID.
  Answer InviteBob(int32_t timeout, const std::string& data = "call") {
    Answer answer;
    im::MessageOfflinePushInfo push;
    push.title = "ring";
    manager_->Invite("inv", "bob", data, timeout, false, push, answer.Callback());
    // The loop runs before the return because the callback holds the address of the local answer.
    // The copy the caller gets is already filled in.
    env_.RunUntilIdle();
    return answer;
  }

  // Declared first, so the loop exists before anything can post to it and is destroyed after
  // everything that uses it.
  base::test::TaskEnvironment env_;
  NotifyCenter bus_;
  std::string self_ = "alice";
  FakeProvider provider_;
  std::shared_ptr<SignalingRecorder> signals_ = std::make_shared<SignalingRecorder>();
  std::shared_ptr<MessageRecorder> messages_ = std::make_shared<MessageRecorder>();
  std::vector<std::pair<uint32_t, uint32_t>> usage_;
  // Declared last and so destroyed first: it holds pointers to bus_ and provider_, and its
  // callbacks read self_ and write usage_.
  std::unique_ptr<SignalingManager> manager_;
};

// The answers are read without running the loop, so a refusal has to be given within the call
// itself.
TEST_F(SignalingManagerTest, InvitationsAreCheckedInOrderAndRefusalsSendAndReportNothing) {
  struct Case {
    std::string invitee;
    std::string group_id;
    Strings invitees;
    int32_t timeout;
    bool group;
    const char* message;
  };
  // Each row also keeps the faults that are checked later, and the expected message names the
  // first one. The fourth row has a group but no invitees and a timeout of -1, and must report the
  // invitee list, not the timeout.
  const std::vector<Case> cases = {
      {"", "", {}, -1, false, "invitee is empty"},
      {"bob", "", {}, -1, false, "timeout is invalid"},
      {"", "", {}, -1, true, "group_id is empty"},
      {"", "@TGS#g", {}, -1, true, "invitee_list is empty"},
      {"", "@TGS#g", {"bob"}, -1, true, "timeout is invalid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Answer answer;
    if (c.group) {
      manager_->InviteInGroup("inv", c.group_id, c.invitees, "d", false, c.timeout, answer.Callback());
    } else {
      manager_->Invite("inv", c.invitee, "d", c.timeout, false, im::MessageOfflinePushInfo(), answer.Callback());
    }
    EXPECT_EQ(answer.code, 6017);
    EXPECT_EQ(answer.message, c.message);
  }
  Answer no_id;
  manager_->Invite("", "bob", "d", 0, false, im::MessageOfflinePushInfo(), no_id.Callback());
  EXPECT_EQ(no_id.message, "invite_id is empty");
  // Gives anything a refused call might have posted the chance to run, so that the two checks
  // below cover delayed work as well.
  env_.RunUntilIdle();
  EXPECT_TRUE(provider_.sent.empty());
  EXPECT_TRUE(usage_.empty());
}

// The first invitation fails and must leave no table entry and no message for the app, though its
// usage is still reported. The second one, under the same ID, succeeds, so a failed send does not
// block the ID.
TEST_F(SignalingManagerTest, AnInvitationIsSentAsOneCustomMessageAndOpenedOnlyOnceItIsSent) {
  provider_.codes = {9520};
  Answer failed = InviteBob(30);
  EXPECT_EQ(failed.code, 9520);
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  EXPECT_EQ(messages_->count, 0u);
  EXPECT_EQ(usage_, (std::vector<std::pair<uint32_t, uint32_t>>{{1601, 16}}));

  Answer sent = InviteBob(30, "{\"version\":4,\"businessID\":\"av_call\",\"platform\":\"x\",\"data\":{}}");
  EXPECT_EQ(sent.code, 0);
  EXPECT_EQ(sent.message, "");
  // The data decides the reported code: plain "call" gave 1601 above, while data whose business ID
  // is "av_call" gives 1607. The second number stays 16 for both.
  EXPECT_EQ(usage_.back(), (std::pair<uint32_t, uint32_t>{1607, 16}));
  ASSERT_EQ(provider_.sent.size(), 2u);
  const im::Message& message = *provider_.sent[1];
  EXPECT_EQ(message.message_type, 1);
  EXPECT_EQ(message.receiver_user_id, "bob");
  EXPECT_TRUE(message.has_offline_push_info);
  EXPECT_EQ(message.offline_push_info.title, "ring");
  EXPECT_TRUE(message.excluded_from_content_moderation);
  EXPECT_FALSE(message.excluded_from_unread_count);
  ASSERT_EQ(message.message_elements.size(), 1u);
  const im::SignalingInfo payload = provider_.SentInfo(1);
  EXPECT_EQ(payload.inviter, "alice");
  EXPECT_EQ(payload.invitee_list, Strings{"bob"});
  EXPECT_EQ(payload.action_type, 1);
  EXPECT_EQ(payload.timeout, 30u);

  const im::SignalingInfo* open = manager_->FindInvitation("inv");
  ASSERT_NE(open, nullptr);
  ASSERT_NE(open->message, nullptr);
  // The fake provider stamps the sequence just before it answers, so a non-zero value proves that
  // the entry keeps the message from the callback and not the one built before sending.
  EXPECT_NE(open->message->sequence, 0u);  // the message as sent
  EXPECT_EQ(messages_->count, 1u);
}

// Refusals by role come back within the call. A known ID with the wrong user and an unknown ID
// give different texts, so both the table lookup and the check of the user are covered.
TEST_F(SignalingManagerTest, OnlyTheInviterCancelsAndOnlyOpenInviteesAnswerOnce) {
  ASSERT_EQ(InviteBob(0).code, 0);
  self_ = "bob";
  Answer not_inviter;
  manager_->Cancel("inv", "no", not_inviter.Callback());
  EXPECT_EQ(not_inviter.code, 8011);
  EXPECT_EQ(not_inviter.message, "you are not the inviter");
  self_ = "carol";
  Answer not_invited;
  manager_->Accept("inv", "yes", not_invited.Callback());
  EXPECT_EQ(not_invited.code, 8010);
  EXPECT_EQ(not_invited.message, "you're not invited or the invitation has been processed");
  Answer unknown;
  manager_->Reject("other", "", unknown.Callback());
  EXPECT_EQ(unknown.message, "invite_id is invalid or the invitation has been processed");

  // Bob's own copy of the invitation (as on his device): a failed accept
  // changes nothing, a good one closes it, a second one is refused.
  self_ = "bob";
  // One failure is queued, so the first accept gets 9520 and the second gets 0. The entry must
  // survive the first one, or bob could not try again.
  provider_.codes = {9520};
  Answer failed;
  manager_->Accept("inv", "yes", failed.Callback());
  env_.RunUntilIdle();
  EXPECT_EQ(failed.code, 9520);
  ASSERT_NE(manager_->FindInvitation("inv"), nullptr);
  Answer accepted;
  manager_->Accept("inv", "yes", accepted.Callback());
  env_.RunUntilIdle();
  EXPECT_EQ(accepted.code, 0);
  EXPECT_EQ(provider_.sent.back()->receiver_user_id, "alice");
  EXPECT_EQ(provider_.SentInfo(provider_.sent.size() - 1).invitee_list, Strings{"bob"});
  // One line for two attempts: the failed accept raised no event, and the successful one is
  // reported to bob's own app too.
  EXPECT_EQ(signals_->lines, Strings{"accepted inv bob yes"});
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  Answer again;
  manager_->Accept("inv", "yes", again.Callback());
  EXPECT_EQ(again.code, 8010);
}

// Each dropped step is followed by a check of the table or by the list of events at the end, which
// must hold no line for it.
TEST_F(SignalingManagerTest, ReceivedStepsAreAppliedOnlyWhenTheirSenderMayTakeThem) {
  self_ = "bob";
  // An invitation in alice's name sent by someone else is dropped.
  Receive("mallory", Step(1, "alice", {"bob", "carol"}, 0, "@TGS#g"));
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  Receive("alice", Step(1, "alice", {"bob", "carol"}, 0, "@TGS#g"));
  ASSERT_NE(manager_->FindInvitation("inv"), nullptr);

  // Carol's answer counts only when carol sends it.
  Receive("mallory", Step(3, "alice", {"carol"}, 0, "@TGS#g"));
  Receive("carol", Step(4, "alice", {"carol"}, 0, "@TGS#g"));
  // Of the two answers for carol only her own rejection counts, so the list shrinks from bob and
  // carol to bob, and the invitation stays open for him.
  EXPECT_EQ(manager_->FindInvitation("inv")->invitee_list, Strings{"bob"});
  // Only the inviter times out other invitees, and only the inviter cancels.
  Receive("carol", Step(5, "alice", {"bob"}, 0, "@TGS#g"));
  Receive("carol", Step(2, "alice", {"bob"}, 0, "@TGS#g"));
  ASSERT_NE(manager_->FindInvitation("inv"), nullptr);
  Receive("alice", Step(2, "alice", {"bob"}, 0, "@TGS#g"));
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  // A cancel of an invitation not held here still reaches the app.
  Receive("alice", Step(2, "alice", {"bob"}, 0, "@TGS#g"));
  // Answers for an invitation not held here are dropped.
  Receive("carol", Step(3, "alice", {"carol"}, 0, "@TGS#g"));

  // Four lines for nine received steps. The second cancel comes after the entry is gone and is
  // still reported, while the late answer from carol leaves no line.
  EXPECT_EQ(signals_->lines, (Strings{"new inv alice @TGS#g bob,carol d1", "rejected inv carol d4",
                                      "cancelled inv alice d2", "cancelled inv alice d2"}));
}

// The invite ID is known to all invitees, so it cannot prove who owns an invitation. The inviter
// stored in the entry decides whether a new invitation under the same ID may replace it.
TEST_F(SignalingManagerTest, AnOpenInvitationIsNotTakenOverByAnInvitationOfAnotherInviter) {
  self_ = "bob";
  Receive("alice", Step(1, "alice", {"bob", "carol"}, 0, "@TGS#g"));
  // Carol knows the invite ID and invites in her own name under it.
  Receive("carol", Step(1, "carol", {"bob"}, 0, "@TGS#g"));
  ASSERT_NE(manager_->FindInvitation("inv"), nullptr);
  EXPECT_EQ(manager_->FindInvitation("inv")->inviter, "alice");
  EXPECT_EQ(manager_->FindInvitation("inv")->invitee_list, (Strings{"bob", "carol"}));
  // The inviter's own repeat still replaces it.
  Receive("alice", Step(1, "alice", {"bob"}, 0, "@TGS#g"));
  EXPECT_EQ(manager_->FindInvitation("inv")->invitee_list, Strings{"bob"});
  // The refused invitation from carol leaves no line, while the repeat from alice is announced as
  // new a second time.
  EXPECT_EQ(signals_->lines, (Strings{"new inv alice @TGS#g bob,carol d1", "new inv alice @TGS#g bob d1"}));

  // The inviter's side: an invitee cannot take over the invitation either.
  self_ = "alice";
  // Uninit empties the table, so "inv" is free again for an invitation made by alice. OnLogin
  // makes the manager ready for use once more.
  manager_->Uninit();
  manager_->OnLogin();
  ASSERT_EQ(InviteBob(0).code, 0);
  Receive("bob", Step(1, "bob", {"alice"}));
  EXPECT_EQ(manager_->FindInvitation("inv")->inviter, "alice");
  Answer cancel;
  // Cancelling is reserved for the inviter, so a result of 0 shows that alice still owns the entry
  // after bob's attempt.
  manager_->Cancel("inv", "", cancel.Callback());
  env_.RunUntilIdle();
  EXPECT_EQ(cancel.code, 0);
}

TEST_F(SignalingManagerTest, AStaleOrDisabledInvitationChangesNothing) {
  self_ = "bob";
  // Sent 31 seconds ago with a timeout of 30, so it ran out one second before it arrived.
  Receive("alice", Step(1, "alice", {"bob"}, 30), GetServerTimeSeconds() - 31);
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  // Without a timeout an invitation never gets too old.
  Receive("alice", Step(1, "alice", {"bob"}, 0), GetServerTimeSeconds() - 100000);
  EXPECT_NE(manager_->FindInvitation("inv"), nullptr);
  // Clears the invitation left open above, so that the next check for a missing entry tests the
  // disabled preference and not leftovers.
  manager_->Uninit();
  manager_->Init();

  UserConfig::GetInstance()->ResetUserPreference();
  Receive("alice", Step(1, "alice", {"bob"}, 30));
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  // The one line belongs to the invitation without a timeout. The stale one and the one received
  // while disabled are not announced.
  EXPECT_EQ(signals_->lines, Strings{"new inv alice  bob d1"});
  // None of the three invitations may leave a timer pending.
  EXPECT_EQ(env_.GetPendingMainThreadTaskCount(), 0u);
}

// The inviter waits five seconds longer than the timeout: with 30 nothing is sent at 34 seconds
// and the message goes out at 35. Invitees time out at 30 by themselves, so their own messages can
// arrive first.
TEST_F(SignalingManagerTest, TheInvitersTimerSendsOneTimeoutForTheInviteesLeftAfterTimeoutPlusFive) {
  Answer answer;
  im::MessageOfflinePushInfo push;
  push.title = "ring";
  manager_->InviteInGroup("inv", "@TGS#g", {"bob", "carol", "dave"}, "call", false, 30, answer.Callback());
  env_.RunUntilIdle();
  ASSERT_EQ(answer.code, 0);
  // The same kind of plain data gave 1601 and 16 without a group; an invitation in a group is
  // reported as 1701 and 17.
  EXPECT_EQ(usage_.back(), (std::pair<uint32_t, uint32_t>{1701, 17}));
  Receive("carol", Step(3, "alice", {"carol"}, 0, "@TGS#g"));
  // Counted after the answer from carol, so that the later comparison sees nothing but what the
  // timer sends.
  const size_t sent_before = provider_.sent.size();

  env_.FastForwardBy(base::Seconds(34));
  EXPECT_EQ(provider_.sent.size(), sent_before);
  env_.FastForwardBy(base::Seconds(1));
  ASSERT_EQ(provider_.sent.size(), sent_before + 1);
  const im::Message& message = *provider_.sent.back();
  EXPECT_EQ(message.message_type, 2);
  EXPECT_EQ(message.group_id, "@TGS#g");
  EXPECT_FALSE(message.has_offline_push_info);
  const im::SignalingInfo timeout = provider_.SentInfo(provider_.sent.size() - 1);
  EXPECT_EQ(timeout.action_type, 5);
  // Carol accepted before the timer fired, so she is left out and one message covers the two
  // others.
  EXPECT_EQ(timeout.invitee_list, (Strings{"bob", "dave"}));
  EXPECT_EQ(timeout.timeout, 30u);
  EXPECT_EQ(timeout.data, "call");
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  EXPECT_EQ(signals_->lines.back(), "timeout inv bob,dave");
  // Runs all remaining timers to show that the time-out is not sent a second time.
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(provider_.sent.size(), sent_before + 1);
}

// The timer is not judged by the moment it was started: when it fires, it looks at the table and
// the current user again. The first half empties the entry, the second half changes the user.
TEST_F(SignalingManagerTest, TheInvitersTimerStopsForAnAnsweredInvitationOrAnotherUser) {
  ASSERT_EQ(InviteBob(10).code, 0);
  Receive("bob", Step(4, "alice", {"bob"}));
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(provider_.sent.size(), 1u);

  ASSERT_EQ(InviteBob(10).code, 0);
  self_ = "carol";
  env_.FastForwardUntilNoTasksRemain();
  // These are the two invitations themselves, so neither timer added a message, and the events
  // below hold no time-out either.
  EXPECT_EQ(provider_.sent.size(), 2u);
  EXPECT_EQ(signals_->lines, Strings{"rejected inv bob d4"});
}

// The inviter's timer fires at 10 + 5 = 15 seconds. Unlike the invitee's, it closes the entry even
// when the send fails, but the unsent message is not shown to the app as new.
TEST_F(SignalingManagerTest, AFailedInviterTimeoutStillClosesTheInvitationAndTellsTheApp) {
  ASSERT_EQ(InviteBob(10).code, 0);
  const size_t new_messages = messages_->count;
  provider_.codes = {9520};
  env_.FastForwardBy(base::Seconds(15));
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  EXPECT_EQ(signals_->lines, Strings{"timeout inv bob"});
  EXPECT_EQ(messages_->count, new_messages);
}

// The invitee's timer has no extra seconds: with a timeout of 20 nothing is sent at 19 and the
// message goes out at 20. It speaks for bob alone, although carol has not answered either.
TEST_F(SignalingManagerTest, TheInviteesTimerSendsItsOwnTimeoutAfterTimeoutSeconds) {
  self_ = "bob";
  Receive("alice", Step(1, "alice", {"bob", "carol"}, 20, "@TGS#g"));
  env_.FastForwardBy(base::Seconds(19));
  EXPECT_TRUE(provider_.sent.empty());
  // A failed send keeps the invitation open: bob may still accept.
  provider_.codes = {9520};
  env_.FastForwardBy(base::Seconds(1));
  ASSERT_EQ(provider_.sent.size(), 1u);
  const im::SignalingInfo timeout = provider_.SentInfo(0);
  EXPECT_EQ(timeout.action_type, 5);
  EXPECT_EQ(timeout.invitee_list, Strings{"bob"});
  // The invitee's time-out carries 0 here, whereas the one from the inviter repeats the timeout of
  // the invitation.
  EXPECT_EQ(timeout.timeout, 0u);
  EXPECT_EQ(provider_.sent[0]->group_id, "@TGS#g");
  // The app is told even though the send failed, so a reported time-out does not mean that the
  // entry is gone.
  EXPECT_EQ(signals_->lines.back(), "timeout inv bob");
  ASSERT_NE(manager_->FindInvitation("inv"), nullptr);
  Answer accepted;
  manager_->Accept("inv", "late", accepted.Callback());
  env_.RunUntilIdle();
  EXPECT_EQ(accepted.code, 0);

  // One that answered in time sends no time-out.
  Receive("alice", Step(1, "alice", {"bob"}, 20));
  Answer rejected;
  manager_->Reject("inv", "", rejected.Callback());
  env_.FastForwardUntilNoTasksRemain();
  // The last message is still the rejection, action 4. A time-out from the timer would have
  // followed it with action 5.
  EXPECT_EQ(provider_.SentInfo(provider_.sent.size() - 1).action_type, 4);
}

// The timeout comes from another client and may be any 32-bit value. The largest one would keep a
// timer pending for about 136 years, so the delay is capped at kMaxTimeoutSeconds.
TEST_F(SignalingManagerTest, APeersHugeTimeoutIsBoundedToADay) {
  self_ = "bob";
  Receive("alice", Step(1, "alice", {"bob"}, 4294967295u));
  EXPECT_EQ(env_.NextMainThreadPendingTaskDelay(), base::Seconds(SignalingManager::kMaxTimeoutSeconds));
}

// The edit has to reach the provider before its outcome is known, so a failure must restore two
// places: the data in the table entry and the payload inside the stored message.
TEST_F(SignalingManagerTest, AModificationEditsTheInvitationsOwnMessageAndIsUndoneWhenItFails) {
  ASSERT_EQ(InviteBob(0).code, 0);
  Answer empty;
  manager_->ModifyInvitation("inv", "", empty.Callback());
  EXPECT_EQ(empty.message, "data is empty");

  provider_.codes = {80001};
  Answer failed;
  manager_->ModifyInvitation("inv", "video", failed.Callback());
  env_.RunUntilIdle();
  EXPECT_EQ(failed.code, 80001);
  ASSERT_EQ(provider_.modified.size(), 1u);
  // Looks at the raw payload text to prove that the new data was really sent, and not just set in
  // the table.
  EXPECT_NE(static_cast<const im::CustomElement*>(provider_.modified[0]->message_elements[0].get())
                ->data.find("\"data\":\"video\""),
            std::string::npos);
  const im::SignalingInfo* open = manager_->FindInvitation("inv");
  EXPECT_EQ(open->data, "call");
  // Reads the payload back from the stored message, so this catches a message left with "video"
  // even when the data of the entry was restored.
  EXPECT_EQ(manager_->GetSignalingInfo(open->message.get()).data, "call");

  Answer modified;
  manager_->ModifyInvitation("inv", "video", modified.Callback());
  env_.RunUntilIdle();
  EXPECT_EQ(modified.code, 0);
  EXPECT_EQ(manager_->FindInvitation("inv")->data, "video");
  // The user who makes the edit gets no event for it; the answer to the call is the only notice.
  EXPECT_TRUE(signals_->lines.empty());
}

TEST_F(SignalingManagerTest, AReceivedModificationReplacesAnOpenInvitationOnlyWhenTheInviterMadeIt) {
  self_ = "bob";
  Receive("alice", Step(1, "alice", {"bob", "carol"}));
  // Posts a bare message with a sender and a payload, without time or type. The checks follow
  // without running the loop, so the bus has to deliver within Post.
  auto modified = [this](const std::string& sender, im::SignalingInfo info) {
    auto message = std::make_shared<im::Message>();
    message->sender_user_id = sender;
    auto custom = std::make_unique<im::CustomElement>();
    custom->data = SignalingManager::EncodeSignalingInfo(info, false);
    message->message_elements.push_back(std::move(custom));
    bus_.Post(SignalingManager::kModifiedMessageEvent, message);
  };
  // Differs from the open invitation in both data and invitees, so the checks can tell a full
  // replacement from a change of the data alone.
  im::SignalingInfo edit = Step(1, "alice", {"bob"});
  edit.data = "video";
  modified("carol", edit);
  EXPECT_EQ(manager_->FindInvitation("inv")->data, "d1");
  modified("alice", edit);
  EXPECT_EQ(manager_->FindInvitation("inv")->data, "video");
  EXPECT_EQ(manager_->FindInvitation("inv")->invitee_list, Strings{"bob"});
  EXPECT_EQ(signals_->lines.back(), "modified inv video");
}

// The invitation's timer would be due at 15 seconds, after Uninit. Running the clock to the end
// must add neither a message nor an event, which leaves the invitation as the one message sent.
TEST_F(SignalingManagerTest, UninitStopsListeningAndEmptiesTheTableSoLaterTimersFindNothing) {
  ASSERT_EQ(InviteBob(10).code, 0);
  Answer added;
  manager_->AddInvitedSignaling(Step(1, "carol", {"alice"}), added.Callback());
  EXPECT_EQ(added.code, 0);
  manager_->Uninit();
  EXPECT_EQ(bus_.ObserverCount(SignalingManager::kNewMessageEvent), 0u);
  EXPECT_EQ(bus_.ObserverCount(SignalingManager::kModifiedMessageEvent), 0u);
  EXPECT_EQ(manager_->FindInvitation("inv"), nullptr);
  env_.FastForwardUntilNoTasksRemain();
  EXPECT_EQ(provider_.sent.size(), 1u);
  EXPECT_TRUE(signals_->lines.empty());
}

}  // namespace
