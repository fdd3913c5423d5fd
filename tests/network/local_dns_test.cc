/*
 * Checks how LocalDns turns server entries into addresses with a port, using real lookups of
 * localhost and of a name under .invalid. Most tests go through the fixture's Resolve(), which
 * makes the asynchronous GetIPList() look like a blocking call by running the main thread's loop
 * until the callback has stored a list. The last test steers the shared "localdns" thread by hand
 * instead, to show what becomes of a queued request once its LocalDns is gone.
 */
#include "core/network/dns/local_dns.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/util/common_util.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/waitable_event.h"
#include "testing/support/task_environment.h"

namespace {

using im::ServerAddress;

class LocalDnsTest : public testing::Test {
 protected:
  // Asks |dns| and runs this thread's loop until the answer arrives (or ten
  // seconds pass, which fails the test).
  std::vector<ServerAddress> Resolve(LocalDns& dns, const std::vector<ServerAddress>& entries, bool resolve_all) {
    // An optional, so that a delivered empty list can be told from no answer yet; the wait below
    // ends on has_value(), whatever the list holds.
    std::optional<std::vector<ServerAddress>> answer;
    bool on_calling_thread = false;
    dns.GetIPList(entries,
                  base::BindOnce(
                      [](std::optional<std::vector<ServerAddress>>* out, bool* on_thread,
                         scoped_refptr<base::SingleThreadTaskRunner> runner, std::vector<ServerAddress> list) {
                        *on_thread = runner->BelongsToCurrentThread();
                        *out = std::move(list);
                      },
                      &answer, &on_calling_thread, env_.GetMainThreadTaskRunner()),
                  resolve_all);
    EXPECT_TRUE(env_.RunUntil([&] { return answer.has_value(); }));
    EXPECT_TRUE(on_calling_thread);
    return answer.value_or(std::vector<ServerAddress>{});
  }

  base::test::TaskEnvironment env_;
};

// Each resolved address of a host without port comes as a pair: 8080, then 80.
void ExpectLoopbackPairs(const std::vector<ServerAddress>& list, size_t from, bool channel_type) {
  ASSERT_GT(list.size(), from);
  // The loop reads list[i + 1], so an odd remainder would run past the end. With from = 3 and five
  // entries it checks the one pair at 3 and 4.
  ASSERT_EQ((list.size() - from) % 2, 0u);
  for (size_t i = from; i < list.size(); i += 2) {
    const net::IPAddress address = CommonUtil::ParseIPAddress(list[i].ip);
    EXPECT_TRUE(address.IsLoopback()) << list[i].ip;
    EXPECT_EQ(list[i].is_ipv6, address.IsIPv6());
    EXPECT_EQ(list[i].channel_type, channel_type);
    EXPECT_EQ(list[i].port, 8080);
    EXPECT_EQ(list[i + 1].ip, list[i].ip);
    EXPECT_EQ(list[i + 1].port, 80);
  }
}

TEST_F(LocalDnsTest, LiteralsFirstThenResolvedHosts) {
  LocalDns dns;
  const std::vector<ServerAddress> list = Resolve(
      dns,
      {ServerAddress("localhost", 0, true, false), ServerAddress("127.0.0.1", 0, true, false),
       ServerAddress("::1", 443, true, false)},
      true);
  ASSERT_GE(list.size(), 5u);
  // A literal without a port gives 80 before 8080, the reverse of the order for resolved hosts.
  EXPECT_EQ(list[0].ToString(), "127.0.0.1:80");
  EXPECT_EQ(list[1].ToString(), "127.0.0.1:8080");
  EXPECT_TRUE(list[0].channel_type);
  EXPECT_FALSE(list[0].is_ipv6);
  // A literal with a port passes unchanged, its own flags kept.
  EXPECT_EQ(list[2].ToString(), "::1:443");
  EXPECT_TRUE(list[2].channel_type);
  EXPECT_FALSE(list[2].is_ipv6);
  ExpectLoopbackPairs(list, 3, true);
}

TEST_F(LocalDnsTest, IPv6LiteralWithoutPortIsMarkedIPv6) {
  LocalDns dns;
  const std::vector<ServerAddress> list = Resolve(dns, {ServerAddress("::1", 0)}, false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].ToString(), "::1:80");
  EXPECT_EQ(list[1].ToString(), "::1:8080");
  // No address family was passed in, so the flag has to come from the literal itself.
  EXPECT_TRUE(list[0].is_ipv6);
  EXPECT_TRUE(list[1].is_ipv6);
}

TEST_F(LocalDnsTest, ResolveAllDecidesWhetherLaterHostsAreLookedUp) {
  // The ports tell the hosts apart: the failing name, then two that resolve.
  const std::vector<ServerAddress> hosts = {ServerAddress("nonexistent.invalid", 1), ServerAddress("localhost", 2),
                                            ServerAddress("localhost", 3)};
  LocalDns dns;
  for (bool resolve_all : {false, true}) {
    // A failed lookup does not end the search: port 1 yields nothing and port 2 is still tried.
    // With resolve_all false the search stops there, so port 3 must be missing; with true it must
    // be present.
    const std::vector<ServerAddress> list = Resolve(dns, hosts, resolve_all);
    bool saw2 = false, saw3 = false;
    for (const ServerAddress& a : list) {
      EXPECT_NE(a.port, 1);
      saw2 |= a.port == 2;
      saw3 |= a.port == 3;
      EXPECT_TRUE(CommonUtil::ParseIPAddress(a.ip).IsLoopback()) << a.ip;
    }
    EXPECT_TRUE(saw2) << resolve_all;
    EXPECT_EQ(saw3, resolve_all);
  }
}

TEST_F(LocalDnsTest, EmptyAnswersAreStillDelivered) {
  LocalDns dns;
  EXPECT_TRUE(Resolve(dns, {}, true).empty());
  EXPECT_TRUE(Resolve(dns, {ServerAddress("nonexistent.invalid", 0)}, true).empty());
  EXPECT_TRUE(LocalDns::NSLookup(ServerAddress("nonexistent.invalid", 80)).empty());
}

TEST_F(LocalDnsTest, RequestOfDestroyedLocalDnsIsNeverAnswered) {
  // Hold the "localdns" thread so the request is still queued when its
  // LocalDns goes away.
  base::WaitableEvent release;
  // The task waits on an event on this test's stack. The round trip below queues behind it, so it
  // can complete only after the wait has ended.
  LocalDns::GetDnsTaskRunner()->PostTask(
      FROM_HERE, base::BindOnce([](base::WaitableEvent* event) { event->Wait(); }, &release));
  bool answered = false;
  auto dns = std::make_unique<LocalDns>();
  dns->GetIPList({ServerAddress("127.0.0.1", 80)},
                 base::BindOnce([](bool* done, std::vector<ServerAddress>) { *done = true; }, &answered), true);
  // Must come before Signal(); otherwise the request could run while its LocalDns still exists.
  dns.reset();
  release.Signal();

  // A round trip through "localdns" that queues behind the request.
  bool round_trip = false;
  auto runner = env_.GetMainThreadTaskRunner();
  LocalDns::GetDnsTaskRunner()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<base::SingleThreadTaskRunner> back, bool* flag) {
                       back->PostTask(FROM_HERE, base::BindOnce([](bool* f) { *f = true; }, flag));
                     },
                     runner, &round_trip));
  ASSERT_TRUE(env_.RunUntil([&] { return round_trip; }));
  // Runs whatever is still queued on this thread, so a late answer would show up before the check.
  env_.RunUntilIdle();
  EXPECT_FALSE(answered);
}

}  // namespace
