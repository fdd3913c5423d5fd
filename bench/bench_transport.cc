// Transport over loopback: request/answer round trips through our client
// stack (PacketProcessor + TcpChannel, SSO packets of encrypt type 0)
// against the local test service (an echo handler), beside a plain
// TCP echo (plain Asio client and server, length-prefixed frames, the same
// sizes on the same machine) measured in the same run.
//
//   round_trip/<size>/{ours,peer,framed}: one request in flight, answered
//     before the next; round trips per second and bytes per second (both
//     ways). The peer echoes bytes as they arrive; "framed" is the same
//     plain echo answering each frame once it has wholly arrived;
//     "framed_channel_buffers" is that echo with the client socket buffer
//     sizes our channel sets, instead of the kernel's self-tuning ones.
//   in_flight/<n>/{ours,peer}: n requests sent back to back, then all
//     answers matched; the cost per request is printed.
//
// After the run: the rate ratio ours/peer for every size (goal: >= 0.5 for
// small bodies, >= 0.8 throughput for 1 MB) and the cost per request from
// 10 to 10,000 in flight (goal: flat).
//
// Every benchmark runs kRepetitions times and the ratios use the medians:
// on a shared virtual machine single runs of the same binary differ by a
// third.
//
// BENCH_MALLOPT=1 keeps large buffers on the heap (mmap threshold 64 MiB).
// By default glibc may give freed large buffers back to the kernel, and on a
// virtual machine the page faults of taking them again outweigh the copying.
// The client reuses its large buffers and the plain echo makes none, but the
// test service still allocates a body per request.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "bench/support/ratio_reporter.h"
#include "core/model/settings/network_info.h"
#include "core/network/channel/channel_factory.h"
#include "core/network/channel/tcp_channel.h"
#include "core/network/packet/packet_processor.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/net/ip_endpoint.h"
#include "testing/server/test_service.h"
#include "testing/support/null_packet_processor_delegate.h"
#include "testing/support/task_environment.h"

namespace {

// 1 MB is 1,000,000 bytes: a body of 1 MiB would not fit the client's 1 MiB
// packet limit once its heads are added.
constexpr int64_t kSizes[] = {100, 10 * 1024, 1000 * 1000};
constexpr int64_t kInFlight[] = {10, 1000, 10000};
constexpr int64_t kInFlightBodySize = 100;
constexpr int kRepetitions = 5;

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

// Echoes whole frames: reads one u32-length-prefixed frame to its end, then
// writes it back. Like a request/answer server, it cannot answer a frame
// before the frame has arrived, so a large frame crosses the loopback twice
// in turn; the byte-streaming echo above overlaps the two directions.
class PlainFramedEchoSession : public std::enable_shared_from_this<PlainFramedEchoSession> {
 public:
  explicit PlainFramedEchoSession(asio::ip::tcp::socket socket) : socket_(std::move(socket)), frame_(4) {
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }
  void Start() {
    frame_.resize(4);
    asio::async_read(socket_, asio::buffer(frame_.data(), 4), [self = shared_from_this()](const asio::error_code& e, size_t) {
      if (e) return;
      const auto* b = reinterpret_cast<const uint8_t*>(self->frame_.data());
      const uint32_t length = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
      if (length < 4) return;
      self->frame_.resize(length);
      asio::async_read(self->socket_, asio::buffer(self->frame_.data() + 4, length - 4),
                       [self](const asio::error_code& e, size_t) {
                         if (e) return;
                         asio::async_write(self->socket_, asio::buffer(self->frame_),
                                           [self](const asio::error_code& e, size_t) {
                                             if (!e) self->Start();
                                           });
                       });
    });
  }

 private:
  asio::ip::tcp::socket socket_;
  std::vector<char> frame_;
};

template <typename Session>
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
      if (!e) std::make_shared<Session>(std::move(socket))->Start();
      Accept();
    });
  }
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

class PlainClient {
 public:
  // |channel_buffers|: the socket buffer sizes our channel sets (48 KiB
  // send, 64 KiB receive) instead of the kernel's self-tuning ones.
  explicit PlainClient(uint16_t port, bool channel_buffers = false) : socket_(io_) {
    if (channel_buffers) {
      socket_.open(asio::ip::tcp::v4());
      socket_.set_option(asio::socket_base::send_buffer_size(TcpChannel::kSendBufferSize));
      socket_.set_option(asio::socket_base::receive_buffer_size(TcpChannel::kReceiveBufferSize));
    }
    socket_.connect({asio::ip::make_address_v4("127.0.0.1"), port});
    socket_.set_option(asio::ip::tcp::no_delay(true));
  }
  // Makes the |count| frames of |body| bytes that Exchange sends.
  void Prepare(const std::string& body, int64_t count) {
    std::string frame(4 + body.size(), '\0');
    const uint32_t length = static_cast<uint32_t>(frame.size());
    for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>(length >> (24 - 8 * i));
    std::memcpy(frame.data() + 4, body.data(), body.size());
    batch_.clear();
    for (int64_t i = 0; i < count; ++i) batch_ += frame;
    answer_.resize(batch_.size());
  }
  // Sends the prepared frames, then reads their echoes.
  void Exchange() {
    asio::write(socket_, asio::buffer(batch_));
    asio::read(socket_, asio::buffer(answer_));
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string batch_;
  std::string answer_;
};

PlainEchoServer<PlainEchoSession>& Peer() {
  static auto* server = new PlainEchoServer<PlainEchoSession>();
  return *server;
}

PlainEchoServer<PlainFramedEchoSession>& FramedPeer() {
  static auto* server = new PlainEchoServer<PlainFramedEchoSession>();
  return *server;
}

// One plain round trip of range(0) bytes per iteration.
void RoundTripPlain(benchmark::State& state, uint16_t port, bool channel_buffers) {
  PlainClient client(port, channel_buffers);
  client.Prepare(std::string(state.range(0), 'b'), 1);
  for (auto _ : state) client.Exchange();
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
  state.SetItemsProcessed(state.iterations());
}

void RoundTripPeer(benchmark::State& state) { RoundTripPlain(state, Peer().port(), false); }
void RoundTripFramed(benchmark::State& state) { RoundTripPlain(state, FramedPeer().port(), false); }
void RoundTripFramedChannelBuffers(benchmark::State& state) { RoundTripPlain(state, FramedPeer().port(), true); }

void InFlightPeer(benchmark::State& state) {
  PlainClient client(Peer().port());
  client.Prepare(std::string(kInFlightBodySize, 'b'), state.range(0));
  for (auto _ : state) client.Exchange();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// ---------------------------------------------------------------------------
nerova::testing::TestService& Service() {
  static nerova::testing::TestService* service = [] {
    auto* s = new nerova::testing::TestService();
    s->SetRecordRequests(false);
    s->RegisterHandler("bench.echo", [](nerova::testing::SsoRequest& r) {
      return nerova::testing::SsoAnswer{0, "", std::move(r.body)};
    });
    s->Start();
    return s;
  }();
  return *service;
}

// Our client stack on the benchmark thread: a long-connection TcpChannel
// (connected with its "OS.Hello" ping) feeding a PacketProcessor, run by a
// task environment whose loop also drives the sockets.
class ClientStack : public nerova::testing::NullPacketProcessorDelegate {
 public:
  ClientStack() {
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetFileWriter([](const std::string&, std::string_view) { return true; });
    im::NetworkInfo network;
    network.network_status = 2;
    config->SetNetworkInfo(network);
    // Encrypt type 0, like the plain echo: the transport's own cost.
    nerova::testing::TestUser user = Service().user();
    user.encrypt_type = 0;
    Service().SetUser(user);
    config->SetLoginUserTicket(Service().MakeLoginTicket());

    channel_ = ChannelFactory::GetInstance()->CreateChannel(false, true);
    bool connected = false;
    channel_->Connect(net::IPEndPoint(net::IPAddress::IPv4Localhost(), Service().sso_port()),
                      base::BindOnce(
                          [](bool* out, uint32_t, bool, int32_t code, const std::string&) { *out = code == 0; },
                          &connected));
    env_.RunUntil([&] { return connected; });
    processor_.SetDelegate(this);
    processor_.SetChannel(channel_);
  }
  ~ClientStack() override {
    processor_.Clear();
    env_.RunUntilIdle();
  }

  // Sends |count| requests of |body| and waits for every answer.
  void Exchange(const im::basic::NQCopyOnWriteBuffer& body, int64_t count) {
    int64_t answered = 0;
    int64_t failed = 0;
    for (int64_t i = 0; i < count; ++i) {
      auto packet = std::make_unique<SsoPacket>();
      packet->SetCommand("bench.echo");
      packet->SetBody(body);
      processor_.Send(std::move(packet), base::BindOnce(
                                             [](int64_t* n, int64_t* failures, int32_t code, const std::string&,
                                                im::basic::NQCopyOnWriteBuffer) {
                                               ++*n;
                                               if (code != 0) ++*failures;
                                             },
                                             &answered, &failed));
    }
    // The loop the logic thread runs in the product (io_context handlers and
    // the posted tasks they wake), without the test harness' polling.
    asio::io_context& io = env_.runner()->io_context();
    if (io.stopped()) io.restart();
    auto work = asio::make_work_guard(io);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (answered < count && io.run_one_until(deadline) > 0) {
    }
    if (answered != count || failed != 0) {
      std::fprintf(stderr, "bench_transport: %lld of %lld answered, %lld failed\n", static_cast<long long>(answered),
                   static_cast<long long>(count), static_cast<long long>(failed));
    }
  }

 private:
  base::test::TaskEnvironment env_;
  ChannelPtr channel_;
  PacketProcessor processor_;
};

void RoundTripOurs(benchmark::State& state) {
  ClientStack client;
  const std::string bytes(state.range(0), 'b');
  const im::basic::NQCopyOnWriteBuffer body(bytes.data(), bytes.size());
  for (auto _ : state) client.Exchange(body, 1);
  state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
  state.SetItemsProcessed(state.iterations());
}

void InFlightOurs(benchmark::State& state) {
  ClientStack client;
  const std::string bytes(kInFlightBodySize, 'b');
  const im::basic::NQCopyOnWriteBuffer body(bytes.data(), bytes.size());
  for (auto _ : state) client.Exchange(body, state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Register() {
  auto add = [](const std::string& name, void (*function)(benchmark::State&), int64_t arg) {
    benchmark::RegisterBenchmark(name.c_str(), function)
        ->Arg(arg)
        ->UseRealTime()
        ->Unit(benchmark::kNanosecond)
        ->Repetitions(kRepetitions);
  };
  for (int64_t size : kSizes) {
    const std::string name = "round_trip/" + std::to_string(size);
    add(name + "/ours", RoundTripOurs, size);
    add(name + "/peer", RoundTripPeer, size);
    add(name + "/framed", RoundTripFramed, size);
    add(name + "/framed_channel_buffers", RoundTripFramedChannelBuffers, size);
  }
  for (int64_t n : kInFlight) {
    const std::string name = "in_flight/" + std::to_string(n);
    add(name + "/ours", InFlightOurs, n);
    add(name + "/peer", InFlightPeer, n);
  }
}

}  // namespace

// Adds to the time ratios: rates as fractions of the peer's (the goals'
// terms) and the cost per request at each depth of requests in flight.
class TransportReporter : public nerova::bench::RatioReporter {
 public:
  void Finalize() override {
    RatioReporter::Finalize();
    std::printf("\nrate of ours as a fraction of the plain echo's (goal: >= 0.5 small, >= 0.8 for 1 MB);\n"
                "streaming: the echo that returns bytes as they come; framed: the echo that returns a\n"
                "frame once it has all come, as any request/answer server must; same buffers: the framed\n"
                "echo with the client socket buffer sizes our channel sets:\n");
    for (int64_t size : kSizes) {
      const std::string name = "round_trip/" + std::to_string(size);
      double ours = Time(name + "/ours"), peer = Time(name + "/peer"), framed = Time(name + "/framed"),
             same = Time(name + "/framed_channel_buffers");
      if (ours > 0 && peer > 0 && framed > 0 && same > 0) {
        std::printf("  %-20s streaming %5.2f  framed %5.2f  same buffers %5.2f  (ours %.0f round trips/s, %.1f MB/s "
                    "each way)\n",
                    name.c_str(), peer / ours, framed / ours, same / ours, 1e9 / ours, size * 1e9 / ours / 1e6);
      }
    }
    if (!std::getenv("BENCH_MALLOPT")) {
      std::printf("  (default malloc; BENCH_MALLOPT=1 keeps large buffers on the heap)\n");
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
  // Real time in ns of one iteration of |name| (the median of its runs), 0
  // when it did not run.
  double Time(const std::string& name) const { return MedianByFunction(name); }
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
