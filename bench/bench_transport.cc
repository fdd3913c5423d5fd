// Transport over loopback: request/answer round trips of SSO packets against
// the local test service (an echo handler, encrypt type 0), beside a plain
// TCP echo (plain Asio client and server, length-prefixed frames, the same
// sizes on the same machine) measured in the same run.
//
//   round_trip/<size>/{ours,peer}: one request in flight, answered before
//     the next; round trips per second and bytes per second (both ways).
//   in_flight/<n>/{ours,peer}: n requests sent back to back, then all
//     answers matched; the cost per request is printed.
//
// After the run: the rate ratio ours/peer for every size (goal: >= 0.5 for
// small bodies, >= 0.8 throughput for 1 MB) and the cost per request from
// 10 to 10,000 in flight (goal: flat).
//
// BENCH_MALLOPT=1 keeps large buffers on the heap (mmap threshold 64 MiB):
// on virtual machines each fresh 1 MB allocation otherwise costs hundreds of
// page faults, which swamps the transport's own work at 1 MB.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "bench/support/ratio_reporter.h"
#include "testing/server/server_sso_codec.h"
#include "testing/server/test_service.h"

namespace {

constexpr int64_t kSizes[] = {100, 10 * 1024, 1024 * 1024};
constexpr int64_t kInFlight[] = {10, 1000, 10000};
constexpr int64_t kInFlightBodySize = 100;

// ---------------------------------------------------------------------------
// The peer: a plain Asio echo server on its own thread, and a blocking plain
// Asio client that sends u32-length-prefixed frames and reads them back.

// Echoes bytes as they arrive: read what is there, write it back, read again
// (the leanest echo; it needs no framing, the client reads what it sent).
class PlainEchoSession : public std::enable_shared_from_this<PlainEchoSession> {
 public:
  explicit PlainEchoSession(asio::ip::tcp::socket socket) : socket_(std::move(socket)), buffer_(256 * 1024) {
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }
  void Start() {
    socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](const asio::error_code& e, size_t n) {
      if (e) return;
      asio::async_write(self->socket_, asio::buffer(self->buffer_.data(), n),
                        [self](const asio::error_code& e, size_t) {
                          if (!e) self->Start();
                        });
    });
  }

 private:
  asio::ip::tcp::socket socket_;
  std::vector<char> buffer_;
};

class PlainEchoServer {
 public:
  PlainEchoServer() : acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), 0}) {
    Accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~PlainEchoServer() {
    io_.stop();
    thread_.join();
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  void Accept() {
    acceptor_.async_accept([this](const asio::error_code& e, asio::ip::tcp::socket socket) {
      if (!e) std::make_shared<PlainEchoSession>(std::move(socket))->Start();
      Accept();
    });
  }
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

class PlainClient {
 public:
  explicit PlainClient(uint16_t port) : socket_(io_) {
    socket_.connect({asio::ip::make_address_v4("127.0.0.1"), port});
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }
  // Sends |count| frames of |body| bytes, then reads the |count| echoes.
  void Exchange(const std::string& body, int64_t count) {
    std::string frame(4 + body.size(), '\0');
    const uint32_t length = static_cast<uint32_t>(frame.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(length >> (24 - 8 * i));
    std::memcpy(frame.data() + 4, body.data(), body.size());
    std::string batch;
    for (int64_t i = 0; i < count; ++i) batch += frame;
    asio::write(socket_, asio::buffer(batch));
    answer_.resize(batch.size());
    asio::read(socket_, asio::buffer(answer_));
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string answer_;
};

PlainEchoServer& Peer() {
  static PlainEchoServer* server = new PlainEchoServer();
  return *server;
}

void RoundTripPeer(benchmark::State& state) {
  PlainClient client(Peer().port());
  const std::string body(state.range(0), 'b');
  for (auto _ : state) client.Exchange(body, 1);
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
  state.SetItemsProcessed(state.iterations());
}

void InFlightPeer(benchmark::State& state) {
  PlainClient client(Peer().port());
  const std::string body(kInFlightBodySize, 'b');
  for (auto _ : state) client.Exchange(body, state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---------------------------------------------------------------------------
// Ours: SSO packets (the service's codec as a blocking client) through the
// test service's framing, decoding, handler table and encoding.

nerova::testing::TestService& Service() {
  static nerova::testing::TestService* service = [] {
    auto* s = new nerova::testing::TestService();
    s->SetRecordRequests(false);
    s->RegisterHandler("bench.echo", [](const nerova::testing::SsoRequest& r) {
      return nerova::testing::SsoAnswer{0, "", r.body};
    });
    s->Start();
    return s;
  }();
  return *service;
}

class RawSsoClient {
 public:
  RawSsoClient() : socket_(io_) {
    socket_.connect({asio::ip::make_address_v4("127.0.0.1"), Service().sso_port()});
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }
  void Exchange(const std::string& body, int64_t count) {
    nerova::testing::TestUser user = Service().user();
    std::string batch, one;
    for (int64_t i = 0; i < count; ++i) {
      nerova::testing::SsoRequest r;
      r.leading = 6000;
      r.encrypt_type = 0;
      r.d2 = user.d2;
      r.fixed_20 = 20;
      r.tiny_id_text = std::to_string(user.tiny_id);
      r.sequence = ++sequence_;
      r.command = "bench.echo";
      r.trailer = "||A";
      r.body = body;
      nerova::testing::ServerSsoCodec::EncodeRequest(r, "", &one);
      batch += one;
    }
    asio::write(socket_, asio::buffer(batch));
    for (int64_t i = 0; i < count; ++i) {
      uint8_t head[4];
      asio::read(socket_, asio::buffer(head));
      uint32_t length = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) | (uint32_t{head[2]} << 8) | head[3];
      frame_.resize(length);
      std::memcpy(frame_.data(), head, 4);
      asio::read(socket_, asio::buffer(frame_.data() + 4, length - 4));
      nerova::testing::SsoResponseHead h;
      std::string answer;
      nerova::testing::ServerSsoCodec::DecodeResponse(frame_, "", &h, &answer);
    }
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string frame_;
  uint32_t sequence_ = 0;
};

void RoundTripOurs(benchmark::State& state) {
  RawSsoClient client;
  const std::string body(state.range(0), 'b');
  for (auto _ : state) client.Exchange(body, 1);
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
  state.SetItemsProcessed(state.iterations());
}

void InFlightOurs(benchmark::State& state) {
  RawSsoClient client;
  const std::string body(kInFlightBodySize, 'b');
  for (auto _ : state) client.Exchange(body, state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Register() {
  for (int64_t size : kSizes) {
    const std::string name = "round_trip/" + std::to_string(size);
    benchmark::RegisterBenchmark((name + "/ours").c_str(), RoundTripOurs)->Arg(size)->UseRealTime()->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark((name + "/peer").c_str(), RoundTripPeer)->Arg(size)->UseRealTime()->Unit(benchmark::kNanosecond);
  }
  for (int64_t n : kInFlight) {
    const std::string name = "in_flight/" + std::to_string(n);
    benchmark::RegisterBenchmark((name + "/ours").c_str(), InFlightOurs)->Arg(n)->UseRealTime()->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark((name + "/peer").c_str(), InFlightPeer)->Arg(n)->UseRealTime()->Unit(benchmark::kNanosecond);
  }
}

}  // namespace

// Adds to the time ratios: rates as fractions of the peer's (the goals'
// terms) and the cost per request at each depth of requests in flight.
class TransportReporter : public nerova::bench::RatioReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    RatioReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    RatioReporter::Finalize();
    std::printf("\nrate of ours as a fraction of the plain echo's (goal: >= 0.5 small, >= 0.8 for 1 MB):\n");
    for (int64_t size : kSizes) {
      const std::string name = "round_trip/" + std::to_string(size);
      double ours = Time(name + "/ours"), peer = Time(name + "/peer");
      if (ours > 0 && peer > 0) {
        std::printf("  %-28s %6.2f  (ours %.0f round trips/s, %.1f MB/s each way)\n", name.c_str(), peer / ours,
                    1e9 / ours, size * 1e9 / ours / 1e6);
      }
    }
    std::printf("\ncost per request with n in flight (goal: flat from 10 to 10,000):\n");
    for (int64_t n : kInFlight) {
      const std::string name = "in_flight/" + std::to_string(n);
      double ours = Time(name + "/ours"), peer = Time(name + "/peer");
      if (ours > 0) {
        std::printf("  %-28s ours %8.0f ns/request   peer %8.0f ns/request\n", name.c_str(), ours / n,
                    peer > 0 ? peer / n : 0.0);
      }
    }
  }

 private:
  // Real time in ns of one iteration of |name|, 0 when it did not run.
  double Time(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }
  std::map<std::string, double> times_;
};

int main(int argc, char** argv) {
  if (std::getenv("BENCH_MALLOPT")) {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
  }
  Register();
  ::benchmark::Initialize(&argc, argv);
  TransportReporter reporter;
  ::benchmark::RunSpecifiedBenchmarks(&reporter);
  ::benchmark::Shutdown();
  return 0;
}
