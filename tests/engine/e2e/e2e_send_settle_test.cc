// End to end on the send road when the sender's process dies or an answer
// is lost: what the app was told was sent is stored once, as sent; every
// message the service holds is shown once by the sender (whatever a later
// cloud read brings) and received once.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/engine/e2e/e2e_message_fixture.h"

namespace e2e_message_test {
namespace {

// A client's stored conversation: "sender:sequence:random" -> status, and
// how often each sender:random pair (one message) is there.
struct StoredRows {
  std::map<std::string, int> status;
  std::map<std::string, int> copies;
  size_t rows = 0;
};

class SendSettleEndToEndTest : public MessageEndToEndTest {
 protected:
  StoredRows Stored(TestClientProcess* client, const std::string& type, const std::string& peer) {
    StoredRows out;
    if (!client->Send("stored " + type + " " + peer)) return out;
    const Fields fields = ParseFields(client->WaitFor("^result stored ", kLongWait).value_or(""));
    const Strings keys = SplitKeys(Field(fields, "keys"), ',');
    const Strings statuses = SplitKeys(Field(fields, "statuses"), ',');
    EXPECT_EQ(keys.size(), statuses.size());
    for (size_t i = 0; i < keys.size() && i < statuses.size(); ++i) {
      out.status[keys[i]] = std::stoi(statuses[i]);
      const std::string sender = keys[i].substr(0, keys[i].find(':'));
      ++out.copies[sender + ":" + keys[i].substr(keys[i].rfind(':') + 1)];
    }
    out.rows = keys.size();
    return out;
  }

  static size_t CountStatus(const StoredRows& rows, int status) {
    size_t n = 0;
    for (const auto& [key, s] : rows.status) n += s == status ? 1 : 0;
    return n;
  }

  static size_t Doubled(const StoredRows& rows) {
    size_t n = 0;
    for (const auto& [id, copies] : rows.copies) n += copies > 1 ? copies - 1 : 0;
    return n;
  }

  long StoredOnService(const std::string& user) { return Number(World("send_counts " + user), "stored"); }
};

TEST_P(SendSettleEndToEndTest, ASenderKilledDuringABurstShowsEveryMessageOnceWithItsTrueState) {
  TestClientProcess* alice = nullptr;
  TestClientProcess* bob = nullptr;
  std::tie(alice, bob) = LogInPair("burst");

  constexpr int kSends = 200;
  for (int i = 0; i < kSends; ++i) {
    ASSERT_TRUE(alice->Send(i % 3 == 2 ? "send group burst text text=g" + std::to_string(i)
                                       : "send c2c bob text text=c" + std::to_string(i)));
  }
  // Killed once a quarter of the sends were answered, the rest under way.
  std::vector<Fields> told_sent;
  while (told_sent.size() < kSends / 4) {
    const std::optional<std::string> line = alice->WaitFor("^result send ", kLongWait);
    ASSERT_TRUE(line.has_value());
    const Fields fields = ParseFields(*line);
    if (Field(fields, "code") == "0") told_sent.push_back(fields);
  }
  alice->Kill();

  Restart(alice, "phone-a", "alice");
  const long on_service = StoredOnService("alice");
  ASSERT_GE(on_service, static_cast<long>(told_sent.size()));
  // Settled: every message the service holds shows as sent.
  EXPECT_TRUE(Eventually(alice, [&] {
    return static_cast<long>(CountStatus(Stored(alice, "c2c", "bob"), 2) + CountStatus(Stored(alice, "group", "burst"), 2)) >=
           on_service;
  }));
  const size_t rows_before_read = Stored(alice, "c2c", "bob").rows + Stored(alice, "group", "burst").rows;
  // A cloud read of both conversations on top deletes and doubles nothing.
  for (const char* read : {"history c2c bob count=300 cloud=1", "history group burst count=300 cloud=1"}) {
    ASSERT_TRUE(alice->Send(read));
    ASSERT_EQ(Field(ParseFields(alice->WaitFor("^result history ", kLongWait).value_or("")), "code"), "0") << read;
  }

  const StoredRows c2c = Stored(alice, "c2c", "bob");
  const StoredRows group = Stored(alice, "group", "burst");
  size_t told_but_not_sent = 0;
  for (const Fields& sent : told_sent) {
    const StoredRows& rows = Field(sent, "type") == "1" ? c2c : group;
    auto found = rows.status.find("alice:" + Field(sent, "seq") + ":" + Field(sent, "random"));
    told_but_not_sent += found == rows.status.end() || found->second != 2 ? 1 : 0;
  }
  std::printf("[ figures  ] told sent %zu, on the service %ld; sender: rows %zu, sent %zu, failed %zu, doubled %zu, "
              "told sent but not stored as sent %zu, deleted by the cloud read %ld\n",
              told_sent.size(), on_service, c2c.rows + group.rows, CountStatus(c2c, 2) + CountStatus(group, 2),
              CountStatus(c2c, 3) + CountStatus(group, 3), Doubled(c2c) + Doubled(group), told_but_not_sent,
              static_cast<long>(rows_before_read) - static_cast<long>(c2c.rows + group.rows));
  EXPECT_EQ(told_but_not_sent, 0u);
  EXPECT_EQ(c2c.rows + group.rows, rows_before_read);
  EXPECT_EQ(Doubled(c2c) + Doubled(group), 0u);
  EXPECT_EQ(static_cast<long>(CountStatus(c2c, 2) + CountStatus(group, 2)), on_service);
  // Beside them only rows of sends the service never got (failed).
  EXPECT_EQ(c2c.rows + group.rows - CountStatus(c2c, 2) - CountStatus(group, 2), CountStatus(c2c, 3) + CountStatus(group, 3));
  EXPECT_LE(c2c.rows + group.rows, static_cast<size_t>(kSends));

  // The receiver holds each message the service holds exactly once.
  EXPECT_TRUE(Eventually(bob, [&] {
    return static_cast<long>(Stored(bob, "c2c", "alice").rows + Stored(bob, "group", "burst").rows) >= on_service;
  }));
  const StoredRows received_c2c = Stored(bob, "c2c", "alice");
  const StoredRows received_group = Stored(bob, "group", "burst");
  std::printf("[ figures  ] receiver: rows %zu, doubled %zu\n", received_c2c.rows + received_group.rows,
              Doubled(received_c2c) + Doubled(received_group));
  EXPECT_EQ(Doubled(received_c2c) + Doubled(received_group), 0u);
  EXPECT_EQ(static_cast<long>(received_c2c.rows + received_group.rows), on_service);
  for (const Fields& sent : told_sent) {
    const StoredRows& rows = Field(sent, "type") == "1" ? received_c2c : received_group;
    EXPECT_EQ(rows.status.count("alice:" + Field(sent, "seq") + ":" + Field(sent, "random")), 1u);
  }
}

// After a restart the app sends again every message its history shows as
// failed. Before the kill the service refused some sends and stored others
// whose answers were lost: the restart's synchronisation settles those as
// sent (one sent again first would get its first result). In the end both
// sides hold every message once, as sent.
TEST_P(SendSettleEndToEndTest, MessagesLeftFailedByAKilledSenderAreHeldOnceWhenSentAgainAfterARestart) {
  TestClientProcess* alice = nullptr;
  TestClientProcess* bob = nullptr;
  std::tie(alice, bob) = LogInPair("again");

  constexpr int kEach = 15;
  const auto burst = [&](const std::string& prefix) {
    Strings commands;
    for (int i = 0; i < kEach; ++i) {
      commands.push_back(i % 3 == 2 ? "send group again text text=" + prefix + std::to_string(i)
                                    : "send c2c bob text text=" + prefix + std::to_string(i));
    }
    return commands;
  };
  // Sent; refused (nothing stored); stored with every answer lost.
  for (const Fields& r : SendAll(alice, burst("sent"))) EXPECT_EQ(Field(r, "code"), "0");
  World("fail_send 80001 busy");
  for (const Fields& r : SendAll(alice, burst("refused"))) EXPECT_NE(Field(r, "code"), "0");
  World("fail_send 0");
  World("drop_send_answers " + std::to_string(kEach));
  for (const std::string& command : burst("unanswered")) ASSERT_TRUE(alice->Send(command));
  ASSERT_TRUE(Eventually(alice, [&] { return StoredOnService("alice") == 2 * kEach; }));
  alice->Kill();
  World("drop_send_answers 0");
  Restart(alice, "phone-a", "alice");

  // The local history makes the client know each message by its ID.
  std::vector<std::string> failed;
  size_t rows = 0;
  for (const char* read : {"history c2c bob count=300 cloud=0", "history group again count=300 cloud=0"}) {
    const size_t from = alice->process().lines().size();
    ASSERT_TRUE(alice->Send(read));
    ASSERT_EQ(Field(ParseFields(alice->WaitFor("^result history ", kLongWait).value_or("")), "code"), "0") << read;
    const std::vector<std::string> lines = alice->process().lines();
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i].rfind("history_message ", 0) != 0) continue;
      const Fields fields = ParseFields(lines[i]);
      ++rows;
      if (Field(fields, "status") == "3") failed.push_back(Field(fields, "id"));
    }
  }
  EXPECT_EQ(rows, static_cast<size_t>(3 * kEach));
  EXPECT_GE(failed.size(), static_cast<size_t>(kEach));
  for (const std::string& id : failed) {
    EXPECT_EQ(Field(SendAndWait(alice, "resend " + id), "code"), "0") << "sent again: " << id;
  }
  std::printf("[ figures  ] rows after the restart %zu, failed and sent again %zu\n", rows, failed.size());

  const auto held_once = [&](TestClientProcess* client, const std::string& peer) {
    const StoredRows c2c = Stored(client, "c2c", peer);
    const StoredRows group = Stored(client, "group", "again");
    return c2c.rows + group.rows == static_cast<size_t>(3 * kEach) &&
           CountStatus(c2c, 2) + CountStatus(group, 2) == static_cast<size_t>(3 * kEach) &&
           Doubled(c2c) + Doubled(group) == 0;
  };
  EXPECT_TRUE(Eventually(alice, [&] { return held_once(alice, "bob"); })) << "the sender's history";
  EXPECT_TRUE(Eventually(bob, [&] { return held_once(bob, "alice"); })) << "the receiver's history";
  EXPECT_EQ(StoredOnService("alice"), 3 * kEach);
  for (TestClientProcess* client : {alice, bob}) {
    const StoredRows c2c = Stored(client, "c2c", client == alice ? "bob" : "alice");
    const StoredRows group = Stored(client, "group", "again");
    std::printf("[ figures  ] %s: rows %zu, sent %zu, failed %zu, doubled %zu\n", client->name().c_str(),
                c2c.rows + group.rows, CountStatus(c2c, 2) + CountStatus(group, 2),
                CountStatus(c2c, 3) + CountStatus(group, 3), Doubled(c2c) + Doubled(group));
  }
}

TEST_P(SendSettleEndToEndTest, ASendRetriedAfterALostAnswerIsStoredAndDeliveredOnce) {
  TestClientProcess* alice = nullptr;
  TestClientProcess* bob = nullptr;
  std::tie(alice, bob) = LogInPair("retry");

  // Both answers are lost; the long connection sends each request again
  // after its time-out, with the same sequence and random.
  World("drop_send_answers 2");
  const std::vector<Fields> results =
      SendAll(alice, {"send c2c bob text text=once", "send group retry text text=once"});
  ASSERT_EQ(results.size(), 2u);
  std::map<std::string, Fields> by_type;
  for (const Fields& r : results) {
    EXPECT_EQ(Field(r, "code"), "0");
    by_type[Field(r, "type")] = r;
  }
  const std::string send_counts = World("send_counts alice");
  EXPECT_EQ(Number(send_counts, "stored"), 2) << send_counts;
  EXPECT_EQ(Number(send_counts, "retried"), 2) << send_counts;
  // The group answer is the original's: the first sequence of the group.
  EXPECT_EQ(Field(by_type["2"], "seq"), "1");

  ASSERT_TRUE(Eventually(bob, [&] { return Stored(bob, "c2c", "alice").rows + Stored(bob, "group", "retry").rows >= 2; }));
  for (TestClientProcess* client : {alice, bob}) {
    const StoredRows c2c = Stored(client, "c2c", client == alice ? "bob" : "alice");
    const StoredRows group = Stored(client, "group", "retry");
    std::printf("[ figures  ] %s: c2c rows %zu, group rows %zu\n", client->name().c_str(), c2c.rows, group.rows);
    EXPECT_EQ(c2c.rows, 1u) << client->name();
    EXPECT_EQ(group.rows, 1u) << client->name();
    EXPECT_EQ(c2c.status.count("alice:" + Field(by_type["1"], "seq") + ":" + Field(by_type["1"], "random")), 1u)
        << client->name();
    EXPECT_EQ(group.status.count("alice:1:" + Field(by_type["2"], "random")), 1u) << client->name();
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, SendSettleEndToEndTest, ::testing::Values(Host::kInProcess),
                         [](const ::testing::TestParamInfo<Host>&) { return "InProcess"; });

}  // namespace
}  // namespace e2e_message_test
