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
// load 2-5. Three passes of the whole run, one after the other: rate 0.59-0.60
// at 100 B (QUIC 11500-12500 round trips/s against TCP 19100-21300;
// processor time per round trip 90-95 us against 57-62 us), 0.54-0.63 at
// 10 KB (9200-10700 against 16500-19400; 102-117 us against 61-71 us),
// 0.46-0.54 at 1 MB (640-810 against 1380-1520; 2.1-2.7 ms against
// 0.7-1.1 ms). Nine more passes of the 10 KB and 1 MB pairs (two alone,
// seven alternating with the builds tried below): 0.46-0.55 at 10 KB,
// 0.48-0.66 at 1 MB (QUIC 585-817 round trips/s against TCP 1170-1460).
// The 1 MB goal held in 10 of these 12 passes (three in a row more than
// once), the 10 KB goal in none. Single passes move by a tenth either way
// with the machine's load. Earlier figures, under loads of 2-5 and 20-30:
// 0.42-0.82 at 100 B, 0.45-0.67 at 10 KB, 0.39-0.59 at 1 MB.
//
// Why the small sizes stay below 0.7 here (100 B, per round trip): QUIC
// makes 4.1 context switches, TCP 2.0 (perf stat over the run). A QUIC
// round trip wakes four threads in turn (quic_network by the request's
// task, the service by its datagram, quic_network by the answer's
// datagram, this thread by the answer's task), TCP two. Counted with
// strace, no hop is made twice: the answer is posted to this thread once
// (one futex wake; bytes that come while that task waits go with it), the
// request's task wakes quic_network once (not at all when it is still
// awake) and takes every request queued by then, and the service reads,
// answers and sleeps once (one epoll_wait, two recvmsg, one sendto, one
// epoll_ctl to wait again). quic_network makes about nine system calls
// (two recvmsg, one sendto, one futex wake, one epoll_ctl, three
// epoll_wait of its loop, a timer re-armed every few round trips), this
// thread two futex calls. On this guest the switches, wake-ups and system
// calls are nearly all a round trip costs: 51% of all samples are the
// hypervisor's interrupt enabling inside them, 16% the rest of the kernel,
// 15% the C library's side of those calls, 7% ngtcp2 and the cipher, 10%
// all of this program's own code (session, channel, service, packet
// processor, the loops). Processor time per round trip equals its wall
// time (the threads take turns), so each extra hand-off adds its whole
// cost, about 15-20 us: only fewer thread hand-offs than the threads of
// the design allow would reach 0.7. A 10 KB round trip (one packet each
// way) is the same four hand-offs and about 10 us of cipher more, so the
// same limit holds: in its profile the kernel is 58% of the samples (the
// switch back into quic_network after its epoll_wait alone 9%, its
// wake-ups of the service in sendto 3% and of this thread 2%), the cipher
// 10%.
//
// At 1 MB all threads are busy and take turns on the 2 cores (processor
// time 1.8 times the wall time): the cipher (AES-128-GCM over 4 MB per
// round trip, in GnuTLS's stitched AES-NI and carry-less multiply code,
// the fastest it has) is 38% of the samples, the kernel 36% (its copies
// 6%, the hypervisor's interrupt enabling 15%), the C library 16% (copies
// 10%: ngtcp2's copy of stream bytes into each packet before sealing it,
// on both sides, 2.6%; the streams' copies of received bytes 1.9%; the
// packet processor's, which TCP makes too, 1.8%), ngtcp2 4%, this
// program's code 5%. Neither side waits on its congestion window or pacer
// (one write turn in 50 round trips is held by the window, almost none by
// the pacer): per round trip the client sends 36 packets (32 of 32000
// bytes, two to a segmented write) and reads 48 (two to a coalesced read),
// about 160 system calls against TCP's 130. The goal needs a round trip about
// 12% shorter, some 0.3 ms less processor time: more than all the copies
// left in user space. Tried and measured no better (alternate passes of
// the 1 MB pair): acknowledging every fourth packet instead of every tenth
// on loopback (QUIC 620-740 round trips/s against 720-820), packets of
// 65000 bytes instead of 32000 on loopback (720-810 against 770-830), the
// service acknowledging every fourth read instead of every read (one
// pass: 44 packets read per round trip instead of 48, as its reads rarely
// find more than one waiting, and no shorter); before that, CUBIC instead
// of BBR on loopback.
//
// Where the 1 MB round trip's time goes, thread by thread (perf sched over
// the run): "quic_network" runs without a break for 1.26-1.41 ms of each
// round trip of about 1.45 ms. It is the one thread that never waits, and
// the round trip lasts as long as its work. Its samples: the cipher 39%,
// the kernel 36% (the copy of received datagrams out of the socket 10%, of
// sent ones into it 6%, the loopback delivery of what it sends), the C
// library 14%, ngtcp2 5%, this program's code 5%. The service's thread takes
// the request in about 16 short runs of 33-63 us, one per segmented pair,
// asleep between them (the client sends a pair every 43 us: copy into
// packets, seal, send), then seals and sends the answer in one run of
// 0.45-0.53 ms, which the client, deciphering and reassembling, finishes
// 0.25 ms later. This thread (encoding, the packet processor) runs about
// 0.1 ms. The passes that miss the goal need 0.1-0.15 ms less of
// quic_network's work per round trip; its cipher alone is 0.53 ms. GnuTLS's
// AES-GCM works 16 bytes per instruction here (AVX on 128-bit registers);
// this processor also has the 512-bit AES and carry-less multiply
// instructions, but none of the libraries this library may link uses them.
//
// Tried after that and measured no better (passes alternating with the
// build before): the service sending up to four segmented pairs in one
// sendmmsg call, so that the client is woken less often while the answer
// comes (1 MB: QUIC 604-675 round trips/s against 623-792, three passes
// each); the client holding back the pieces of a long answer until the
// packet processor's packet is complete (one wake-up of this thread per
// answer instead of about three, and no copy into the channel's queue; six
// passes: 619-751 against 666-712, medians 678 and 686; quic_network then
// slept between the answer's datagrams instead, 6.3 times per round trip
// against 4.3); the service acknowledging every eighth packet instead of
// every one (four passes: 487-660 against 484-538, no clear gain, and a
// small request's acknowledgement would then go alone); the client without
// the event stream its statistics count PINGs and losses from (10 KB, four
// passes: no difference). Fewer system calls are not worth more here: their
// entry and exit are about 4% of the samples at 1 MB. The quic_network loop
// waits in the task runner (a poll, then a blocking run of one handler: up
// to three epoll_wait calls per wake-up), which is left as it is: the calls
// themselves (not the sleep in them) are about 4% of the samples at 10 KB,
// so saving two of the three would not move the rate by 3%. Flow
// control never holds a 1 MB answer (windows of 16 MB per stream and 24 MB
// per connection).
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
