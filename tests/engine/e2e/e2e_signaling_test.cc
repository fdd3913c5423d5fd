// End to end signaling and offline push (see e2e_message_fixture.h): alice
// invites bob from her client process, changes the invitation's data (bob
// hears it), bob accepts from his, and alice hears one acceptance; an invitation nobody answers times out once on each
// side (bob's timer tells alice, so her own finds it closed); an invitation
// to a user who never answers times out on the inviter's timer. Offline
// push: what a client registers and reports is what the service keeps for
// that user.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

int Lines(TestClientProcess* client, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : client->process().lines()) {
    if (line.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// The code of |client|'s next "result <name>" line; -1 at the deadline.
int Code(TestClientProcess* client, const std::string& name) {
  const std::optional<std::string> line = client->WaitFor("^result " + name + " ", kLongWait);
  return line ? TestClientProcess::CodeOf(*line).value_or(-1) : -1;
}

// Sends |command| ("invite ..."), and returns the new invite ID once the
// invitation went out (empty when it failed).
std::string Invite(TestClientProcess* client, const std::string& command) {
  if (!client->Send(command)) return "";
  const Fields result = ParseFields(client->WaitFor("^result invite ", kLongWait).value_or(""));
  if (result.count("code") == 0 || result.at("code") != "0") return "";
  return result.count("id") ? result.at("id") : "";
}

class SignalingEndToEndTest : public MessageEndToEndTest {};

TEST_P(SignalingEndToEndTest, AnAcceptedInvitationReachesTheInviterOnceAndAnUnansweredOneTimesOutOnceOnEachSide) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  for (TestClientProcess* client : {alice, bob}) {
    ASSERT_TRUE(client->Send("signaling on"));
    ASSERT_EQ(Code(client, "signaling"), 0);
  }

  const std::string call = Invite(alice, "invite bob data=ring timeout=60");
  ASSERT_EQ(call.size(), 32u);
  const Fields invitation =
      ParseFields(bob->WaitFor("^event invitation id=" + call + " ", kLongWait).value_or(""));
  EXPECT_EQ(invitation.count("inviter") ? invitation.at("inviter") : "", "alice");
  EXPECT_EQ(invitation.count("invitees") ? invitation.at("invitees") : "", "bob");
  EXPECT_EQ(invitation.count("data") ? invitation.at("data") : "", "ring");
  // The inviter changes the invitation's data: bob's copy follows.
  ASSERT_TRUE(alice->Send("invite_modify " + call + " data=video"));
  ASSERT_EQ(Code(alice, "invite_modify"), 0);
  EXPECT_TRUE(bob->Expect("^event invitation_modified id=" + call + " data=video$", kLongWait));
  ASSERT_TRUE(bob->Send("invite_accept " + call + " data=ok"));
  ASSERT_EQ(Code(bob, "invite_accept"), 0);
  const Fields accepted =
      ParseFields(alice->WaitFor("^event invitee_accepted id=" + call + " ", kLongWait).value_or(""));
  EXPECT_EQ(accepted.count("invitee") ? accepted.at("invitee") : "", "bob");
  EXPECT_EQ(accepted.count("data") ? accepted.at("data") : "", "ok");
  // Answered: nobody may answer again, and the inviter cannot cancel it.
  ASSERT_TRUE(bob->Send("invite_reject " + call));
  EXPECT_EQ(Code(bob, "invite_reject"), 8010);
  ASSERT_TRUE(alice->Send("invite_cancel " + call));
  EXPECT_EQ(Code(alice, "invite_cancel"), 8010);

  // Bob's timer (1 s) closes the invitation on both sides; alice's own
  // (6 s) then finds nothing to do.
  const std::string missed = Invite(alice, "invite bob data=missed timeout=1");
  ASSERT_FALSE(missed.empty());
  EXPECT_TRUE(bob->Expect("^event invitation id=" + missed + " ", kLongWait));
  EXPECT_TRUE(bob->Expect("^event invitation_timeout id=" + missed + " invitees=bob$", kLongWait));
  EXPECT_TRUE(alice->Expect("^event invitation_timeout id=" + missed + " invitees=bob$", kLongWait));
  // Carol never answers: alice's own timer times the invitation out. It
  // was started after the one above, so when it has fired, so has that.
  const std::string unanswered = Invite(alice, "invite carol timeout=1");
  ASSERT_FALSE(unanswered.empty());
  EXPECT_TRUE(alice->Expect("^event invitation_timeout id=" + unanswered + " invitees=carol$", kLongWait));

  for (TestClientProcess* client : {alice, bob}) ASSERT_TRUE(client->Settle());
  EXPECT_EQ(Lines(alice, "event invitee_accepted id=" + call + " "), 1);
  EXPECT_EQ(Lines(alice, "event invitation_timeout id=" + missed + " "), 1);
  EXPECT_EQ(Lines(bob, "event invitation_timeout id=" + missed + " "), 1);
  EXPECT_EQ(Lines(alice, "event invitation_timeout id=" + call + " "), 0);
  EXPECT_EQ(Lines(bob, "event invitation_timeout id=" + call + " "), 0);
}

TEST_P(SignalingEndToEndTest, TheServiceKeepsWhatEachUsersClientRegisteredForOfflinePush) {
  TestClientProcess* alice = StartClient("phone-a");
  LogIn(alice, "alice");
  ASSERT_TRUE(alice->Send("push_token 0a0b0c0d business=300 brand=2 type=2"));
  ASSERT_EQ(Code(alice, "push_token"), 0);
  ASSERT_TRUE(alice->Send("push_config_set open=1 text=bell"));
  ASSERT_EQ(Code(alice, "push_config_set"), 0);
  ASSERT_TRUE(alice->Send("push_config_get"));
  const Fields config = ParseFields(alice->WaitFor("^result push_config_get ", kLongWait).value_or(""));
  EXPECT_EQ(config.count("open") ? config.at("open") : "", "1");
  EXPECT_EQ(config.count("text") ? config.at("text") : "", "bell");
  ASSERT_TRUE(alice->Send("background unread=7 brand=2"));
  ASSERT_EQ(Code(alice, "background"), 0);
  EXPECT_EQ(World("push_state alice"),
            "push_state token_size=8 business=300 brand=2 kind=2 open=1 background=1 unread=7 backgrounds=1 "
            "foregrounds=0");
  ASSERT_TRUE(alice->Send("foreground brand=2"));
  ASSERT_EQ(Code(alice, "foreground"), 0);
  EXPECT_EQ(Number(World("push_state alice"), "background"), 0);
  EXPECT_EQ(Number(World("push_state bob"), "token_size"), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, SignalingEndToEndTest, BothHosts(), HostName);

}  // namespace
}  // namespace e2e_message_test
