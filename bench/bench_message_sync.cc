// Catching up by synchronisation: a user who missed 10,000 C2C messages
// from 10 peers logs in through the real engine against the local test
// service; the time runs from the login call until the app's observer has
// every message (each paged in through "im_open_msg.msg_sync", converted,
// checked for a repeat, stored). Reports messages per second, the process's
// peak resident memory (VmHWM) and how much the catch-up raised it (the
// test service runs in the same process; its store is filled before the
// measurement), as counters and as two plain lines after the table.
// Goals, on two cores: 30,000 messages per second and a peak under 48 MB.
// During the catch-up a second thread keeps posting an empty call to the
// logic thread, one after the other, as an app's calls would arrive; the
// longest any of them waited for its answer is "app_call_max_ms" (goal:
// under 100 ms while thousands of messages arrive). "first_message_ms" is
// when the first messages reached the observer: the paging (about 500
// round trips of 20 messages, each waiting for the last page's cookie) and
// the login before it are over by then; the rest is the delivery (decoding,
// conversion, repeat check and rows of one peer after the other).
// One run: the engine is process-wide.
//
// Figures on cores 4-5 of the shared machine (others' builds and benchmarks
// on the other cores), the build before and after alternated, six passes
// each, median: 350 ms (28.6k messages per second) before, 326 ms (30.7k)
// after; in a quieter set of five passes each 319 ms (31.3k) before, 284
// ms (35.2k) after. The runs under heavier load took 430-470 ms either way.
// The paging stays at 115-140 ms; the delivery went from about 175-225 ms
// to 150-190 ms, by keeping four slices with the message center instead
// of two, so that the logic thread hands over and announces while the
// database thread checks and writes the slices before. Peak memory 39.0
// MB before, 40.7 MB after (the two more slices under way);
// app_call_max_ms 5-9 ms before, 7-12 ms after (21 ms in one loaded run).
// The test service now encodes a page straight from its store (no copies
// of the stored messages), which its thread no longer spends on; the
// client's turn after a page is short next to the round trip's wake-ups.
//
// Profile (perf, two cores), after: the logic thread about half of the
// samples, "db_thread" a fifth. On the logic thread: decoding the peers'
// messages 8%, the dispatcher's repeat checks and row hand-overs together
// 15-20%, the answers of the written rows 7%, the network reads (TEA
// deciphering 2%) 9%, the app's calls 4%; the rest is spread thin over
// conversion, announcement (each message is copied for the observer, 2%)
// and the allocator. Sending the next page's request before the last page
// is merged, and decoding each page's messages as it arrives (to use the
// waits for the server), were measured and left out: the first gave
// nothing measurable, the second cost 20 MB of peak memory and was slower.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "core/engine/im_engine.h"
#include "core/message/road/message_module_factory.h"
#include "core/model/server/server_address.h"
#include "testing/server/id_service.h"
#include "testing/server/login_service.h"
#include "testing/server/message_bodies.h"
#include "testing/server/message_service.h"
#include "testing/server/test_service.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/temp_dir.h"
#include "testing/support/test_server_key.h"

namespace {

constexpr int kMissed = 10000;
constexpr int kPeers = 10;

std::mutex g_mutex;
std::condition_variable g_changed;

void Changed() {
  { std::lock_guard<std::mutex> lock(g_mutex); }
  g_changed.notify_all();
}

bool WaitUntil(const std::function<bool()>& condition) {
  std::unique_lock<std::mutex> lock(g_mutex);
  return g_changed.wait_for(lock, std::chrono::seconds(600), condition);
}

// The process's peak resident set (VmHWM), in kB.
long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

// What the run measured, printed after the table.
struct Summary {
  size_t received = 0;
  double seconds = 0;
  double peak_mb = 0;
  double growth_mb = 0;
  double app_call_max_ms = 0;
  size_t app_calls = 0;
};
Summary g_summary;

class CountingObserver : public im::IMMessageObserver {
 public:
  void OnReceiveNewMessages(const MessageList& messages) override {
    // Only the last message wakes the waiting thread: a wake-up per message
    // would measure the waiter's futex calls on the engine's cores.
    if (received.load() == 0) first_at = std::chrono::steady_clock::now();
    if ((received += messages.size()) >= static_cast<size_t>(kMissed)) Changed();
  }
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>&) override {}
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>&) override {}
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>&) override {}
  void OnReceiveMessageModified(const im::Message&) override {}
  void OnReceiveMessageExtensionsChanged(const im::MessageKey&, const std::vector<im::MessageExtensionItem>&) override {}
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey&, const std::vector<std::string>&) override {}
  void OnReceiveMessageReactionsChanged(const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>&) override {}
  std::atomic<size_t> received{0};
  // When the first messages arrived: the paging is over by then.
  std::chrono::steady_clock::time_point first_at;
};

void CatchUp10000(benchmark::State& state) {
  nerova::testing::TestService service;
  if (!service.Start()) return state.SkipWithError("service");
  nerova::testing::LoginService login(&service, nerova::testing::kTestServerPrivateKeyHex);
  nerova::testing::IDService ids(&service);
  nerova::testing::MessageService messages(&service);
  service.SetRecordRequests(false);
  nerova::testing::TestUser me = login.AddUser("me", "me-sig");
  ids.AddUser("me", me.tiny_id);
  std::vector<nerova::testing::TestUser> peers;
  for (int p = 0; p < kPeers; ++p) {
    peers.push_back(login.AddUser("peer" + std::to_string(p), "sig"));
    ids.AddUser(peers.back().user_id, peers.back().tiny_id);
  }
  const uint32_t base = static_cast<uint32_t>(std::time(nullptr)) - kMissed - 100;
  for (int i = 0; i < kMissed; ++i) {
    const nerova::testing::TestUser& peer = peers[i % kPeers];
    nerova::testing::TestMessage m;
    m.sender_tiny_id = peer.tiny_id;
    m.sender_user_id = peer.user_id;
    m.receiver_tiny_id = me.tiny_id;
    m.receiver_user_id = "me";
    m.sequence = static_cast<uint64_t>(i) + 1;
    m.random = static_cast<uint32_t>(i) * 2654435761u;
    m.server_time = base + static_cast<uint32_t>(i);
    m.client_time = m.server_time;
    m.body = nerova::testing::MessageBodies::TextBody("missed message " + std::to_string(i));
    messages.store().AddC2CMessage(m);
  }

  nerova::testing::TempDir dir;
  im::IMEngine* engine = im::IMEngine::GetInstance();
  auto observer = std::make_shared<CountingObserver>();
  engine->SetMessageObserver(observer);
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service.sso_port())};
  engine->SetCustomServerInfo(custom);
  im::SDKConfig config;
  config.sdk_app_id = service.user().sdk_app_id;
  config.sdk_init_path = dir.Child("data");
  config.log_setting.log_file_path = dir.Child("log");
  config.log_setting.enable_console_log = false;
  config.network_info.network_status = 2;
  engine->Init(config);

  const long peak_before = PeakRssKb();
  const auto start = std::chrono::steady_clock::now();
  // The app's calls: one at a time until every message has arrived.
  std::atomic<bool> catching_up{true};
  double app_call_max_ms = 0;
  size_t app_calls = 0;
  std::thread app([&] {
    while (catching_up.load() && observer->received.load() < static_cast<size_t>(kMissed)) {
      const auto called = std::chrono::steady_clock::now();
      if (!nerova::testing::RunOnEngineLogicThread(engine, [] {})) break;
      const double waited =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - called).count();
      // Only calls made while messages were still arriving count.
      if (observer->received.load() > 0 && observer->received.load() < static_cast<size_t>(kMissed)) {
        app_call_max_ms = std::max(app_call_max_ms, waited);
        ++app_calls;
      }
    }
  });
  for (auto _ : state) {
    std::atomic<int32_t> code{-1};
    engine->Login("me", "me-sig", [&](int32_t c, const std::string&) {
      code = c;
      Changed();
    });
    if (!WaitUntil([&] { return observer->received.load() >= kMissed || (code.load() > 0); })) {
      state.SkipWithError("timed out");
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  catching_up = false;
  app.join();
  g_summary.app_call_max_ms = app_call_max_ms;
  g_summary.app_calls = app_calls;
  state.counters["app_call_max_ms"] = app_call_max_ms;
  state.counters["first_message_ms"] = std::chrono::duration<double, std::milli>(observer->first_at - start).count();
  const long peak_after = PeakRssKb();
  g_summary.received = observer->received.load();
  g_summary.seconds = seconds;
  g_summary.peak_mb = static_cast<double>(peak_after) / 1024.0;
  g_summary.growth_mb = static_cast<double>(peak_after - peak_before) / 1024.0;
  state.counters["messages_per_s"] = benchmark::Counter(kMissed, benchmark::Counter::kIsRate);
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peak_after - peak_before) / 1024.0;
  state.counters["peak_rss_MB"] = static_cast<double>(peak_after) / 1024.0;
  if (observer->received.load() != static_cast<size_t>(kMissed)) state.SkipWithError("messages lost or doubled");

  std::atomic<bool> out{false};
  engine->Logout([&](int32_t, const std::string&) {
    out = true;
    Changed();
  });
  WaitUntil([&] { return out.load(); });
  engine->Uninit();
  service.Stop();
}

}  // namespace

int main(int argc, char** argv) {
  MessageModuleFactory::Install();
  benchmark::RegisterBenchmark("SyncCatchUp10000", CatchUp10000)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_summary.seconds > 0) {
    std::printf("\ncatch-up of %d missed messages: %zu received in %.0f ms = %.0f messages per second (goal: 30000)\n"
                "peak resident memory of the process (high-water mark): %.1f MB (goal: under 48 MB); the catch-up "
                "raised it by %.1f MB\n",
                kMissed, g_summary.received, g_summary.seconds * 1000.0,
                static_cast<double>(g_summary.received) / g_summary.seconds, g_summary.peak_mb, g_summary.growth_mb);
    std::printf("app calls to the logic thread during the catch-up: %zu, the longest answered after %.1f ms "
                "(goal: under 100 ms)\n",
                g_summary.app_calls, g_summary.app_call_max_ms);
  }
  return 0;
}
