// The long connection against a server that floods it, on a real logic
// thread: a loopback peer answers the ping and then writes frames without
// pause (bounded in count and time) from a thread of its own, while the test
// measures how long a task posted to the logic thread waits, and how long
// Close takes.
//
// A task's wait is measured twice: in the logic thread's own CPU time, which
// is the work the transport did before the task ran (every probe must stay
// under the bound), and in real time, which also holds the time the busy
// machine did not run the thread at all (the median must stay under it).
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/network/connection/long_connection_listener.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread.h"
#include "platform/base/waitable_event.h"
#include "testing/server/server_sso_codec.h"
#include "testing/server/test_service.h"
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

// A posted task may wait this long while the server floods (see above).
constexpr auto kMaxTaskDelay = std::chrono::milliseconds(50);
// A probe that has not run after this counts as starved; the test stops
// probing (the flood would otherwise end before Close is tried).
constexpr base::TimeDelta kProbeGiveUp = base::TimeDelta::FromSeconds(1);
// Close, posted during the flood, returns within this.
constexpr base::TimeDelta kCloseDeadline = base::TimeDelta::FromSeconds(2);
// The peer's flood ends by itself after this many chunks or this long.
constexpr int kMaxFloodChunks = 40000;
constexpr auto kMaxFloodTime = std::chrono::seconds(8);
constexpr int kProbes = 20;
constexpr base::TimeDelta kWaitLimit = base::TimeDelta::FromSeconds(10);

// Called on the logic thread; read from the test's.
class PushCounter : public LongConnectionListener {
 public:
  // Signalled when the |count|-th push arrives.
  static constexpr size_t kBusyCount = 2000;

  void OnConnecting() override {}
  void OnConnectSuccess() override { connected.Signal(); }
  void OnConnectFailed(int32_t, const std::string&) override {}
  void OnConnectionClosed() override {}
  void OnUserSigExpired() override {}
  void OnReceivePush(const std::string&, const im::basic::NQCopyOnWriteBuffer&) override {
    if (++pushes == kBusyCount) busy.Signal();
  }

  base::WaitableEvent connected;
  base::WaitableEvent busy;
  std::atomic<size_t> pushes{0};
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

// CPU time used so far by the thread whose CPU clock is |clock|.
std::chrono::microseconds CpuTime(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                                std::chrono::nanoseconds(now.tv_nsec));
}

// How long the probes waited between their post and their start.
struct TaskDelays {
  std::chrono::microseconds longest_cpu{0};
  std::chrono::microseconds median_wall{0};
  std::chrono::microseconds longest_wall{0};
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
    RunOn(runner_, [this] { pthread_getcpuclockid(pthread_self(), &logic_cpu_); });
  }

  void TearDown() override {
    StopFlood();
    RunOn(runner_, [this] { connection_.reset(); });
    logic_.Stop();
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetCustomServerInfo(im::ServerInfoSetting());
    config->SetLoginUserTicket(SystemConfig::MakeEmptyTicket());
    config->SetNetworkInfo(im::NetworkInfo());
  }

  // Opens the long connection and answers its ping.
  void Connect() {
    RunOn(runner_, [this] {
      connection_ = std::make_unique<LongConnection>();
      connection_->AddListener(&listener_events_);
      connection_->Open();
    });
    ASSERT_TRUE(nerova::testing::WaitReadable(listener_.fd(), 10000));
    peer_ = listener_.TryAccept();
    ASSERT_NE(peer_, nullptr);
    while (peer_->received().size() < 26 && nerova::testing::WaitReadable(peer_->fd(), 10000) && peer_->Pull()) {
    }
    ASSERT_EQ(peer_->received().size(), 26u);
    ASSERT_TRUE(peer_->Send(ServerSsoCodec::EncodeLight(1, "OS.Hello", "", 0x7F000001)));
    ASSERT_TRUE(listener_events_.connected.TimedWait(kWaitLimit));
  }

  // Writes |chunk| again and again from a thread of its own until told to
  // stop, the client goes, or the bounds are reached. |flooded_| is
  // signalled once |signal_at| bytes are written.
  void StartFlood(std::string chunk, size_t signal_at = 0) {
    flood_ = std::thread([this, signal_at, chunk = std::move(chunk)] {
      const int fd = peer_->fd();
      const auto end = Clock::now() + kMaxFloodTime;
      for (int i = 0; i < kMaxFloodChunks && !stop_flood_ && Clock::now() < end; ++i) {
        size_t sent = 0;
        while (sent < chunk.size() && !stop_flood_ && Clock::now() < end) {
          const ssize_t n = ::send(fd, chunk.data() + sent, chunk.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
          if (n > 0) {
            sent += static_cast<size_t>(n);
            bytes_sent_ += static_cast<size_t>(n);
            if (signal_at != 0 && bytes_sent_ >= signal_at) flooded_.Signal();
            continue;
          }
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            pollfd wait{fd, POLLOUT, 0};
            ::poll(&wait, 1, 50);
            continue;
          }
          return;  // the client closed the connection
        }
      }
    });
  }

  void StopFlood() {
    stop_flood_ = true;
    if (flood_.joinable()) flood_.join();
  }

  // Posts kProbes tasks one after another and measures how long each waited
  // to start. A probe that does not start within kProbeGiveUp ends the
  // probing, counted with the time it waited so far.
  TaskDelays MeasureTaskDelays() {
    struct Probe {
      Clock::time_point started;
      std::chrono::microseconds started_cpu{0};
      base::WaitableEvent ran;
    };
    TaskDelays delays;
    std::vector<std::chrono::microseconds> walls;
    for (int i = 0; i < kProbes; ++i) {
      // Shared with the task, which may run after a probe that gave up.
      auto probe = std::make_shared<Probe>();
      const std::chrono::microseconds posted_cpu = CpuTime(logic_cpu_);
      const Clock::time_point posted = Clock::now();
      runner_->PostTask(FROM_HERE, base::BindOnce(
                                       [](std::shared_ptr<Probe> p) {
                                         p->started_cpu = CpuTime(CLOCK_THREAD_CPUTIME_ID);
                                         p->started = Clock::now();
                                         p->ran.Signal();
                                       },
                                       probe));
      const bool ran = probe->ran.TimedWait(kProbeGiveUp);
      const Clock::time_point started = ran ? probe->started : Clock::now();
      const std::chrono::microseconds started_cpu = ran ? probe->started_cpu : CpuTime(logic_cpu_);
      walls.push_back(std::chrono::duration_cast<std::chrono::microseconds>(started - posted));
      delays.longest_cpu = std::max(delays.longest_cpu, started_cpu - posted_cpu);
      if (!ran) break;
    }
    std::sort(walls.begin(), walls.end());
    delays.median_wall = walls[walls.size() / 2];
    delays.longest_wall = walls.back();
    return delays;
  }

  void ExpectResponsive(const TaskDelays& delays) {
    EXPECT_LT(delays.longest_cpu, kMaxTaskDelay) << delays.longest_cpu.count() << " us of work";
    EXPECT_LT(delays.median_wall, kMaxTaskDelay)
        << delays.median_wall.count() << " us median, " << delays.longest_wall.count() << " us at most";
  }

  // Closes the long connection from a posted task; true when Close has
  // returned within the deadline.
  bool CloseWithinDeadline() {
    auto closed = std::make_shared<base::WaitableEvent>();
    runner_->PostTask(FROM_HERE, base::BindOnce(
                                     [](LongConnection* connection, std::shared_ptr<base::WaitableEvent> done) {
                                       connection->Close();
                                       done->Signal();
                                     },
                                     connection_.get(), closed));
    const bool in_time = closed->TimedWait(kCloseDeadline);
    // Without the bound the flood ends by itself and Close then runs.
    if (!in_time) StopFlood();
    closed->Wait();
    return in_time;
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
  // The logic thread's CPU-time clock.
  clockid_t logic_cpu_{};
  std::unique_ptr<LongConnection> connection_;
  PushCounter listener_events_;
  std::unique_ptr<LoopbackPeer> peer_;
  std::thread flood_;
  std::atomic<bool> stop_flood_{false};
  std::atomic<size_t> bytes_sent_{0};
  base::WaitableEvent flooded_;
};

TEST_F(FloodingServerTest, SmallPushesLeaveTheLogicThreadResponsiveAndCloseEndsPromptly) {
  Connect();
  StartFlood(Pushes(1000));
  // The client is busy with the flood before the probes start.
  ASSERT_TRUE(listener_events_.busy.TimedWait(kWaitLimit));

  const size_t before = listener_events_.pushes;
  ExpectResponsive(MeasureTaskDelays());
  // The flood went on meanwhile.
  EXPECT_GT(listener_events_.pushes, before);
  EXPECT_TRUE(CloseWithinDeadline());
}

TEST_F(FloodingServerTest, UndecodableFramesLeaveTheLogicThreadResponsiveWithBoundedLogLines) {
  LogRateLimiter::ResetAllForTesting();
  ErrorLineCounter decode_failures("receiver packet|decode packet failed");
  Connect();
  // Frames of 8 bytes whose light head cannot fit.
  std::string chunk;
  for (int i = 0; i < 8192; ++i) chunk += std::string("\0\0\0\x08" "abcd", 8);
  StartFlood(chunk, 4u << 20);
  ASSERT_TRUE(flooded_.TimedWait(kWaitLimit));

  ExpectResponsive(MeasureTaskDelays());
  EXPECT_TRUE(CloseWithinDeadline());
  // Hundreds of thousands of bad frames were read (what the socket buffers
  // hold is far less than 4 MiB), and a burst of lines was written.
  EXPECT_LE(decode_failures.count, static_cast<int>(LogRateLimiter::kDefaultBurst));
  EXPECT_GE(decode_failures.count, 1);
}

}  // namespace
