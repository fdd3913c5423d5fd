// Signaling end to end with bob as a peer process: alice invites bob, his
// listener hears the invitation, he accepts and alice hears it once; an
// invitation nobody answers times out; the engine's own refusals arrive on
// the main queue after the invitation's ID was returned.
#include <nerova/V2KEVSignalingManager.h>

#include <string>
#include <vector>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

class SignalRecorder : public V2KEVSignalingListener {
 public:
  ~SignalRecorder() override { SettleBeforeDestroy(!events().empty()); }
  void OnInviteeAccepted(const V2KEVString& id, const V2KEVString& invitee, const V2KEVString& data) override {
    Add("accepted " + Text(id) + " " + Text(invitee) + " " + Text(data));
  }
  void OnInviteeRejected(const V2KEVString& id, const V2KEVString& invitee, const V2KEVString&) override {
    Add("rejected " + Text(id) + " " + Text(invitee));
  }
  void OnInvitationTimeout(const V2KEVString& id, const NQV2KEVStringVector& invitees) override {
    Add("timeout " + Text(id) + " " + std::to_string(invitees.Size()));
  }
  std::vector<std::string> events() const {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return events_;
  }
  bool Saw(const std::string& event) const {
    return WaitFor([&] {
      for (const std::string& e : events_) {
        if (e == event) return true;
      }
      return false;
    });
  }

 private:
  void Add(const std::string& event) {
    Update([&] { events_.push_back(OnMainQueue() ? event : event + " (off the main queue)"); });
  }
  std::vector<std::string> events_;
};

class SignalingTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
    ASSERT_TRUE(LogIn("alice"));
  }

  void StartBob() {
    ASSERT_TRUE(StartPeer("bob"));
    // Bob hears new messages once his first sync has ended.
    ASSERT_TRUE(PeerSaw("^sync_finish$"));
    ASSERT_EQ(Peer("signal_listen"), 0);
    signaling_->AddSignalingListener(&listener_);
  }

  // Invites bob; the ID, once the send succeeded.
  std::string InviteBob(const std::string& data, int timeout) {
    RecordingCallback sent;
    const std::string id = Text(signaling_->Invite("bob", data.c_str(), false, V2KEVOfflinePushInfo(), timeout, &sent));
    EXPECT_FALSE(id.empty());
    EXPECT_TRUE(sent.Wait());
    EXPECT_EQ(sent.code(), 0) << sent.desc();
    return id;
  }

  V2KEVSignalingManager* signaling_ = manager_->GetSignalingManager();
  SignalRecorder listener_;
};

TEST_F(SignalingTest, BobHearsTheInvitationAcceptsAndAliceHearsItOnce) {
  StartBob();
  const std::string id = InviteBob("call", 30);
  ASSERT_TRUE(PeerSaw("^signal invited id=" + id + " from=alice data=call$"));
  ASSERT_EQ(Peer("signal_accept " + id + " fine"), 0);
  ASSERT_TRUE(listener_.Saw("accepted " + id + " bob fine"));
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(listener_.events().size(), 1u);

  // Answered already: bob cannot accept again.
  EXPECT_NE(Peer("signal_accept " + id + " again"), 0);
}

TEST_F(SignalingTest, AnUnansweredInvitationTimesOut) {
  StartBob();
  // Whether bob saw it before it expired depends on the machine's load;
  // alice's side times out either way.
  const std::string id = InviteBob("late", 1);
  ASSERT_TRUE(listener_.Saw("timeout " + id + " 1"));
  ASSERT_TRUE(DrainMainQueue());
  EXPECT_EQ(listener_.events().size(), 1u);
}

TEST_F(SignalingTest, TheEngineRefusesBadInvitationsOnTheMainQueueAfterTheID) {
  struct Case {
    std::function<V2KEVString(V2KEVCallback*)> invite;
    const char* text;
  };
  const std::vector<Case> cases = {
      {[&](V2KEVCallback* cb) { return signaling_->Invite("", "d", false, V2KEVOfflinePushInfo(), 0, cb); },
       "invitee is empty"},
      {[&](V2KEVCallback* cb) { return signaling_->Invite("bob", "d", false, V2KEVOfflinePushInfo(), -1, cb); },
       "timeout is invalid"},
      {[&](V2KEVCallback* cb) { return signaling_->InviteInGroup(kGroup, NQV2KEVStringVector(), "d", false, 0, cb); },
       "invitee_list is empty"},
      {[&](V2KEVCallback* cb) { return signaling_->InviteInGroup("", List({"bob"}), "d", false, 0, cb); },
       "group_id is empty"},
  };
  for (const Case& c : cases) {
    RecordingCallback refused;
    {
      MainQueueHold hold;
      EXPECT_FALSE(c.invite(&refused).Empty()) << c.text;
      EXPECT_EQ(refused.calls(), 0) << c.text;  // nothing inside the call
    }
    ASSERT_TRUE(refused.Wait()) << c.text;
    EXPECT_EQ(refused.code(), 6017);
    EXPECT_EQ(refused.desc(), c.text);
    EXPECT_TRUE(refused.all_on_main_queue());
  }

  RecordingCallback unknown;
  signaling_->Accept("no-such-invitation", "", &unknown);
  ASSERT_TRUE(unknown.Wait());
  EXPECT_EQ(unknown.code(), 8010);

  // A text message carries no invitation.
  const V2KEVSignalingInfo none = signaling_->GetSignalingInfo(messages_->CreateTextMessage("hi"));
  EXPECT_TRUE(none.inviteID.Empty());
  EXPECT_EQ(none.actionType, V2KEV_SIGNALING_ACTION_TYPE_INVITE);
  EXPECT_EQ(none.inviteeList.Size(), 0u);

  // Handed an invitation from elsewhere, the engine takes it as it is.
  V2KEVSignalingInfo elsewhere;
  elsewhere.inviteID = "x";
  elsewhere.timeout = 5;
  RecordingCallback added;
  signaling_->AddInvitedSignaling(elsewhere, &added);
  ASSERT_TRUE(added.Wait());
  EXPECT_EQ(added.code(), 0) << added.desc();
}

}  // namespace
}  // namespace app_test
