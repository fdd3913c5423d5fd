// End to end unread counts (see e2e_message_fixture.h): alice and bob chat
// one to one and in a group, bob goes offline while alice writes to him and
// to the group, and bob comes back. His list, the names in it and his total
// then agree with what was sent, run after run: the test service answers
// the group's sequences and bob's read positions as a server keeps them,
// and the unread count of a one-to-one conversation is the server's record
// of it, not what one synchronisation page happened to carry. A first start
// of two clients that chat and log out logs only the error lines a normal
// run logs by design, and no request of theirs is cut by a ticket change.
// Questions for the total and reports of its changes keep coming while
// texts do. Texts of a new peer that come faster than its conversation is
// made are each counted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

constexpr char kTeam[] = "team";

// Error-level lines that a normal chat logs by design: conditions the
// library reports at that level although nothing went wrong. Each is the
// function that logs it and its text.
struct NormalErrorLine {
  const char* function;
  const char* text;
};
constexpr NormalErrorLine kNormalErrorLines[] = {
    // No conversation group was ever saved (the first start).
    {"OnLoadConversationGroupList", "|error_code:7011|error_message:not found\n"},
    // A conversation of the server's list without a last message (the group
    // before its first message): the list synchronisation hands its last
    // message on to be stored all the same.
    {"OnSaveConversationLastMessage", "|message is null\n"},
};

// Every error-level line |client| logged is one of kNormalErrorLines or of
// |also|.
void ExpectOnlyNormalErrorLines(TestClientProcess* client, std::vector<NormalErrorLine> also = {}) {
  also.insert(also.end(), std::begin(kNormalErrorLines), std::end(kNormalErrorLines));
  ASSERT_TRUE(client->Send("log_errors"));
  while (true) {
    const std::optional<std::string> line = client->WaitFor("^(log_error |result log_errors )", kLongWait);
    ASSERT_TRUE(line.has_value()) << client->name();
    if (line->rfind("result ", 0) == 0) return;
    const std::string text = Field(ParseFields(*line), "line");
    bool normal = false;
    for (const NormalErrorLine& known : also) {
      normal = normal || (text.find(known.function) != std::string::npos &&
                          text.size() >= std::strlen(known.text) &&
                          text.compare(text.size() - std::strlen(known.text), std::string::npos, known.text) == 0);
    }
    EXPECT_TRUE(normal) << client->name() << " logged at error level: " << text;
  }
}

class UnreadEndToEndTest : public MessageEndToEndTest {};

TEST_P(UnreadEndToEndTest, UnreadCountsAfterComingBackAgreeWithWhatWasSent) {
  World(std::string("add_group ") + kTeam + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  auto send = [&](TestClientProcess* from, TestClientProcess* to, const std::string& command) {
    EXPECT_EQ(Field(SendAndWait(from, "send " + command), "code"), "0") << command;
    if (to != nullptr) {
      EXPECT_FALSE(NextMessage(to).empty()) << command;
    }
  };
  send(alice, bob, "c2c bob text text=hi-bob");
  send(bob, alice, "c2c alice text text=hi-alice");
  send(alice, bob, std::string("group ") + kTeam + " text text=hello-team");
  send(bob, alice, std::string("group ") + kTeam + " text text=bob-here");

  ASSERT_EQ(bob->Logout(kLongWait), 0);
  send(alice, nullptr, "c2c bob text text=are-you-there");
  send(alice, nullptr, "c2c bob text text=call-me");
  send(alice, nullptr, std::string("group ") + kTeam + " text text=meeting-at-ten");
  LogIn(bob, "bob");
  // The two C2C messages come back by the synchronisation.
  EXPECT_FALSE(NextMessage(bob).empty());
  EXPECT_FALSE(NextMessage(bob).empty());

  // Three messages of alice's unread in the C2C conversation (bob's reply
  // reads nothing), one in the group (bob's own group message read the
  // group up to it).
  std::map<std::string, ListedConversation> list;
  EXPECT_TRUE(Eventually(bob, [&] {
    list = ListConversations(bob);
    return list["c2c_alice"].unread == 3 && list[std::string("group_") + kTeam].unread == 1;
  })) << "c2c_alice " << list["c2c_alice"].unread << ", group " << list[std::string("group_") + kTeam].unread;
  EXPECT_EQ(list[std::string("group_") + kTeam].name, kTeam);
  // The same name when the conversation is asked for alone.
  ASSERT_TRUE(bob->Send("group_conversation " + std::string(kTeam)));
  EXPECT_EQ(Field(ParseFields(bob->WaitFor("^group_conversation ", kLongWait).value_or("")), "name"), kTeam);

  // The total is reported only once it was asked for since the login; from
  // then on each change is.
  EXPECT_EQ(Count(bob, "event unread_total"), 0u);
  EXPECT_EQ(UnreadTotal(bob), 4);
  send(alice, bob, "c2c bob text text=one-more");
  EXPECT_TRUE(bob->Expect("^event unread_total value=5$", kLongWait));

  // A normal chat, first start included, logs no error it does not mean.
  ExpectOnlyNormalErrorLines(alice);
  ExpectOnlyNormalErrorLines(bob);
}

// Alice writes to bob with gaps well under bob's recount delay (250 ms), for
// as long as it takes: bob's question for his total, asked during the
// stream, is answered during it (the recount waits at most a second), and a
// later change of the total is reported during it too, rather than both
// waiting for the stream to stop.
TEST_P(UnreadEndToEndTest, UnreadTotalIsAnsweredAndReportedWhileTextsKeepComing) {
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  // The longest the stream lasts: 40 texts, 4 s at least, far beyond the
  // recount's maximum wait.
  constexpr int kMaxTexts = 40;
  constexpr std::chrono::milliseconds kGap{100};
  int sent = 0;
  auto send_next = [&] {
    ++sent;
    EXPECT_TRUE(alice->Send("send c2c bob text text=t" + std::to_string(sent)));
  };
  for (int i = 0; i < 3; ++i) {
    send_next();
    ASSERT_FALSE(NextMessage(bob).empty());
  }

  const auto asked = std::chrono::steady_clock::now();
  ASSERT_TRUE(bob->Send("unread_total"));
  std::optional<std::string> answer;
  // Each wait for the answer is the gap before the next text.
  while (!answer && sent < kMaxTexts) {
    send_next();
    answer = bob->WaitFor("^result unread_total ", kGap);
  }
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
  ASSERT_TRUE(answer.has_value()) << "no answer during a stream of " << sent << " texts";
  EXPECT_EQ(Field(ParseFields(*answer), "code"), "0");
  const long answered = Number(*answer, "value");
  EXPECT_GE(answered, 3) << *answer;
  EXPECT_LE(answered, sent) << *answer;

  long reported = -1;
  while (reported <= answered && sent < kMaxTexts) {
    send_next();
    if (std::optional<std::string> line = bob->WaitFor("^event unread_total ", kGap)) reported = Number(*line, "value");
  }
  EXPECT_GT(reported, answered) << "no change reported during a stream of " << sent << " texts; answered after "
                                << waited.count() << " ms";
  EXPECT_LE(reported, sent);
  for (int i = 0; i < sent; ++i) {
    EXPECT_EQ(Field(ParseFields(alice->WaitFor("^result send ", kLongWait).value_or("")), "code"), "0");
  }
}

TEST_P(UnreadEndToEndTest, AFirstStartThatChatsAndLogsOutCutsNoRequestAndLogsNoErrorItDoesNotMean) {
  World(std::string("add_group ") + kTeam + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  for (TestClientProcess* client : {alice, bob}) {
    ASSERT_TRUE(client->Send("log_watch relogin"));
    ASSERT_TRUE(client->Expect("^result log_watch code=0", kLongWait));
  }
  // Alice asks for her groups while her first login waits for the server:
  // there is no ticket to send it under yet, so nothing goes out; she hears
  // that she is not logged in instead of a refusal or a request cut when the
  // ticket comes.
  World("hold_answers velrun64.trans_emp_reg_online on");
  ASSERT_TRUE(alice->Send("login alice alice-sig"));
  ASSERT_TRUE(alice->Send("group_list"));
  const Fields early = ParseFields(alice->WaitFor("^result group_list ", kLongWait).value_or(""));
  EXPECT_EQ(Field(early, "code"), "6014");
  World("hold_answers velrun64.trans_emp_reg_online off");
  ASSERT_TRUE(alice->Expect("^result login code=0 ", kLongWait));
  ASSERT_TRUE(alice->Expect("^event sync_finish code=0 ", kLongWait));
  LogIn(bob, "bob");

  EXPECT_EQ(Field(SendAndWait(alice, "send c2c bob text text=hi-bob"), "code"), "0");
  EXPECT_FALSE(NextMessage(bob).empty());
  EXPECT_EQ(Field(SendAndWait(bob, std::string("send group ") + kTeam + " text text=hi-team"), "code"), "0");
  EXPECT_FALSE(NextMessage(alice).empty());
  EXPECT_EQ(ListConversations(alice).size(), 2u);
  EXPECT_EQ(ListConversations(bob).size(), 2u);
  // Alice's early call logs what a call before the login logs.
  ExpectOnlyNormalErrorLines(alice, {{"GetJoinedGroupList", "|error code:6014|error message:not login\n"}});
  ExpectOnlyNormalErrorLines(bob);
  for (TestClientProcess* client : {alice, bob}) {
    EXPECT_EQ(client->Logout(kLongWait), 0) << client->name();
    // No request was cut by a ticket change, before the logout or by it.
    ASSERT_TRUE(client->Settle());
    ASSERT_TRUE(client->Send("log_hits"));
    EXPECT_EQ(Field(ParseFields(client->WaitFor("^result log_hits ", kLongWait).value_or("")), "value"), "0")
        << client->name();
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, UnreadEndToEndTest, BothHosts(), HostName);

// Peers bob has no conversation with write to him back to back: a crowd of
// ten 10 texts each, in turn, then carol 20 texts in one multiple push and
// dave 20 texts in pushes of one. Texts that arrive while a new
// conversation is being made (its first load under way, its peer's ID
// being looked up) are counted as much as those after, and heard in their
// order: once bob has heard them all, each conversation counts its texts
// unread and shows the one heard last, and the total says 140, asked and
// reported. Against the in-process service only: the count is the
// client's, and the service process would only add time.
class NewConversationUnreadEndToEndTest : public MessageEndToEndTest {};

TEST_P(NewConversationUnreadEndToEndTest, EveryTextOfANewPeerIsCountedHoweverFastTheyCome) {
  std::map<std::string, long> sent = {{"carol", 20}, {"dave", 20}};
  std::vector<std::string> crowd;
  for (int i = 1; i <= 10; ++i) crowd.push_back("peer" + std::to_string(i));
  for (const std::string& peer : crowd) sent[peer] = 10;
  for (const auto& [peer, texts] : sent) {
    if (peer != "carol") {
      ASSERT_TRUE(host_->AddUser(peer, peer + "-sig"));
    }
  }
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(bob, "bob");
  // The total is reported from the first question on.
  EXPECT_EQ(UnreadTotal(bob), 0);

  for (long i = 0; i < 10; ++i) {
    for (const std::string& peer : crowd) World("deliver_c2c " + peer + " bob text=crowd");
  }
  World("deliver_c2c carol bob text=burst count=" + std::to_string(sent["carol"]));
  for (long i = 0; i < sent["dave"]; ++i) World("deliver_c2c dave bob text=single");
  // The ID of the last text heard from each peer.
  std::map<std::string, std::string> last_heard;
  long total = 0;
  for (const auto& [peer, texts] : sent) total += texts;
  for (long i = 0; i < total; ++i) {
    const Fields message = NextMessage(bob);
    ASSERT_FALSE(message.empty()) << "heard " << i << " of " << total;
    last_heard[Field(message, "sender")] = Field(message, "id");
  }

  std::map<std::string, ListedConversation> list = ListConversations(bob);
  EXPECT_EQ(list.size(), sent.size());
  for (const auto& [peer, texts] : sent) {
    EXPECT_EQ(list["c2c_" + peer].unread, texts) << peer;
    EXPECT_EQ(list["c2c_" + peer].last, last_heard[peer]) << peer;
  }
  EXPECT_EQ(UnreadTotal(bob), total);
  EXPECT_TRUE(bob->Expect("^event unread_total value=" + std::to_string(total) + "$", kLongWait));
}

INSTANTIATE_TEST_SUITE_P(Hosts, NewConversationUnreadEndToEndTest, ::testing::Values(Host::kInProcess), HostName);

}  // namespace
}  // namespace e2e_message_test
