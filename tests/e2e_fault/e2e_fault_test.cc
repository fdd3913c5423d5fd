// End to end through the fault relay (testing/fault_relay): clients of the
// real engine, one process each, send and receive while the relay between
// them and the local test service duplicates, reorders, injects junk,
// flips bits, cuts and stalls; or while a client is killed with SIGKILL.
// Once the faults are lifted, the receiver holds every message the sender
// was told was sent, exactly once, in order, from its sender, and the
// sender's own history shows each once with the state it was told.
//
// The relay's seed is printed; NEROVA_FAULT_SEED=<seed> repeats a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/fault_relay/fault_relay.h"
#include "tests/e2e_fault/relayed_fixture.h"

namespace e2e_message_test {
namespace {

using nerova::testing::FaultRelay;

constexpr char kGroup[] = "@TGS#fault";

// The messages in conversation order: server time, then sequence.
std::vector<Fields> InServerOrder(std::vector<Fields> results) {
  std::stable_sort(results.begin(), results.end(), [](const Fields& a, const Fields& b) {
    const auto key = [](const Fields& f) { return std::make_pair(std::stoull(f.at("time")), std::stoull(f.at("seq"))); };
    return key(a) < key(b);
  });
  return results;
}

class FaultEndToEndTest : public RelayedEndToEndTest {
 protected:
  void SetUp() override {
    RelayedEndToEndTest::SetUp();
    if (HasFatalFailure()) return;
    // A failing run is repeated with NEROVA_FAULT_SEED set to this.
    std::cout << "fault relay seed=" << relay_->seed() << std::endl;
    RecordProperty("fault_seed", std::to_string(relay_->seed()));
  }

  std::string SeedNote() const { return "NEROVA_FAULT_SEED=" + std::to_string(relay_->seed()); }

  // How many of |results| ended with each code, e.g. "0:148 9520:2".
  static std::string CodeCounts(const std::vector<Fields>& results) {
    std::map<std::string, int> counts;
    for (const Fields& r : results) ++counts[Field(r, "code")];
    std::string text;
    for (const auto& [code, count] : counts) text += (text.empty() ? "" : " ") + code + ":" + std::to_string(count);
    return text;
  }

  // Writes |count| sends of numbered texts to |target| ("c2c bob", "group
  // <id>") and returns every result, in the order they came.
  std::vector<Fields> SendTexts(TestClientProcess* sender, const std::string& target, const std::string& prefix,
                                int count) {
    Strings commands;
    for (int i = 0; i < count; ++i) {
      char text[48];
      std::snprintf(text, sizeof(text), "%s%04d", prefix.c_str(), i);
      commands.push_back("send " + target + " text text=" + text);
    }
    std::vector<Fields> results = SendAll(sender, commands);
    EXPECT_EQ(results.size(), commands.size()) << "sends left unanswered";
    return results;
  }

  // Once the link is healed, sends again each message of |results| that
  // failed, as an app's "send again" would (a few times while the
  // connection comes back), and puts the last result in its place: a failed
  // message keeps its random, so one the service got before must not be
  // stored or delivered twice.
  void ResendFailed(TestClientProcess* sender, std::vector<Fields>* results) {
    for (Fields& r : *results) {
      for (int attempt = 0; attempt < 3 && Field(r, "code") != "0" && r.count("id") != 0; ++attempt) {
        Fields again = SendAndWait(sender, "resend " + r.at("id"));
        if (again.empty()) break;
        r = std::move(again);
      }
      EXPECT_EQ(Field(r, "code"), "0") << "sent again after the heal: " << Field(r, "id");
    }
  }

  // The fields of the stored conversation: keys and states, oldest first.
  std::pair<Strings, Strings> Stored(TestClientProcess* client, const std::string& type, const std::string& peer) {
    if (!client->Send("stored " + type + " " + peer)) return {};
    const Fields fields = ParseFields(client->WaitFor("^result stored ", kLongWait).value_or(""));
    return {SplitKeys(Field(fields, "keys"), ','), SplitKeys(Field(fields, "statuses"), ',')};
  }

  // What the sender was told was sent is held once by the receiver, in the
  // conversation's order, from its sender, and reported to the receiver's
  // app once; the sender's history holds each message it tried once, the
  // sent ones with the state it was told. |reports_in_one_run|: false when
  // the receiver was killed in between: a message reaches the app once its
  // row is on disk, so one stored just before the kill may never be
  // reported (the restarted app finds it in the history), and none is
  // reported twice.
  void ExpectExactlyOnce(TestClientProcess* sender, const std::string& sender_peer, TestClientProcess* receiver,
                         const std::string& receiver_peer, const std::string& type,
                         const std::vector<Fields>& results, bool reports_in_one_run = true) {
    std::vector<Fields> sent;
    std::set<std::string> tried;
    // Each message tried, by its random: a row of it under another key has
    // the wrong sender or sequence.
    std::map<std::string, std::string> by_random;
    for (const Fields& r : results) {
      if (r.count("seq") != 0) {
        tried.insert(KeyOf(r));
        by_random[r.at("random")] = KeyOf(r);
      }
      if (Field(r, "code") == "0") sent.push_back(r);
    }
    const auto random_of = [](const std::string& key) { return key.substr(key.rfind(':') + 1); };
    ASSERT_FALSE(sent.empty());
    const std::vector<Fields> ordered = InServerOrder(sent);
    Strings expected;
    for (const Fields& r : ordered) expected.push_back(KeyOf(r));

    ASSERT_TRUE(Eventually(receiver, [&] {
      const Strings held = Stored(receiver, type, receiver_peer).first;
      const std::set<std::string> unique(held.begin(), held.end());
      return std::all_of(expected.begin(), expected.end(), [&](const std::string& k) { return unique.count(k) != 0; });
    })) << "the receiver never held every sent message";
    const Strings held = Stored(receiver, type, receiver_peer).first;
    Strings held_sent;
    std::multiset<std::string> counts(held.begin(), held.end());
    for (const std::string& key : held) {
      auto known = by_random.find(random_of(key));
      if (known != by_random.end()) {
        EXPECT_EQ(key, known->second) << "held under another sender or sequence";
      }
      if (counts.count(key) != 1) ADD_FAILURE() << key << " held " << counts.count(key) << " times";
      if (std::find(expected.begin(), expected.end(), key) != expected.end()) held_sent.push_back(key);
    }
    EXPECT_EQ(held_sent, expected) << "out of order at the receiver";

    const auto reports = [&] {
      std::multiset<std::string> keys;
      for (const std::string& line : receiver->process().lines()) {
        if (line.rfind("event message ", 0) != 0) continue;
        const Fields f = ParseFields(line);
        if (Field(f, "self") == "0") keys.insert(KeyOf(f));
      }
      return keys;
    };
    if (reports_in_one_run) {
      // The app hears of a message once its row is written: the report of
      // the last row stored may come a moment after the row can be read.
      EXPECT_TRUE(Eventually(receiver, [&] {
        const std::multiset<std::string> keys = reports();
        return std::all_of(expected.begin(), expected.end(), [&](const std::string& k) { return keys.count(k) != 0; });
      })) << "the receiver's app never heard of every sent message";
    }
    const std::multiset<std::string> reported = reports();
    for (const std::string& key : expected) {
      if (reports_in_one_run) {
        EXPECT_EQ(reported.count(key), 1u) << "reported to the app: " << key;
      } else {
        EXPECT_LE(reported.count(key), 1u) << "reported to the app: " << key;
      }
    }

    const auto [own, states] = Stored(sender, type, sender_peer);
    ASSERT_EQ(own.size(), states.size());
    std::map<std::string, std::string> state_of;
    std::multiset<std::string> own_counts(own.begin(), own.end());
    for (size_t i = 0; i < own.size(); ++i) state_of[own[i]] = states[i];
    for (const std::string& key : own) {
      auto known = by_random.find(random_of(key));
      if (known != by_random.end()) {
        EXPECT_EQ(key, known->second) << "in the sender's history";
      }
      if (tried.count(key) != 0) {
        EXPECT_EQ(own_counts.count(key), 1u) << "in the sender's history: " << key;
      }
    }
    Strings own_sent;
    for (const std::string& key : own) {
      if (std::find(expected.begin(), expected.end(), key) != expected.end()) own_sent.push_back(key);
    }
    EXPECT_EQ(own_sent, expected) << "the sender's history";
    for (const Fields& r : sent) EXPECT_EQ(state_of[KeyOf(r)], r.at("status")) << "state of " << KeyOf(r);
  }
};

// Faults on every frame both ways, at modest rates, during the sends.
FaultRelay::FaultPlan Hostile() {
  FaultRelay::FaultPlan plan;
  plan.duplicate = 0.05;
  plan.reorder = 0.05;
  plan.garbage = 0.02;
  plan.bit_flip = 0.01;
  plan.length_flip = 0.004;
  plan.cut = 0.004;
  plan.stall = 0.01;
  plan.stall_ms = 500;
  return plan;
}

// The receiver's user ID is converted to its tiny ID over the same link,
// once for the whole burst: no send is refused as if its receiver did not
// exist (6017) because the link lost the conversion's requests. The
// receiver notices what the link lost (undecodable packets, cut
// connections) and synchronises until it holds every message.
TEST_P(FaultEndToEndTest, C2CTextsThroughAHostileLinkArriveOnceInOrder) {
  SCOPED_TRACE(SeedNote());
  TestClientProcess* alice = StartClient("phone-a", ViaRelay());
  TestClientProcess* bob = StartClient("phone-b", ViaRelay());
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  relay_->SetFaults(Hostile());
  std::vector<Fields> results = SendTexts(alice, "c2c bob", "hostile", 150);
  relay_->Heal();
  const FaultRelay::Stats stats = relay_->stats();
  std::cout << "faults: duplicated=" << stats.duplicated << " reordered=" << stats.reordered
            << " garbage=" << stats.garbage << " bit_flips=" << stats.bit_flips
            << " length_flips=" << stats.length_flips << " cuts=" << stats.cuts << " stalls=" << stats.stalls
            << std::endl;
  std::cout << "send results by code: " << CodeCounts(results) << std::endl;
  for (const Fields& r : results) EXPECT_NE(Field(r, "code"), "6017") << Field(r, "message");
  ResendFailed(alice, &results);
  ExpectExactlyOnce(alice, "bob", bob, "alice", "c2c", results);
}

// A group send retried after its answer was lost is answered by the
// service with the original's sequence, and the sender keeps one row.
TEST_P(FaultEndToEndTest, GroupTextsThroughAHostileLinkArriveOnceInOrder) {
  SCOPED_TRACE(SeedNote());
  World(std::string("add_group ") + kGroup + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a", ViaRelay());
  TestClientProcess* bob = StartClient("phone-b", ViaRelay());
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  relay_->SetFaults(Hostile());
  std::vector<Fields> results = SendTexts(alice, std::string("group ") + kGroup, "crowd", 100);
  relay_->Heal();
  std::cout << "send results by code: " << CodeCounts(results) << std::endl;
  ResendFailed(alice, &results);
  // The last message after the heal shows the receiver where the group is.
  std::vector<Fields> all = results;
  const Fields last = SendAndWait(alice, std::string("send group ") + kGroup + " text text=healed");
  all.push_back(last);
  ExpectExactlyOnce(alice, kGroup, bob, kGroup, "group", all);
}

TEST_P(FaultEndToEndTest, AReceiverKilledDuringItsCatchUpHoldsEveryMessageOnceAfterARestart) {
  SCOPED_TRACE(SeedNote());
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b", ViaRelay());
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  ASSERT_EQ(bob->Logout(kLongWait), 0);
  const std::vector<Fields> results = SendTexts(alice, "c2c bob", "away", 300);
  // Back, and killed as soon as the catch-up has begun to store.
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  ASSERT_TRUE(bob->Expect("^event message ", kLongWait));
  bob->Kill();
  Restart(bob, "phone-b", "bob", ViaRelay());
  ExpectExactlyOnce(alice, "bob", bob, "alice", "c2c", results, /*reports_in_one_run=*/false);
}

TEST_P(FaultEndToEndTest, ASenderKilledDuringABurstKeepsOneTrueRowPerMessageAfterARestart) {
  SCOPED_TRACE(SeedNote());
  TestClientProcess* alice = StartClient("phone-a", ViaRelay());
  TestClientProcess* bob = StartClient("phone-b");
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(alice->Send("send c2c bob text text=burst" + std::to_string(i)));
  // Killed once a quarter of the burst was answered.
  std::vector<Fields> told;
  while (told.size() < 50) {
    const std::optional<std::string> line = alice->WaitFor("^result send ", kLongWait);
    ASSERT_TRUE(line.has_value());
    told.push_back(ParseFields(*line));
  }
  alice->Kill();
  Restart(alice, "phone-a", "alice", ViaRelay());
  ExpectExactlyOnce(alice, "bob", bob, "alice", "c2c", told);
}

// A group push lost on the way shows as a gap at the next one: the
// messages between are fetched at once, not at the next history read.
TEST_P(FaultEndToEndTest, AGroupPushLostOnTheWayIsFetchedAtTheNextOne) {
  SCOPED_TRACE(SeedNote());
  World(std::string("add_group ") + kGroup + " Public alice bob");
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b", ViaRelay());
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  const std::string target = std::string("send group ") + kGroup + " text text=";
  std::vector<Fields> sent = {SendAndWait(alice, target + "before")};
  EXPECT_EQ(Field(NextMessage(bob), "e0.text"), "before");
  FaultRelay::FaultPlan plan;
  plan.bit_flip = 1;
  plan.flip_in_last_bytes = 8;
  plan.limit = 1;
  plan.direction = FaultRelay::Direction::kToClient;
  relay_->SetFaults(plan);
  sent.push_back(SendAndWait(alice, target + "lost"));
  ASSERT_TRUE(Eventually(alice, [&] { return relay_->stats().bit_flips >= 1; }));
  relay_->Heal();
  sent.push_back(SendAndWait(alice, target + "after"));
  const auto start = std::chrono::steady_clock::now();
  std::set<std::string> texts;
  for (int i = 0; i < 2; ++i) texts.insert(Field(NextMessage(bob, std::chrono::seconds(20)), "e0.text"));
  std::cout << "lost group push back after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
            << " ms" << std::endl;
  EXPECT_EQ(texts, (std::set<std::string>{"lost", "after"}));
  ExpectExactlyOnce(alice, kGroup, bob, kGroup, "group", sent);
}

// A length field that announces far more than will come must not hold the
// stream: the packets after it arrive once the packet has had its time.
TEST_P(FaultEndToEndTest, ALyingLengthFieldDoesNotStallReception) {
  SCOPED_TRACE(SeedNote());
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b", ViaRelay());
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  ASSERT_TRUE(bob->Settle());
  relay_->CorruptNextLength(FaultRelay::Direction::kToClient, 512 * 1024);
  std::vector<Fields> sent = {SendAndWait(alice, "send c2c bob text text=swallowed1")};
  ASSERT_TRUE(Eventually(alice, [&] { return relay_->stats().length_flips >= 1; }));
  sent.push_back(SendAndWait(alice, "send c2c bob text text=swallowed2"));
  const auto start = std::chrono::steady_clock::now();
  std::set<std::string> texts;
  for (int i = 0; i < 2; ++i) texts.insert(Field(NextMessage(bob, std::chrono::seconds(45)), "e0.text"));
  std::cout << "reception back after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
            << " ms" << std::endl;
  EXPECT_EQ(texts, (std::set<std::string>{"swallowed1", "swallowed2"}));
  ExpectExactlyOnce(alice, "bob", bob, "alice", "c2c", sent);
}

INSTANTIATE_TEST_SUITE_P(InProcess, FaultEndToEndTest, ::testing::Values(Host::kInProcess));

// The relay as a slow link, against both hosts.
class SlowLinkEndToEndTest : public FaultEndToEndTest {
 protected:
  // |length| letters, different for each |index|, that do not compress.
  static std::string Letters(int index, size_t length) {
    std::string text = "slow" + std::to_string(index) + "-";
    uint64_t state = 0x9e3779b97f4a7c15ull * static_cast<uint64_t>(index + 1);
    while (text.size() < length) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      text += static_cast<char>('a' + (state >> 33) % 26);
    }
    return text;
  }
};

// Twenty-four texts of 3,000 characters wait for bob: one sync page of
// 72 KB, which his link (4,000 bytes a second towards him) brings in about
// 18 s, longer than the sync request's time-out (15 s), with bytes every
// tenth of a second. The page is read to its end: bob hears each text once,
// on the connection it was asked on, and no request of his times out
// meanwhile. (Only the page's time against the time-out matters: a faster
// link or a smaller page that arrives within 15 s shows nothing.)
TEST_P(SlowLinkEndToEndTest, ASyncPageSlowerThanItsTimeOutArrivesOnOneConnection) {
  constexpr int kTexts = 24;
  TestClientProcess* alice = StartClient("phone-a");
  TestClientProcess* bob = StartClient("phone-b", ViaRelay());
  LogIn(alice, "alice");
  LogIn(bob, "bob");
  ASSERT_EQ(bob->Logout(kLongWait), 0);
  World("sync_page " + std::to_string(kTexts));
  Strings commands;
  for (int i = 0; i < kTexts; ++i) commands.push_back("send c2c bob text text=" + Letters(i, 3000));
  const std::vector<Fields> results = SendAll(alice, commands);
  ASSERT_EQ(results.size(), commands.size());
  for (const Fields& r : results) ASSERT_EQ(Field(r, "code"), "0") << Field(r, "message");
  // "send packet timeout|system network status:...": a request timed out.
  ASSERT_TRUE(bob->Send("log_watch timeout|system"));
  ASSERT_TRUE(bob->Expect("^result log_watch code=0", kLongWait));
  const uint64_t connections = relay_->stats().connections;
  const size_t connecting = Count(bob, "event connecting");

  relay_->SetRate(FaultRelay::Direction::kToClient, 4000);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(bob->Login("bob", "bob-sig", kLongWait), 0);
  const auto deadline = start + std::chrono::seconds(100);
  int heard = 0;
  while (heard < kTexts) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || NextMessage(bob, left).empty()) break;
    ++heard;
  }
  std::cout << "heard " << heard << " of " << kTexts << " after "
            << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count()
            << " s" << std::endl;
  EXPECT_EQ(heard, kTexts);
  EXPECT_EQ(relay_->stats().connections, connections) << "the connection was made again";
  EXPECT_EQ(Count(bob, "event connecting"), connecting);
  EXPECT_EQ(Field(RunCommand(bob, "log_hits"), "value"), "0") << "a request timed out";
  relay_->SetRate(FaultRelay::Direction::kToClient, 0);
  ExpectExactlyOnce(alice, "bob", bob, "alice", "c2c", results);
}

INSTANTIATE_TEST_SUITE_P(Hosts, SlowLinkEndToEndTest, ::testing::Values(Host::kInProcess, Host::kServerProcess),
                         [](const ::testing::TestParamInfo<Host>& info) {
                           return info.param == Host::kInProcess ? std::string("InProcess")
                                                                 : std::string("ServerProcess");
                         });

}  // namespace
}  // namespace e2e_message_test
