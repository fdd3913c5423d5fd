// The long connection against a server that floods it, on a real logic
// thread: a loopback peer answers the ping and then writes frames without
// pause (bounded in count and time) from a thread of its own.
//
// What the flood must not do is told by order, not by time: a task posted to
// the logic thread between two received packets runs before more than a few
// turns' share of packets has been handled (the transport handles at most
// PacketProcessor::kMaxPacketsPerTurn packets per turn of the loop, then lets
// the other tasks run), while the flood goes on; and Close, posted the same
// way while the server writes, handles no further packet and does not wait
// for the flood to end.
#include <poll.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/network/connection/long_connection_listener.h"
#include "core/network/packet/packet_processor.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/waitable_event.h"
#include "testing/server/server_sso_codec.h"
#include "testing/server/test_service.h"
#include "testing/support/service_config.h"
#include "tests/network/loopback_peer.h"
#include "tests/network/server_config_scope.h"

namespace {

using Clock = std::chrono::steady_clock;
using nerova::testing::LoopbackListener;
using nerova::testing::LoopbackPeer;
using nerova::testing::ServerSsoCodec;
using nerova::testing::SsoResponseHead;
using nerova::testing::TestService;
using nerova::testing::TestUser;

// Packets the transport may handle between the post of a task and its run:
// the rest of the turn that posted it, and one read that completed
// meanwhile.
constexpr size_t kMaxPacketsBeforeATask = 2 * PacketProcessor::kMaxPacketsPerTurn;
// The peer's flood ends by itself after this many chunks or this long; the
// tests end it far earlier (a close, or TearDown).
constexpr int kMaxFloodChunks = 40000;
constexpr auto kMaxFloodTime = std::chrono::seconds(60);
constexpr int kProbes = 20;
// How long a wait for an event may take before the test gives up on it (a
// hang, not a measure of speed).
constexpr base::TimeDelta kWaitLimit = base::TimeDelta::FromSeconds(30);

// Counts the packets the long connection hands on (pushes, or undecodable
// packets), and runs a task between two of them when asked. Called on the
// logic thread; the counters are read from the test's.
class PacketCounter : public LongConnectionListener {
 public:
  // Signalled when the |count|-th packet arrives.
  static constexpr size_t kBusyCount = 2000;

  void OnConnecting() override {}
  void OnConnectSuccess() override { connected.Signal(); }
  void OnConnectFailed(int32_t, const std::string&) override {}
  void OnConnectionClosed() override {}
  void OnUserSigExpired() override {}
  void OnReceivePush(const std::string&, const im::basic::NQCopyOnWriteBuffer&) override { Count(); }
  void OnUndecodablePacket() override { Count(); }

  // The next packet posts |task| to the logic thread; |*posted_at| is the
  // number of packets handled when it was posted. From the test's thread,
  // one at a time.
  void PostBetweenPackets(std::function<void()> task, size_t* posted_at) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = std::move(task);
    posted_at_ = posted_at;
  }

  base::WaitableEvent connected;
  base::WaitableEvent busy;
  std::atomic<size_t> packets{0};

 private:
  void Count() {
    const size_t count = ++packets;
    if (count == kBusyCount) busy.Signal();
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!pending_) return;
      task = std::move(pending_);
      pending_ = nullptr;
      *posted_at_ = count;
    }
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE, base::BindOnce([](std::function<void()> t) { t(); }, std::move(task)));
  }

  std::mutex mutex_;
  std::function<void()> pending_;  // guarded by mutex_
  size_t* posted_at_ = nullptr;    // guarded by mutex_
};

// Counts the error lines that contain |text|.
class ErrorLineCounter : public im::IMLogObserver {
 public:
  explicit ErrorLineCounter(std::string text) : text_(std::move(text)) {
    Logger* logger = Logger::GetInstance();
    saved_level_ = logger->log_level();
    logger->SetConsoleLogEnabled(false);
    logger->SetLogLevel(kLogError);
    logger->SetLogObserver(this);
  }
  ~ErrorLineCounter() override {
    Logger* logger = Logger::GetInstance();
    logger->SetLogObserver(nullptr);
    logger->SetLogLevel(saved_level_);
    logger->SetConsoleLogEnabled(true);
  }
  void OnLog(int, const std::string& line) override {
    if (line.find(text_) != std::string::npos) ++count;
  }
  std::atomic<int> count{0};

 private:
  const std::string text_;
  int saved_level_ = 0;
};

// Runs |task| on |runner| and waits for it to end.
void RunOn(const scoped_refptr<base::SingleThreadTaskRunner>& runner, std::function<void()> task) {
  base::WaitableEvent done;
  runner->PostTask(FROM_HERE, base::BindOnce(
                                  [](std::function<void()>* t, base::WaitableEvent* d) {
                                    (*t)();
                                    d->Signal();
                                  },
                                  &task, &done));
  done.Wait();
}

class FloodingServerTest : public ::testing::Test {
 protected:
  // How the peer's flood ended.
  enum class FloodEnd { kRunning, kClientClosed, kStopped, kBound };

  void SetUp() override {
    ASSERT_TRUE(listener_.ok());
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetLoginUserTicket(service_.MakeLoginTicket());
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", listener_.port())};
    config->SetCustomServerInfo(custom);
    im::NetworkInfo network;
    network.network_status = 2;
    config->SetNetworkInfo(network);
    ASSERT_TRUE(logic_.StartAndWaitForTesting());
    runner_ = logic_.task_runner();
  }

  void TearDown() override {
    StopFlood();
    RunOn(runner_, [this] { connection_.reset(); });
    logic_.Stop();
    nerova::testing::UnpointConfig();
  }

  // Opens the long connection and answers its ping.
  void Connect() {
    RunOn(runner_, [this] {
      connection_ = std::make_unique<LongConnection>();
      connection_->AddListener(&counter_);
      connection_->Open();
    });
    ASSERT_TRUE(nerova::testing::WaitReadable(listener_.fd(), 10000));
    peer_ = listener_.TryAccept();
    ASSERT_NE(peer_, nullptr);
    while (peer_->received().size() < 26 && nerova::testing::WaitReadable(peer_->fd(), 10000) && peer_->Pull()) {
    }
    ASSERT_EQ(peer_->received().size(), 26u);
    ASSERT_TRUE(peer_->Send(ServerSsoCodec::EncodeLight(1, "OS.Hello", "", 0x7F000001)));
    ASSERT_TRUE(counter_.connected.TimedWait(kWaitLimit));
  }

  // Writes |chunk| again and again from a thread of its own until told to
  // stop, the client goes, or the bounds are reached.
  void StartFlood(std::string chunk) {
    flood_ = std::thread([this, chunk = std::move(chunk)] {
      const int fd = peer_->fd();
      const auto end = Clock::now() + kMaxFloodTime;
      for (int i = 0; i < kMaxFloodChunks; ++i) {
        size_t sent = 0;
        while (sent < chunk.size()) {
          if (stop_flood_) return flood_end_.store(FloodEnd::kStopped);
          if (Clock::now() >= end) return flood_end_.store(FloodEnd::kBound);
          const ssize_t n = ::send(fd, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, 50);
            continue;
          }
          return flood_end_.store(FloodEnd::kClientClosed);
        }
      }
      flood_end_ = FloodEnd::kBound;
    });
  }

  void StopFlood() {
    stop_flood_ = true;
    if (flood_.joinable()) flood_.join();
  }

  // What a task posted between packets saw when it ran. Shared with the
  // task, which may run after a wait that gave up.
  struct Probe {
    size_t posted_at = 0;
    size_t ran_at = 0;
    size_t after = 0;
    bool flood_running = false;
    base::WaitableEvent ran;
  };

  // Posts |work| between two packets; the probe records the packet counts
  // around it and whether the flood still went on when it started.
  std::shared_ptr<Probe> PostProbe(std::function<void()> work = nullptr) {
    auto probe = std::make_shared<Probe>();
    counter_.PostBetweenPackets(
        [this, probe, work = std::move(work)] {
          probe->ran_at = counter_.packets;
          probe->flood_running = flood_end_ == FloodEnd::kRunning;
          if (work) work();
          probe->after = counter_.packets;
          probe->ran.Signal();
        },
        &probe->posted_at);
    return probe;
  }

  // Posts kProbes tasks between packets, one after another, and expects
  // each to run before more than kMaxPacketsBeforeATask further packets
  // were handled, with the flood still going.
  void ExpectTasksRunBetweenPackets() {
    for (int i = 0; i < kProbes; ++i) {
      SCOPED_TRACE(i);
      const std::shared_ptr<Probe> probe = PostProbe();
      ASSERT_TRUE(probe->ran.TimedWait(kWaitLimit)) << "no packet arrived, or the task never ran";
      EXPECT_LE(probe->ran_at - probe->posted_at, kMaxPacketsBeforeATask);
      EXPECT_TRUE(probe->flood_running);
    }
  }

  // Posts Close between packets, while the peer writes, and expects it to
  // handle no further packet and to return without waiting for the flood:
  // the flood then ends because the client closed, not at its bounds.
  void ExpectCloseLeavesTheFloodAlone() {
    const std::shared_ptr<Probe> probe = PostProbe([this] { connection_->Close(); });
    ASSERT_TRUE(probe->ran.TimedWait(kWaitLimit));
    EXPECT_LE(probe->ran_at - probe->posted_at, kMaxPacketsBeforeATask);
    EXPECT_EQ(probe->after, probe->ran_at);
    EXPECT_TRUE(probe->flood_running);
    if (flood_.joinable()) flood_.join();
    EXPECT_EQ(flood_end_, FloodEnd::kClientClosed);
  }

  // |count| push frames of this account's session, as the server writes
  // them.
  std::string Pushes(size_t count) const {
    const TestUser user = service_.user();
    std::string out;
    for (size_t i = 0; i < count; ++i) {
      SsoResponseHead head;
      head.encrypt_type = static_cast<uint8_t>(user.encrypt_type);
      head.tiny_id_text = std::to_string(user.tiny_id);
      head.sequence = static_cast<uint32_t>(100000 + i);
      head.command = "test.flood";
      std::string frame;
      EXPECT_TRUE(ServerSsoCodec::EncodeResponse(
          head, ServerSsoCodec::KeyFor(head.encrypt_type, user.d2_key), "x", &frame));
      out += frame;
    }
    return out;
  }

  nerova::testing::ServerConfigScope config_scope_;
  TestService service_;  // the account's world; never started
  LoopbackListener listener_;
  base::Thread logic_{"im_logic_thread"};
  scoped_refptr<base::SingleThreadTaskRunner> runner_;
  std::unique_ptr<LongConnection> connection_;
  PacketCounter counter_;
  std::unique_ptr<LoopbackPeer> peer_;
  std::thread flood_;
  std::atomic<bool> stop_flood_{false};
  std::atomic<FloodEnd> flood_end_{FloodEnd::kRunning};
};

TEST_F(FloodingServerTest, SmallPushesLeaveTheLogicThreadResponsiveAndCloseEndsPromptly) {
  Connect();
  StartFlood(Pushes(1000));
  // The client is busy with the flood before the probes start.
  ASSERT_TRUE(counter_.busy.TimedWait(kWaitLimit));
  ExpectTasksRunBetweenPackets();
  ExpectCloseLeavesTheFloodAlone();
}

TEST_F(FloodingServerTest, UndecodableFramesLeaveTheLogicThreadResponsiveWithBoundedLogLines) {
  LogRateLimiter::ResetAllForTesting();
  ErrorLineCounter decode_failures("receiver packet|decode packet failed");
  Connect();
  // Frames of 8 bytes whose light head cannot fit.
  std::string chunk;
  for (int i = 0; i < 8192; ++i) chunk += std::string("\0\0\0\x08" "abcd", 8);
  StartFlood(chunk);
  ASSERT_TRUE(counter_.busy.TimedWait(kWaitLimit));
  ExpectTasksRunBetweenPackets();
  ExpectCloseLeavesTheFloodAlone();
  // Thousands of bad frames were read, and a burst of lines was written.
  EXPECT_GE(counter_.packets, PacketCounter::kBusyCount);
  EXPECT_LE(decode_failures.count, static_cast<int>(LogRateLimiter::kDefaultBurst));
  EXPECT_GE(decode_failures.count, 1);
}

}  // namespace
