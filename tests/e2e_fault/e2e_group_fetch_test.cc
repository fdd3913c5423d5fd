// End to end (see e2e_message_fixture.h): a member's fetch of the group
// messages it missed while away fails (its answer does not come in time, or
// the link is cut) while newer messages of the group are pushed to it. The
// pushed ones wait until a later try has brought the older ones and are
// heard after them; a member killed before that holds every message once
// it has logged in again. When every try fails, the pushes go at last, and
// the next login fetches the missed range again. A gap of more than a
// hundred sequences in the pushes is fetched whole, and heard in order. So
// are thousands of messages missed while away, when a reconnection asks for
// them while the login's fetch of the newest is still under way.
//
// The clients run with short waits (kClientOptions): a group fetch's
// request times out after 2 s instead of 15 s, and its retries wait 50 ms
// doubling up to 1.5 s instead of 1 s up to 30 s, so that eight tries take
// seconds, not minutes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/fault_relay/fault_relay.h"
#include "tests/e2e_fault/relayed_fixture.h"

namespace e2e_message_test {
namespace {

using nerova::testing::FaultRelay;

constexpr char kGroupFetch[] = "group_open_svc.group_msg_get";

// Long enough for a loaded machine to answer a fetch in time, short enough
// that the tries of a fetch pass in seconds.
constexpr char kClientOptions[] = "group_fetch_timeout_ms=2000 group_fetch_retry_ms=50";

class GroupFetchEndToEndTest : public RelayedEndToEndTest {
 protected:
  GroupFetchEndToEndTest() { client_options_ = kClientOptions; }

  // The answers to group fetches the service holds back (it goes on
  // holding them).
  long HeldFetches() { return Number(World(std::string("hold_answers ") + kGroupFetch + " on"), "held"); }

  // From now on |client| counts its log lines that hold |text|.
  static void WatchLog(TestClientProcess* client, const std::string& text) {
    ASSERT_TRUE(client->Send("log_watch " + text));
    ASSERT_TRUE(client->Expect("^result log_watch code=0", kLongWait));
  }
  // The log lines |client| counted so far (-1 at the deadline).
  static long LogHits(TestClientProcess* client) {
    const Fields hits = RunCommand(client, "log_hits");
    return hits.empty() ? -1 : std::atol(Field(hits, "value").c_str());
  }

  // Sends a text to |group| and returns its key; fails the test when the
  // send does.
  std::string SendText(TestClientProcess* sender, const std::string& group, const std::string& text) {
    const Fields result = SendAndWait(sender, "send group " + group + " text text=" + text);
    EXPECT_EQ(Field(result, "code"), "0") << text;
    return result.count("seq") != 0 ? KeyOf(result) : std::string();
  }

  // The texts of the next |count| messages |client| hears, up to the first
  // that does not come in time ("<none>").
  Strings NextTexts(TestClientProcess* client, size_t count, std::chrono::milliseconds timeout = kLongWait) {
    Strings texts;
    while (texts.size() < count && (texts.empty() || texts.back() != "<none>")) {
      texts.push_back(Field(NextMessage(client, timeout), "e0.text"));
    }
    return texts;
  }

  // Waits until |client| holds |keys| in its group conversation, and
  // expects exactly them, in order.
  void ExpectStored(TestClientProcess* client, const std::string& group, const Strings& keys) {
    EXPECT_TRUE(Eventually(client, [&] { return StoredKeys(client, "group", group).size() >= keys.size(); }));
    EXPECT_EQ(StoredKeys(client, "group", group), keys);
  }
};

// How the first try of the login's fetch fails, and whether bob lives on.
struct FailedFetchCase {
  const char* name;
  bool cut;
  bool killed;
};

TEST_P(GroupFetchEndToEndTest, PushesWaitForAFailedGroupFetchUntilATryBringsTheOlderMessages) {
  const FailedFetchCase cases[] = {
      {"deadline", false, false},
      {"deadline-killed", false, true},
      {"cut", true, false},
      {"cut-killed", true, true},
  };
  for (const FailedFetchCase& c : cases) World(std::string("add_group @TGS#") + c.name + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b", ViaRelay());
  LogIn(alice, "alice");
  LogIn(bob, "bob");

  bool watching = false;
  for (const FailedFetchCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each failed try of a group's fetch logs it (a restarted client is
    // told again).
    if (!watching) WatchLog(bob, "group synchronize failed");
    watching = true;
    const std::string group = std::string("@TGS#") + c.name;
    Strings keys = {SendText(alice, group, "pre")};
    ASSERT_EQ(Field(NextMessage(bob), "e0.text"), "pre");
    ExpectStored(bob, group, keys);
    ASSERT_EQ(bob->Logout(kLongWait), 0);
    for (int i = 0; i < 5; ++i) keys.push_back(SendText(alice, group, "old" + std::to_string(i)));

    // The login fetches old0..old4 and the answer is held; new0..new2 are
    // pushed to bob meanwhile.
    World(std::string("hold_answers ") + kGroupFetch + " on");
    ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
    ASSERT_TRUE(Eventually(bob, [&] { return HeldFetches() >= 1; }));
    const long acked = Number(World("acked bob"), "count");
    for (int i = 0; i < 3; ++i) keys.push_back(SendText(alice, group, "new" + std::to_string(i)));
    ASSERT_TRUE(Eventually(bob, [&] { return Number(World("acked bob"), "count") >= acked + 3; }));
    const size_t heard = Count(bob, "event message ");
    const long failures = LogHits(bob);

    // The first try fails: its answer does not come in time, or the link
    // is cut and stays down past the try's deadline. Once the link is back,
    // another try is asked for, and held too.
    if (c.cut) {
      relay_->Stall(FaultRelay::Direction::kBoth, true);
      relay_->CutAll();
    }
    ASSERT_TRUE(Eventually(bob, [&] { return LogHits(bob) > failures; }));
    EXPECT_EQ(Count(bob, "event message "), heard) << "pushes heard before the older messages were fetched";
    if (c.cut) relay_->Heal();
    ASSERT_TRUE(Eventually(bob, [&] { return HeldFetches() >= 2; }));
    EXPECT_EQ(Count(bob, "event message "), heard) << "pushes heard before the older messages were fetched";

    if (c.killed) {
      watching = false;
      bob->Kill();
      World(std::string("hold_answers ") + kGroupFetch + " off");
      Restart(bob, "phone-b", "bob", ViaRelay());
    } else {
      World(std::string("hold_answers ") + kGroupFetch + " off");
    }
    EXPECT_EQ(NextTexts(bob, 8), (Strings{"old0", "old1", "old2", "old3", "old4", "new0", "new1", "new2"}));
    ExpectStored(bob, group, keys);
    EXPECT_EQ(Count(bob, "event message "), heard + 8) << "each message heard once";
  }
}

// Every try of the fetch is refused: once the retries have run out the
// pushes are let go, and the next login fetches what the tries did not
// bring, although the pushes since have been stored (and with them the
// conversation's latest sequence).
TEST_P(GroupFetchEndToEndTest, WhenTheRetriesOfAGroupFetchRunOutThePushesGoAndTheNextLoginFetchesTheRangeAgain) {
  const std::string group = "@TGS#refused";
  World("add_group " + group + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  Strings keys = {SendText(alice, group, "pre")};
  ASSERT_EQ(Field(NextMessage(bob), "e0.text"), "pre");
  ExpectStored(bob, group, keys);
  ASSERT_EQ(bob->Logout(kLongWait), 0);
  for (int i = 0; i < 5; ++i) keys.push_back(SendText(alice, group, "old" + std::to_string(i)));

  World("fail_group_get 80002 busy");
  WatchLog(bob, "group synchronize failed, no more retries");
  // The first refusal is held until the pushes have come: the short waits
  // would let all the tries pass before them. The pushes come once the
  // login's synchronisation has planned the group's fetch (one that came
  // before would be in the planned range).
  World(std::string("hold_answers ") + kGroupFetch + " on");
  LogIn(bob, "bob");
  ASSERT_TRUE(Eventually(bob, [&] { return HeldFetches() >= 1; }));
  const long acked = Number(World("acked bob"), "count");
  for (int i = 0; i < 3; ++i) keys.push_back(SendText(alice, group, "new" + std::to_string(i)));
  ASSERT_TRUE(Eventually(bob, [&] { return Number(World("acked bob"), "count") >= acked + 3; }));
  World(std::string("hold_answers ") + kGroupFetch + " off");
  // The tries back off up to 1.5 s apart: the last fails some 5 s on.
  const Fields first_heard = NextMessage(bob);
  ASSERT_EQ(Field(first_heard, "e0.text"), "new0");
  EXPECT_GE(LogHits(bob), 1) << "the pushes went before the fetch was given up";
  EXPECT_EQ(NextTexts(bob, 2), (Strings{"new1", "new2"}));

  // Heard, so stored; the conversation's latest sequence is theirs.
  ASSERT_EQ(bob->Logout(kLongWait), 0);
  World("fail_group_get 0");
  LogIn(bob, "bob");
  EXPECT_EQ(NextTexts(bob, 5), (Strings{"old0", "old1", "old2", "old3", "old4"}));
  ExpectStored(bob, group, keys);
  EXPECT_EQ(Count(bob, "event message "), keys.size()) << "each message heard once";
}

TEST_P(GroupFetchEndToEndTest, AGapOfMoreThanAHundredGroupMessagesIsFetchedWholeAndHeardInOrder) {
  const std::string group = "@TGS#longgap";
  const auto [alice, logged_in_bob] = LogInPair(group);
  TestClientProcess* bob = logged_in_bob;
  Strings keys = {SendText(alice, group, "before")};
  ASSERT_EQ(Field(NextMessage(bob), "e0.text"), "before");

  constexpr int kLost = 150;
  World("push_faults drop=1");
  Strings commands;
  for (int i = 0; i < kLost; ++i) {
    char text[16];
    std::snprintf(text, sizeof(text), "gap%03d", i);
    commands.push_back("send group " + group + " text text=" + text);
  }
  // In the group's order: by sequence.
  std::map<uint64_t, Fields> sent;
  for (const Fields& result : SendAll(alice, commands)) {
    ASSERT_EQ(Field(result, "code"), "0");
    sent[std::stoull(result.at("seq"))] = result;
  }
  ASSERT_EQ(sent.size(), static_cast<size_t>(kLost));
  World("push_faults");
  Strings texts;
  for (const auto& [sequence, result] : sent) {
    keys.push_back(KeyOf(result));
    texts.push_back(result.at("e0.text"));
  }
  keys.push_back(SendText(alice, group, "after"));
  texts.push_back("after");

  EXPECT_EQ(NextTexts(bob, texts.size()), texts);
  ExpectStored(bob, group, keys);
  EXPECT_EQ(Count(bob, "event message "), keys.size()) << "each message heard once";
}

INSTANTIATE_TEST_SUITE_P(Hosts, GroupFetchEndToEndTest, ::testing::Values(Host::kInProcess, Host::kServerProcess),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           return info.param == Host::kInProcess ? "InProcess" : "ServerProcess";
                         });

// Thousands of texts missed while away, fetched by the login and by a
// reconnection at once: a suite of its own, so that CTest runs it beside
// the others, and against the service in the test's process alone (what is
// tested is the client's; the long fetch would cost twice).
class GroupGapEndToEndTest : public GroupFetchEndToEndTest {
 protected:
  // The sequences of the |count| newest messages |client| holds of |group|,
  // oldest first.
  std::vector<uint64_t> StoredSequences(TestClientProcess* client, const std::string& group, size_t count) {
    std::vector<uint64_t> sequences;
    const Fields stored = RunCommand(client, "stored group " + group + " count=" + std::to_string(count));
    EXPECT_EQ(Field(stored, "code"), "0");
    if (stored.count("keys") == 0) return sequences;
    for (const std::string& key : SplitKeys(stored.at("keys"), ',')) {
      const size_t from = key.find(':') + 1;
      sequences.push_back(std::stoull(key.substr(from, key.find(':', from) - from)));
    }
    return sequences;
  }

  // Where |got| first differs from |expected|, for a failure message that
  // does not list thousands of sequences; empty when they are the same.
  static std::string FirstDifference(const std::vector<uint64_t>& got, const std::vector<uint64_t>& expected) {
    if (got == expected) return "";
    size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
    return std::to_string(got.size()) + " of " + std::to_string(expected.size()) + ", first difference at " +
           std::to_string(i) + ": " + (i < got.size() ? std::to_string(got[i]) : "none") + " instead of " +
           (i < expected.size() ? std::to_string(expected[i]) : "none");
  }
};

// bob holds one text of the group and is away while |missed| more come.
// His login fetches the newest 20 and its answer is held; the link is cut
// meanwhile, and the reconnection's synchronisation asks for every missed
// text while the login's fetch is still under way. Once the answers come,
// bob hears each missed text once, older before newer, then a live text
// sent after them, and holds them all: also when more are missed than a
// fetch used to take at once (10,000), which left a hole below the newest.
// When the server no longer holds the oldest of them (history past its
// keeping time), or answers them as invisible, a stretch longer than a
// fetch used to pass before it gave up, the newest still come.
TEST_P(GroupGapEndToEndTest, TextsMissedWhileAwayAreHeardOnceInOrderAcrossTheLoginAndAReconnection) {
  struct Case {
    const char* name;
    size_t missed;
    size_t gone;    // the oldest missed ones the server no longer holds
    size_t hidden;  // the oldest missed ones it answers as invisible
  };
  const Case cases[] = {
      {"3000", 3000, 0, 0},
      {"10100", 10100, 0, 0},
      {"gone", 10300, 10100, 0},
      {"hidden", 10300, 0, 10100},
  };
  for (const Case& c : cases) World(std::string("add_group @TGS#gap") + c.name + " Public alice bob");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A device of its own each time: a connection cut soon after the last
    // one would wait out a longer cool-down.
    TestClientProcess* bob = StartClient(std::string("phone-") + c.name, ViaRelay());
    LogIn(bob, "bob");
    const std::string group = std::string("@TGS#gap") + c.name;
    const std::string pre = World("deliver_group " + group + " alice text=pre");
    ASSERT_EQ(Field(NextMessage(bob), "seq"), std::to_string(Number(pre, "last")));
    ASSERT_EQ(bob->Logout(kLongWait), 0);
    const std::string away =
        World("deliver_group " + group + " alice text=away count=" + std::to_string(c.missed));
    const long first_away = Number(away, "first");
    const long last_away = Number(away, "last");
    ASSERT_EQ(static_cast<size_t>(last_away - first_away + 1), c.missed);
    if (c.gone != 0) {
      const long through = first_away + static_cast<long>(c.gone) - 1;
      ASSERT_EQ(Number(World("expire_group " + group + " " + std::to_string(through)), "count"),
                static_cast<long>(c.gone) + Number(pre, "last"));
    }
    if (c.hidden != 0) {
      World("hide_group " + group + " " + std::to_string(first_away) + " " +
            std::to_string(first_away + static_cast<long>(c.hidden) - 1));
    }
    std::vector<uint64_t> expected;
    for (long sequence = first_away + static_cast<long>(c.gone + c.hidden); sequence <= last_away; ++sequence) {
      expected.push_back(static_cast<uint64_t>(sequence));
    }

    World(std::string("hold_answers ") + kGroupFetch + " on");
    LogIn(bob, "bob");
    ASSERT_TRUE(Eventually(bob, [&] { return HeldFetches() >= 1; }));
    relay_->CutAll();
    // The reconnection's synchronisation has asked for the missed texts.
    ASSERT_TRUE(bob->Expect("^event sync_finish code=0 ", kLongWait));
    World(std::string("hold_answers ") + kGroupFetch + " off");
    expected.push_back(static_cast<uint64_t>(Number(World("deliver_group " + group + " alice text=live"), "last")));

    std::vector<uint64_t> heard;
    while (heard.size() < expected.size()) {
      const Fields message = NextMessage(bob);
      if (message.empty()) break;
      heard.push_back(std::stoull(Field(message, "seq")));
    }
    EXPECT_EQ(FirstDifference(heard, expected), "") << "heard";
    std::vector<uint64_t> stored = StoredSequences(bob, group, c.missed + 10);
    // The text bob held before stays his, whatever the server keeps.
    expected.insert(expected.begin(), static_cast<uint64_t>(Number(pre, "last")));
    EXPECT_EQ(FirstDifference(stored, expected), "") << "stored";
    EXPECT_EQ(bob->Logout(kLongWait), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, GroupGapEndToEndTest, ::testing::Values(Host::kInProcess), HostName);

}  // namespace
}  // namespace e2e_message_test
