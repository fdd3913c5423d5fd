// The long connection's channels over loopback: request/answer round trips
// through the packet processor and the QUIC channel ("ours") beside the TCP
// channel ("peer") against the same local test service (an echo handler,
// SSO packets of encrypt type 0), measured in the same run; and a QUIC
// handshake (the channel's connect) beside a plain TCP connect (the TCP
// channel's connect without its ping).
//
//   round_trip/<size>/{ours,peer}: one request in flight, answered before
//     the next.
//   connect/{ours,peer}: one connect, then the channel is closed.
//
// After the run: the rate of the QUIC channel as a fraction of the TCP
// channel's (goal: >= 0.7 for small bodies, >= 0.5 for 1 MB) and the
// handshake time beside the TCP connect.
//
// Over loopback both sides of the QUIC connection send packets of up to
// 32000 bytes (the loopback device's MTU needs no probing; TCP's segments
// there are up to 64 KB); on any other path the client keeps its configured
// 1350. The TCP channel's SSO packets are not enciphered (encrypt type 0);
// every QUIC packet is: AES-128-GCM through GnuTLS's AES-NI and carry-less
// multiply code (about 4 GB/s on one core here), each 1 MB round trip
// enciphering and deciphering 4 MB between the two sides, a third of its
// processor time. On the 2 cores given to the benchmark both sides of a
// 1 MB round trip are busy all the way, so only less work shortens it.
//
// Figures on a shared 8-core machine (a paravirtualised guest), 2 cores,
// six passes: rate 0.58-0.82 at 100 B (processor time per round trip QUIC
// 68-93 us, TCP 50-65 us), 0.52-0.63 at 10 KB (83-110 us against 55-73 us),
// 0.42-0.56 at 1 MB (1.9-3.0 ms against 0.74-1.16 ms); single passes move
// by a tenth either way with the machine's load.
//
// Why the small sizes stay below 0.7 here (perf, 100 B, per round trip):
// QUIC makes 5.5 context switches (4 sleeps) and 16 system calls (4 futex,
// 3 epoll_wait, 2.6 epoll_ctl, 4 recvmsg, 2 sendto), TCP 2 and about 12. A
// QUIC round trip wakes four threads in turn (quic_network by the
// request's task, the service by its datagram, quic_network by the
// answer's datagram, this thread by the answer's task), TCP two. On this
// guest a wake-up and the switch to the woken thread is the dearest thing
// a round trip does: 37% of all samples are the hypervisor's interrupt
// enabling inside the scheduler's wake-ups and switches, 19% the rest of
// the kernel, 13% the C library's side of those system calls, 7.5% ngtcp2
// and the cipher, 11.5% all of this program's own code (session, channel,
// service, packet processor, the loops). The two extra hand-offs cost
// about 15-20 us each, nearly all of the difference between the channels:
// with no QUIC work at all the rate would be about 0.65. Only fewer thread
// hand-offs than the threads of the design allow would reach 0.7.
//
// At 1 MB all threads are busy and take turns on the 2 cores: the cipher
// (AES-128-GCM over 4 MB per round trip) is a third of the samples, the
// kernel's copies and switches about 30%, copies and zero filling in user
// space about 19% (the stream's copy of received bytes and ngtcp2's of
// sent ones 7%, the packet processor's, which TCP makes too, 2%; zero
// filling 5%, half of it the service's filling of a large body before its
// bytes arrived, which it no longer does, the rest the packet processor's
// and this benchmark's). Larger packets (32000 bytes) already cut the
// per-packet work; acknowledging every fourth packet instead of every
// tenth on loopback, and CUBIC instead of BBR there, measured no better.
//
// Each round trip benchmark also counts the context switches of every thread
// of the process over its loop (from /proc/self/task), per round trip:
// "sleeps" are voluntary ones (a thread waited and had to be woken: one per
// thread hand-off), "preempted" are involuntary ones (how busy the machine
// was). A QUIC round trip crosses four threads (this one, "quic_network",
// the service's thread, back over "quic_network"), a TCP one two. "cpu_us"
// is the processor time of all the process's threads per round trip: the
// work a round trip costs wherever it ran. Where it comes near the round
// trip's own time, the threads took turns rather than worked side by side,
// and only less work makes the round trip shorter.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <time.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <vector>
#include <utility>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "core/model/settings/network_info.h"
#include "core/network/channel/channel_factory.h"
#include "core/network/packet/packet_processor.h"
#include "core/network/sso/sso_packet.h"
#include "core/quic/channel/quic_channel.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/net/ip_endpoint.h"
#include "testing/server/test_quic_certificates.h"
#include "testing/server/test_service.h"
#include "testing/support/null_packet_processor_delegate.h"
#include "testing/support/task_environment.h"

namespace {

constexpr int64_t kSizes[] = {100, 10 * 1024, 1000 * 1000};
constexpr int kRepetitions = 5;

nerova::testing::TestService& Service() {
  static nerova::testing::TestService* service = [] {
    auto* s = new nerova::testing::TestService();
    s->SetRecordRequests(false);
    s->RegisterHandler("bench.echo", [](nerova::testing::SsoRequest& r) {
      return nerova::testing::SsoAnswer{0, "", std::move(r.body)};
    });
    s->Start();
    quic::QuicClientConfig base;
    base.trusted_ca_pem = nerova::testing::TestQuicCertificates::Default().ca_pem;
    QuicChannel::SetClientConfigBase(base);
    QuicChannel::Install();
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetFileWriter([](const std::string&, std::string_view) { return true; });
    im::NetworkInfo network;
    network.network_status = 2;
    config->SetNetworkInfo(network);
    nerova::testing::TestUser user = s->user();
    user.encrypt_type = 0;
    s->SetUser(user);
    config->SetLoginUserTicket(s->MakeLoginTicket());
    return s;
  }();
  return *service;
}

// Runs the benchmark thread's loop (sockets and the tasks the channels
// post) until |done| or a minute has passed.
bool RunUntil(base::test::TaskEnvironment& env, const std::function<bool()>& done) {
  return env.RunUntil(done, base::Seconds(60));
}

ChannelPtr Connect(base::test::TaskEnvironment& env, bool use_quic, bool skip_ping) {
  ChannelPtr channel = ChannelFactory::GetInstance()->CreateChannel(use_quic, true);
  channel->SetSkipPing(skip_ping);
  bool done = false;
  bool connected = false;
  const uint16_t port = use_quic ? Service().quic_port() : Service().sso_port();
  channel->Connect(net::IPEndPoint(net::IPAddress::IPv4Localhost(), port),
                   base::BindOnce(
                       [](bool* done, bool* out, uint32_t, bool, int32_t code, const std::string&) {
                         *done = true;
                         *out = code == 0;
                       },
                       &done, &connected));
  RunUntil(env, [&] { return done; });
  if (!connected) std::fprintf(stderr, "bench_quic: connect failed (quic %d)\n", use_quic ? 1 : 0);
  return channel;
}

class ClientStack : public nerova::testing::NullPacketProcessorDelegate {
 public:
  explicit ClientStack(bool use_quic) {
    Service();
    channel_ = Connect(env_, use_quic, false);
    processor_.SetDelegate(this);
    processor_.SetChannel(channel_);
  }
  ~ClientStack() override {
    processor_.Clear();
    channel_->Close();
    env_.RunUntilIdle();
  }

  void Exchange(const im::basic::NQCopyOnWriteBuffer& body) {
    int answered = 0;
    int failed = 0;
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand("bench.echo");
    packet->SetBody(body);
    processor_.Send(std::move(packet),
                    base::BindOnce(
                        [](int* n, int* failures, int32_t code, const std::string&, im::basic::NQCopyOnWriteBuffer) {
                          ++*n;
                          if (code != 0) ++*failures;
                        },
                        &answered, &failed));
    RunUntil(env_, [&] { return answered == 1; });
    if (answered != 1 || failed != 0) std::fprintf(stderr, "bench_quic: request not answered\n");
  }

 private:
  base::test::TaskEnvironment env_;
  ChannelPtr channel_;
  PacketProcessor processor_;
};

struct ContextSwitches {
  int64_t voluntary = 0;
  int64_t involuntary = 0;
};

// The context switches of every thread of this process so far.
ContextSwitches CountContextSwitches() {
  ContextSwitches total;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return total;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line)) {
      const auto value = [&line] { return std::stoll(line.substr(line.find(':') + 1)); };
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total.voluntary += value();
      if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) total.involuntary += value();
    }
  }
  closedir(tasks);
  return total;
}

// The processor time of all the threads of this process so far, in us.
double ProcessCpuMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void RoundTrip(benchmark::State& state, bool use_quic) {
  ClientStack client(use_quic);
  const std::string bytes(static_cast<size_t>(state.range(0)), 'b');
  const im::basic::NQCopyOnWriteBuffer body(bytes.data(), bytes.size());
  const ContextSwitches before = CountContextSwitches();
  const double cpu_before = ProcessCpuMicroseconds();
  for (auto _ : state) client.Exchange(body);
  const double cpu_after = ProcessCpuMicroseconds();
  const ContextSwitches after = CountContextSwitches();
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
  state.SetItemsProcessed(state.iterations());
  state.counters["sleeps"] = benchmark::Counter(static_cast<double>(after.voluntary - before.voluntary),
                                                benchmark::Counter::kAvgIterations);
  state.counters["preempted"] = benchmark::Counter(static_cast<double>(after.involuntary - before.involuntary),
                                                   benchmark::Counter::kAvgIterations);
  state.counters["cpu_us"] = benchmark::Counter(cpu_after - cpu_before, benchmark::Counter::kAvgIterations);
}

void RoundTripOurs(benchmark::State& state) { RoundTrip(state, true); }
void RoundTripPeer(benchmark::State& state) { RoundTrip(state, false); }

void ConnectOnce(benchmark::State& state, bool use_quic) {
  Service();
  base::test::TaskEnvironment env;
  for (auto _ : state) {
    ChannelPtr channel = Connect(env, use_quic, /*skip_ping=*/true);
    state.PauseTiming();
    channel->Close();
    channel.reset();
    // Let the closed connection leave before the next one is made.
    env.RunUntil([] { return false; }, base::Milliseconds(2));
    state.ResumeTiming();
  }
}

void ConnectOurs(benchmark::State& state) { ConnectOnce(state, true); }
void ConnectPeer(benchmark::State& state) { ConnectOnce(state, false); }

void Register() {
  for (int64_t size : kSizes) {
    const std::string name = "round_trip/" + std::to_string(size);
    using Function = void (*)(benchmark::State&);
    const std::pair<const char*, Function> variants[] = {{"/ours", &RoundTripOurs}, {"/peer", &RoundTripPeer}};
    for (const auto& [suffix, function] : variants) {
      benchmark::RegisterBenchmark((name + suffix).c_str(), function)
          ->Arg(size)
          ->UseRealTime()
          ->Repetitions(kRepetitions);
    }
  }
  benchmark::RegisterBenchmark("connect/ours", ConnectOurs)->UseRealTime()->Iterations(50)->Repetitions(kRepetitions);
  benchmark::RegisterBenchmark("connect/peer", ConnectPeer)->UseRealTime()->Iterations(50)->Repetitions(kRepetitions);
}

}  // namespace

class QuicReporter : public nerova::bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      auto sleeps = run.counters.find("sleeps");
      if (sleeps != run.counters.end()) sleeps_[run.run_name.function_name].push_back(sleeps->second.value);
      auto cpu = run.counters.find("cpu_us");
      if (cpu != run.counters.end()) cpu_[run.run_name.function_name].push_back(cpu->second.value);
    }
  }

  void Finalize() override {
    RatioReporter::Finalize();
    std::printf("\nrate of the QUIC channel as a fraction of the TCP channel's (goal: >= 0.7 small, >= 0.5 1 MB):\n");
    for (int64_t size : kSizes) {
      const std::string name = "round_trip/" + std::to_string(size);
      const double ours = MedianByFunction(name + "/ours"), peer = MedianByFunction(name + "/peer");
      if (ours > 0 && peer > 0) {
        std::printf("  %-20s %5.2f  (QUIC %.0f round trips/s, TCP %.0f round trips/s; sleeps per round trip: "
                    "QUIC %.1f, TCP %.1f)\n",
                    name.c_str(), peer / ours, 1e9 / ours, 1e9 / peer, Median(sleeps_, name + "/ours"),
                    Median(sleeps_, name + "/peer"));
        std::printf("  %-20s        (processor time per round trip, all threads: QUIC %.0f us, TCP %.0f us)\n", "",
                    Median(cpu_, name + "/ours"), Median(cpu_, name + "/peer"));
      }
    }
    const double quic = MedianByFunction("connect/ours"), tcp = MedianByFunction("connect/peer");
    if (quic > 0 && tcp > 0) {
      std::printf("\nconnect: QUIC handshake %.0f us, TCP connect %.0f us (%.1fx)\n", quic / 1e3, tcp / 1e3,
                  quic / tcp);
    }
  }

 private:
  static double Median(const std::map<std::string, std::vector<double>>& values, const std::string& function_name) {
    auto it = values.find(function_name);
    if (it == values.end() || it->second.empty()) return 0;
    std::vector<double> sorted = it->second;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }

  std::map<std::string, std::vector<double>> sleeps_;
  std::map<std::string, std::vector<double>> cpu_;
};

int main(int argc, char** argv) {
  Register();
  ::benchmark::Initialize(&argc, argv);
  QuicReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  return 0;
}
