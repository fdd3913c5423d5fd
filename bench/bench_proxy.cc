// Round trips through a SOCKS5 proxy: danted, started by the benchmark on
// loopback, in front of the local test service (an echo handler, SSO
// packets of encrypt type 0, 100-byte bodies, one request in flight).
//
//   socks5_round_trip/ours/100: our client stack (PacketProcessor and a
//     long-connection TcpChannel whose Socks5ProxySocket opened the tunnel).
//   socks5_round_trip/peer/100: a minimal blocking SOCKS5 client written
//     here, through the same danted to the same service, sending the same
//     request bytes (packed once) and reading each answer by its length.
//
// Both pay the same proxy and the same server; the ratio shows what our
// stack adds. After the run: the rate of ours as a fraction of the peer's
// (goal: >= 0.8).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <asio.hpp>

#include "bench/support/ratio_reporter.h"
#include "core/model/settings/network_info.h"
#include "core/model/settings/proxy_info.h"
#include "core/network/channel/channel_factory.h"
#include "core/network/packet/packet_processor.h"
#include "core/network/proxy/proxy_config.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/net/ip_endpoint.h"
#include "testing/server/test_service.h"
#include "testing/support/null_packet_processor_delegate.h"
#include "testing/support/proxy_process.h"
#include "testing/support/task_environment.h"

namespace {

constexpr int64_t kBodySize = 100;
// The machine is shared: many runs, ours and the peer's interleaved in a
// random order, so a burst of load falls on both alike; medians count.
constexpr int kRepetitions = 9;
constexpr char kCommand[] = "bench.echo";

nerova::testing::TestService& Service() {
  static nerova::testing::TestService* service = [] {
    auto* s = new nerova::testing::TestService();
    s->SetRecordRequests(false);
    s->RegisterHandler(kCommand, [](nerova::testing::SsoRequest& r) {
      return nerova::testing::SsoAnswer{0, "", std::move(r.body)};
    });
    s->Start();
    // Encrypt type 0: the transport's own cost, as in bench_transport.
    nerova::testing::TestUser user = s->user();
    user.encrypt_type = 0;
    s->SetUser(user);
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetFileWriter([](const std::string&, std::string_view) { return true; });
    im::NetworkInfo network;
    network.network_status = 2;
    config->SetNetworkInfo(network);
    config->SetLoginUserTicket(s->MakeLoginTicket());
    return s;
  }();
  return *service;
}

// danted with the "none" method; null (and the reason printed) when it does
// not start.
nerova::testing::ProxyProcess* Socks() {
  static nerova::testing::ProxyProcess* proxy = [] {
    auto* p = new nerova::testing::ProxyProcess();
    nerova::testing::ProxyProcess::Options options;
    options.kind = nerova::testing::ProxyProcess::Kind::kSocks5;
    if (!p->Start(options)) {
      std::fprintf(stderr, "bench_proxy: danted did not start: %s\n", p->error().c_str());
      delete p;
      return static_cast<nerova::testing::ProxyProcess*>(nullptr);
    }
    return p;
  }();
  return proxy;
}

// ---------------------------------------------------------------------------
// The peer: one blocking socket, the SOCKS5 exchange by hand, then the same
// request bytes written and each answer read by its length field.
class RawSocks5Client {
 public:
  RawSocks5Client(uint16_t proxy_port, uint16_t target_port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in proxy{};
    proxy.sin_family = AF_INET;
    proxy.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    proxy.sin_port = htons(proxy_port);
    int on = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&proxy), sizeof(proxy)) == 0;
    const char greeting[] = {0x05, 0x01, 0x00};
    char reply[10];
    ok_ = ok_ && WriteAll(greeting, sizeof(greeting)) && ReadAll(reply, 2) && reply[0] == 0x05 && reply[1] == 0x00;
    const char connect[] = {0x05, 0x01, 0x00, 0x01, 127, 0, 0, 1, static_cast<char>(target_port >> 8),
                            static_cast<char>(target_port & 0xFF)};
    ok_ = ok_ && WriteAll(connect, sizeof(connect)) && ReadAll(reply, 10) && reply[1] == 0x00;
  }
  ~RawSocks5Client() { ::close(fd_); }

  bool ok() const { return ok_; }

  // One request written, its answer read whole.
  bool Exchange(const std::string& request) {
    char head[4];
    if (!WriteAll(request.data(), request.size()) || !ReadAll(head, 4)) return false;
    const auto* b = reinterpret_cast<const uint8_t*>(head);
    const uint32_t length = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    if (length < 4 || length > (1u << 20)) return false;
    answer_.resize(length - 4);
    return ReadAll(answer_.data(), answer_.size());
  }

 private:
  bool WriteAll(const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
  bool ReadAll(char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = ::recv(fd_, data, size, 0);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }

  int fd_ = -1;
  bool ok_ = false;
  std::string answer_;
};

void RoundTripPeer(benchmark::State& state) {
  nerova::testing::ProxyProcess* proxy = Socks();
  if (proxy == nullptr) return state.SkipWithError("danted did not start");
  Service();
  RawSocks5Client client(proxy->port(), Service().sso_port());
  if (!client.ok()) return state.SkipWithError("SOCKS5 handshake failed");
  SsoPacket packet;
  packet.SetCommand(kCommand);
  const std::string body(static_cast<size_t>(state.range(0)), 'b');
  packet.SetBody(im::basic::NQCopyOnWriteBuffer(body.data(), body.size()));
  packet.SetSequence(1);
  im::basic::NQCopyOnWriteBuffer bytes;
  if (!packet.Pack(&bytes)) return state.SkipWithError("request did not pack");
  const std::string request(reinterpret_cast<const char*>(bytes.cdata()), bytes.size());
  for (auto _ : state) {
    if (!client.Exchange(request)) return state.SkipWithError("exchange failed");
  }
  state.SetItemsProcessed(state.iterations());
}

// ---------------------------------------------------------------------------
// Ours: the long-connection channel through the proxy that ProxyConfig
// names, feeding a PacketProcessor, on the benchmark thread.
class ClientStack : public nerova::testing::NullPacketProcessorDelegate {
 public:
  explicit ClientStack(uint16_t proxy_port) {
    im::ProxyInfo proxy;
    proxy.proxy_type = 2;
    proxy.proxy_host = "127.0.0.1";
    proxy.proxy_port = proxy_port;
    ProxyConfig::GetInstance()->SetProxyInfo(proxy);
    channel_ = ChannelFactory::GetInstance()->CreateChannel(false, true);
    channel_->Connect(net::IPEndPoint(net::IPAddress::IPv4Localhost(), Service().sso_port()),
                      base::BindOnce(
                          [](bool* out, uint32_t, bool, int32_t code, const std::string&) { *out = code == 0; },
                          &connected_));
    env_.RunUntil([&] { return connected_; });
    processor_.SetDelegate(this);
    processor_.SetChannel(channel_);
  }
  ~ClientStack() override {
    processor_.Clear();
    env_.RunUntilIdle();
    ProxyConfig::GetInstance()->SetProxyInfo(im::ProxyInfo());
  }

  bool connected() const { return connected_; }

  // One request, its answer awaited on the loop the logic thread runs.
  bool Exchange(const im::basic::NQCopyOnWriteBuffer& body) {
    bool answered = false;
    int32_t result = -1;
    auto packet = std::make_unique<SsoPacket>();
    packet->SetCommand(kCommand);
    packet->SetBody(body);
    processor_.Send(std::move(packet), base::BindOnce(
                                           [](bool* done, int32_t* out, int32_t code, const std::string&,
                                              im::basic::NQCopyOnWriteBuffer) {
                                             *done = true;
                                             *out = code;
                                           },
                                           &answered, &result));
    asio::io_context& io = env_.runner()->io_context();
    if (io.stopped()) io.restart();
    auto work = asio::make_work_guard(io);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!answered && io.run_one_until(deadline) > 0) {
    }
    return answered && result == 0;
  }

 private:
  base::test::TaskEnvironment env_;
  ChannelPtr channel_;
  PacketProcessor processor_;
  bool connected_ = false;
};

void RoundTripOurs(benchmark::State& state) {
  nerova::testing::ProxyProcess* proxy = Socks();
  if (proxy == nullptr) return state.SkipWithError("danted did not start");
  Service();
  ClientStack client(proxy->port());
  if (!client.connected()) return state.SkipWithError("connect through the proxy failed");
  const std::string bytes(static_cast<size_t>(state.range(0)), 'b');
  const im::basic::NQCopyOnWriteBuffer body(bytes.data(), bytes.size());
  for (auto _ : state) {
    if (!client.Exchange(body)) return state.SkipWithError("exchange failed");
  }
  state.SetItemsProcessed(state.iterations());
}

class ProxyReporter : public nerova::bench::RatioReporter {
 public:
  void Finalize() override {
    RatioReporter::Finalize();
    // Real time in ns of one round trip (medians of the runs).
    const double ours = MedianByFunction("socks5_round_trip/ours");
    const double peer = MedianByFunction("socks5_round_trip/peer");
    if (ours > 0 && peer > 0) {
      std::printf("\nrate of ours as a fraction of the plain SOCKS5 client's through the same danted (goal: >= "
                  "0.8):\n  socks5_round_trip/100   %5.2f  (ours %.0f round trips/s, peer %.0f)\n",
                  peer / ours, 1e9 / ours, 1e9 / peer);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  using Function = void (*)(benchmark::State&);
  const std::pair<const char*, Function> benchmarks[] = {{"socks5_round_trip/ours", RoundTripOurs},
                                                         {"socks5_round_trip/peer", RoundTripPeer}};
  for (const auto& [name, function] : benchmarks) {
    benchmark::RegisterBenchmark(name, function)
        ->Arg(kBodySize)
        ->UseRealTime()
        ->Unit(benchmark::kNanosecond)
        ->Repetitions(kRepetitions);
  }
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  ::benchmark::Initialize(&count, args.data());
  ProxyReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  // The proxy's processes end with the benchmark.
  if (Socks() != nullptr) Socks()->Stop();
  return 0;
}
