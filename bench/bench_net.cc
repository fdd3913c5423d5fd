// Loopback TCP throughput of net::TCPClientSocket against a plain Asio socket
// doing the same work on the same loop: each round writes 16 MiB in 64 KiB
// writes to a peer that reads and discards. The ratio line compares the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <asio/ip/tcp.hpp>
#include <asio/write.hpp>

#include "platform/base/bind.h"
#include "platform/net/drainable_io_buffer.h"
#include "platform/net/io_buffer_with_size.h"
#include "platform/net/net_errors.h"
#include "platform/net/tcp_client_socket.h"
#include "testing/support/task_environment.h"

namespace {

// kRoundBytes must stay a multiple of kChunk, here 256 chunks: both write loops subtract whole
// chunks, so a remainder would send more than the byte count assumes.
constexpr int kChunk = 64 * 1024;
constexpr int64_t kRoundBytes = 16 * 1024 * 1024;

// Accepts one connection and reads everything into a scratch buffer.
class DiscardingPeer {
 public:
  // Port 0 lets the system pick a free port, which port() reads back. Listening starts in the
  // constructor, so a client can connect before the accept handler has run.
  explicit DiscardingPeer(asio::io_context& io) : acceptor_(io), socket_(io), scratch_(256 * 1024) {
    asio::ip::tcp::endpoint endpoint(asio::ip::address_v4::loopback(), 0);
    acceptor_.open(endpoint.protocol());
    acceptor_.bind(endpoint);
    acceptor_.listen();
    // The handlers hold a bare this, so the peer must not move or go away while they are pending.
    // The benchmarks close the client socket and run the loop until idle before the peer is
    // destroyed.
    acceptor_.async_accept(socket_, [this](const std::error_code& error) {
      if (!error) ReadMore();
    });
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }
  int64_t received() const { return received_; }

 private:
  void ReadMore() {
    // Each read starts the next, and the chain ends at the first error, such as the end of the
    // stream. Bytes are counted before the error is looked at.
    socket_.async_read_some(asio::buffer(scratch_), [this](const std::error_code& error, std::size_t n) {
      received_ += static_cast<int64_t>(n);
      if (!error) ReadMore();
    });
  }

  asio::ip::tcp::acceptor acceptor_;
  asio::ip::tcp::socket socket_;
  std::vector<char> scratch_;
  int64_t received_ = 0;
};

// Bytes per second of the last run of each benchmark.
double g_ours = 0;
// Both stay 0 if a filter leaves the benchmark out; PrintRatio then prints nothing and cannot
// divide by zero.
double g_asio = 0;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintRatio() {
  if (g_ours > 0 && g_asio > 0) {
    std::printf("ratio TCPClientSocket / asio socket throughput: %.2f\n", g_ours / g_asio);
  }
}

// Writes |total| bytes with TCPClientSocket, one 64 KiB write at a time.
void WriteAll(base::test::TaskEnvironment& env, net::TCPClientSocket& socket,
              const base::scoped_refptr<net::IOBuffer>& chunk, int64_t total) {
  int64_t left = total;
  bool waiting = false;
  int result = 0;
  while (left > 0) {
    // A new wrapper starts at offset zero over the same chunk, so one buffer serves all writes.
    auto drain = base::MakeRefCounted<net::DrainableIOBuffer>(chunk, kChunk);
    while (drain->BytesRemaining() > 0) {
      // Set before Write, so that the callback can only clear it; setting it afterwards could
      // overwrite a completion.
      waiting = true;
      int rv = socket.Write(drain.get(), drain->BytesRemaining(),
                            base::BindOnce(
                                [](bool* w, int* r, int v) {
                                  *w = false;
                                  *r = v;
                                },
                                &waiting, &result));
      // The result then arrives through the callback. Turning the loop also runs the peer's reads,
      // which make room for the pending write.
      if (rv == net::ERR_IO_PENDING) {
        env.RunUntil([&] { return !waiting; });
        rv = result;
      }
      if (rv <= 0) return;
      // A write may take only part: after 40000 of 65536 bytes, the next Write offers the
      // remaining 25536.
      drain->DidConsume(rv);
    }
    left -= kChunk;
  }
}

void BM_TCPClientSocketWrite(benchmark::State& state) {
  base::test::TaskEnvironment env;
  // Client and peer share this one loop, so waiting on either side moves both forward.
  asio::io_context& io = env.runner()->io_context();
  DiscardingPeer peer(io);
  net::TCPClientSocket socket(
      net::AddressList(net::IPEndPoint(net::IPAddress::IPv4Localhost(), peer.port())));
  bool connected = false;
  int rv = socket.Connect(base::BindOnce([](bool* c, int) { *c = true; }, &connected));
  if (rv != net::ERR_IO_PENDING) connected = true;
  env.RunUntil([&] { return connected; });
  auto chunk = base::MakeRefCounted<net::IOBufferWithSize>(kChunk);
  // Own clock, started after connecting: it also covers the wait below for the peer to receive the
  // last bytes, which the benchmark's loop timing leaves out.
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) WriteAll(env, socket, chunk, kRoundBytes);
  int64_t sent = kRoundBytes * state.iterations();
  env.RunUntil([&] { return peer.received() >= sent; });
  g_ours = static_cast<double>(sent) / SecondsSince(start);
  state.SetBytesProcessed(sent);
  socket.Disconnect();
  // Lets the peer's last read see the closed connection while the peer still exists.
  env.RunUntilIdle();
}

void BM_AsioSocketWrite(benchmark::State& state) {
  base::test::TaskEnvironment env;
  asio::io_context& io = env.runner()->io_context();
  DiscardingPeer peer(io);
  asio::ip::tcp::socket socket(io);
  bool connected = false;
  socket.async_connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), peer.port()),
                       [&](const std::error_code&) { connected = true; });
  env.RunUntil([&] { return connected; });
  std::vector<char> chunk(kChunk);
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    int64_t left = kRoundBytes;
    while (left > 0) {
      bool done = false;
      // async_write deals with partial writes itself and completes after the whole chunk. The
      // handler refers to the local done, so the wait must end before the loop body does.
      asio::async_write(socket, asio::buffer(chunk), [&](const std::error_code&, std::size_t) { done = true; });
      env.RunUntil([&] { return done; });
      left -= kChunk;
    }
  }
  int64_t sent = kRoundBytes * state.iterations();
  // Same end point as in the other benchmark: 10 iterations wait for 160 MiB at the peer, so bytes
  // still in socket buffers do not count as sent early.
  env.RunUntil([&] { return peer.received() >= sent; });
  g_asio = static_cast<double>(sent) / SecondsSince(start);
  state.SetBytesProcessed(sent);
  std::error_code ignored;
  socket.close(ignored);
  env.RunUntilIdle();
}

}  // namespace

BENCHMARK(BM_AsioSocketWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TCPClientSocketWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Has to follow the run, which sets the two rates.
  PrintRatio();
  return 0;
}
