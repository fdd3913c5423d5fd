// The fault relay on its own: frames through it between a client socket and
// a server socket of the test, both on 127.0.0.1.
#include "testing/fault_relay/fault_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using nerova::testing::FaultRelay;

std::string Frame(uint32_t body_size, char fill) {
  std::string frame(4 + body_size, fill);
  const uint32_t length = 4 + body_size;
  frame[0] = static_cast<char>(length >> 24);
  frame[1] = static_cast<char>(length >> 16);
  frame[2] = static_cast<char>(length >> 8);
  frame[3] = static_cast<char>(length);
  return frame;
}

// A listening socket on 127.0.0.1 that accepts one connection on its own
// thread and either echoes it or keeps everything it reads until the peer
// closes.
class TestServer {
 public:
  explicit TestServer(bool echo) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fd_, 1);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, echo] {
      int peer = accept(fd_, nullptr, nullptr);
      char buffer[65536];
      ssize_t n;
      while (peer >= 0 && (n = recv(peer, buffer, sizeof(buffer), 0)) > 0) {
        if (echo) {
          send(peer, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
        } else {
          received_.append(buffer, static_cast<size_t>(n));
        }
      }
      if (peer >= 0) close(peer);
    });
  }
  ~TestServer() {
    shutdown(fd_, SHUT_RDWR);
    thread_.join();
    close(fd_);
  }
  uint16_t port() const { return port_; }
  // Everything read, once the connection ended.
  const std::string& Finish() {
    thread_.join();
    thread_ = std::thread([] {});
    return received_;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::string received_;
  std::thread thread_;
};

int Connect(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  return fd;
}

// Writes |bytes| to |fd| and reads as many back from the echoing server.
std::string RoundTrip(int fd, const std::string& bytes) {
  EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  std::string echoed;
  char buffer[64];
  while (echoed.size() < bytes.size()) {
    const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      ADD_FAILURE() << "the connection ended after " << echoed.size() << " bytes";
      break;
    }
    echoed.append(buffer, static_cast<size_t>(n));
  }
  return echoed;
}

// Sends |bytes| through a relay with |options| to a keeping server, in
// writes of odd sizes that cut frames and length fields apart, and returns
// what the server read.
std::string ThroughRelay(FaultRelay::Options options, const std::string& bytes, FaultRelay::Stats* stats = nullptr) {
  TestServer server(/*echo=*/false);
  options.target_port = server.port();
  FaultRelay relay(options);
  EXPECT_TRUE(relay.ok()) << relay.error();
  int fd = Connect(relay.port());
  for (size_t at = 0, step = 1; at < bytes.size(); at += step, step = step % 997 + 3) {
    const size_t size = std::min(step, bytes.size() - at);
    EXPECT_EQ(send(fd, bytes.data() + at, size, MSG_NOSIGNAL), static_cast<ssize_t>(size));
  }
  shutdown(fd, SHUT_WR);
  std::string received = server.Finish();
  close(fd);
  if (stats != nullptr) *stats = relay.stats();
  return received;
}

// The frames of |bytes|, sorted (a frame held back for reordering may go
// out after the next one or at its time, as the reads fall); a tail that
// is not a whole frame last.
std::vector<std::string> SortedFrames(const std::string& bytes) {
  std::vector<std::string> frames;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    const size_t length = (static_cast<size_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    if (length < 4 || at + length > bytes.size()) break;
    frames.push_back(bytes.substr(at, length));
    at += length;
  }
  std::sort(frames.begin(), frames.end());
  if (at < bytes.size()) frames.push_back("tail:" + bytes.substr(at));
  return frames;
}

std::string ManyFrames() {
  std::string bytes;
  for (uint32_t i = 0; i < 300; ++i) bytes += Frame(i * 37 % 2000, static_cast<char>('a' + i % 26));
  return bytes;
}

TEST(FaultRelayTest, WithoutFaultsTheStreamPassesWholeAndTheSameSeedDamagesItTheSameWay) {
  const std::string bytes = ManyFrames();
  FaultRelay::Options options;
  options.seed = 7;
  EXPECT_EQ(ThroughRelay(options, bytes), bytes);

  options.faults.duplicate = 0.2;
  options.faults.reorder = 0.2;
  options.faults.garbage = 0.1;
  options.faults.bit_flip = 0.1;
  FaultRelay::Stats stats;
  const std::string damaged = ThroughRelay(options, bytes, &stats);
  EXPECT_NE(damaged, bytes);
  for (uint64_t count : {stats.duplicated, stats.reordered, stats.garbage, stats.bit_flips}) EXPECT_GT(count, 0u);
  EXPECT_EQ(stats.frames, 300u);
  // Every fault keeps the framing: the output is whole frames, as many as
  // went in plus the copies and the junk; the same seed gives the same.
  const std::vector<std::string> frames = SortedFrames(damaged);
  EXPECT_EQ(frames.size(), 300u + stats.duplicated + stats.garbage);
  EXPECT_EQ(frames.back().rfind("tail:", 0), std::string::npos);
  EXPECT_EQ(SortedFrames(ThroughRelay(options, bytes)), frames);
  options.seed = 8;
  EXPECT_NE(SortedFrames(ThroughRelay(options, bytes)), frames);
}

TEST(FaultRelayTest, ALyingLengthGoesToTheNextFrameOfItsDirectionOnly) {
  TestServer server(/*echo=*/true);
  FaultRelay::Options options;
  options.target_port = server.port();
  FaultRelay relay(options);
  ASSERT_TRUE(relay.ok());
  relay.CorruptNextLength(FaultRelay::Direction::kToClient, 0x00200000);
  int fd = Connect(relay.port());
  const std::string frame = Frame(10, 'x');
  const std::string twice = frame + frame;
  const std::string echoed = RoundTrip(fd, twice);
  // To the server both went whole; back, the first says 2 MiB.
  EXPECT_EQ(echoed.substr(0, 4), std::string("\x00\x20\x00\x00", 4));
  EXPECT_EQ(echoed.substr(4), twice.substr(4));
  close(fd);
}

TEST(FaultRelayTest, TheDelayHoldsEachWay) {
  TestServer server(/*echo=*/true);
  FaultRelay::Options options;
  options.target_port = server.port();
  options.delay_ms = 40;
  FaultRelay relay(options);
  ASSERT_TRUE(relay.ok());
  int fd = Connect(relay.port());
  const std::string frame = Frame(20, 'd');
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RoundTrip(fd, frame), frame);
    // A lower bound only: the delay is added on both ways.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));
  }
  close(fd);
}

// A plan set just before a frame is written damages that frame, however
// the relay's thread is woken: for the change, for the frame, or for both.
TEST(FaultRelayTest, APlanSetBeforeAFrameIsWrittenMeetsThatFrame) {
  TestServer server(/*echo=*/true);
  FaultRelay::Options options;
  options.target_port = server.port();
  FaultRelay relay(options);
  ASSERT_TRUE(relay.ok());
  int fd = Connect(relay.port());
  const std::string frame = Frame(16, 'p');
  FaultRelay::FaultPlan flip_once;
  flip_once.bit_flip = 1;
  flip_once.limit = 1;
  flip_once.direction = FaultRelay::Direction::kToServer;
  for (int round = 0; round < 200; ++round) {
    relay.SetFaults(flip_once);
    const std::string echoed = RoundTrip(fd, frame);
    ASSERT_EQ(echoed.size(), frame.size());
    ASSERT_NE(echoed, frame) << "round " << round;
    ASSERT_EQ(relay.stats().bit_flips, static_cast<uint64_t>(round + 1));
  }
  close(fd);
}

// One read of a timed stream: when it came and the bytes so far.
struct Arrival {
  std::chrono::steady_clock::time_point at;
  size_t total;
};

// Reads from |fd| until |size| bytes came, the connection ended or
// |deadline| passed; the bytes, and each read's arrival.
std::string ReadTimed(int fd, size_t size, std::chrono::steady_clock::time_point deadline,
                      std::vector<Arrival>* arrivals) {
  std::string bytes;
  char buffer[65536];
  while (bytes.size() < size) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = recv(fd, buffer, std::min(sizeof(buffer), size - bytes.size()), 0);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    if (arrivals != nullptr) arrivals->push_back({std::chrono::steady_clock::now(), bytes.size()});
  }
  return bytes;
}

// A throttled direction never goes faster than its rate, counted from
// before the connection was made: by any moment at most one slice (a tenth
// of a second's worth) more than the rate allows. The rate stays on after
// a heal. Only lower bounds on time are checked: a loaded machine makes
// the bytes later, never earlier.
TEST(FaultRelayTest, ARateHoldsItsDirectionToItsBytesPerSecond) {
  constexpr uint32_t kRate = 40000;
  for (FaultRelay::Direction direction : {FaultRelay::Direction::kToServer, FaultRelay::Direction::kToClient}) {
    SCOPED_TRACE(direction == FaultRelay::Direction::kToServer ? "to server" : "to client");
    TestServer server(/*echo=*/true);
    FaultRelay::Options options;
    options.target_port = server.port();
    FaultRelay relay(options);
    ASSERT_TRUE(relay.ok());
    relay.SetRate(direction, kRate);
    relay.Heal();
    std::string bytes;
    for (char fill : {'r', 's', 't'}) bytes += Frame(8000 - 4, fill);
    const auto start = std::chrono::steady_clock::now();
    int fd = Connect(relay.port());
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    std::vector<Arrival> arrivals;
    EXPECT_EQ(ReadTimed(fd, bytes.size(), start + std::chrono::seconds(20), &arrivals), bytes);
    for (const Arrival& arrival : arrivals) {
      const double seconds = std::chrono::duration<double>(arrival.at - start).count();
      EXPECT_LE(static_cast<double>(arrival.total), kRate / 10 + kRate * seconds) << "after " << seconds << " s";
    }
    close(fd);
  }
}

TEST(FaultRelayTest, ARateLiftedLetsTheRestGo) {
  TestServer server(/*echo=*/true);
  FaultRelay::Options options;
  options.target_port = server.port();
  // 60 KB would take a minute.
  options.rate_to_client = 1000;
  FaultRelay relay(options);
  ASSERT_TRUE(relay.ok());
  int fd = Connect(relay.port());
  const std::string bytes = Frame(60000, 'l');
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::string received = ReadTimed(fd, 1, deadline, nullptr);
  ASSERT_EQ(received.size(), 1u);
  relay.SetRate(FaultRelay::Direction::kToClient, 0);
  received += ReadTimed(fd, bytes.size() - 1, deadline, nullptr);
  EXPECT_EQ(received, bytes);
  close(fd);
}

}  // namespace
