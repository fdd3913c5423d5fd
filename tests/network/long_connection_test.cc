// The long connection end to end: the real switcher, packet processor and
// TCP channel against the local test service over 127.0.0.1, with the mock
// clock driving every time-out and cool-down (real time passes only while a
// test waits for socket I/O).
#include "core/network/connection/long_connection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/config/server_config.h"
#include "core/network/quality/quality_detection.h"
#include "core/network/quality/quality_detection_delegate.h"
#include "core/network/sso/sso_packet.h"
#include "core/network/switcher/channel_switcher.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/thread.h"
#include "testing/server/test_service.h"
#include "testing/support/data_report_recorder.h"
#include "testing/support/service_config.h"
#include "testing/support/task_environment.h"
#include "tests/network/log_capture.h"
#include "tests/network/loopback_peer.h"
#include "tests/network/server_config_scope.h"

namespace {

using im::basic::NQCopyOnWriteBuffer;
using nerova::testing::LogCapture;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;
using nerova::testing::TestService;

// Copies by explicit size, so zero bytes in a body are kept.
std::string BufferText(const NQCopyOnWriteBuffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size());
}

NQCopyOnWriteBuffer Buffer(const std::string& text) {
  return NQCopyOnWriteBuffer(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The command may be empty; RefusedSendsAnswerAtOnce uses that to provoke a refusal.
std::unique_ptr<SsoPacket> Packet(const std::string& command, const std::string& body = "") {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  packet->SetBody(Buffer(body));
  return packet;
}

// Where a request's answer lands; counts runs so a second run shows.
struct LongConnectionResult {
  int runs = 0;
  int32_t code = 0;
  std::string message;
  std::string body;

  // The callback holds a plain pointer to this object, so the result must stay at its address
  // until the request is answered. Tests that use a vector of results size it up front and never
  // grow it while requests are pending.
  SsoResponseCallback Callback() {
    return base::BindOnce(
        [](LongConnectionResult* r, int32_t code, const std::string& message, NQCopyOnWriteBuffer body) {
          ++r->runs;
          r->code = code;
          r->message = message;
          r->body = BufferText(body);
        },
        this);
  }
};

// Keeps connection events as strings in order of arrival, so a test can compare a whole sequence
// at once, and keeps pushes apart with their bodies. The two hooks run inside the notification,
// after the event has been recorded, which lets a test act in the middle of it.
class RecordingListener : public LongConnectionListener {
 public:
  void OnConnecting() override {
    events.push_back("connecting");
    // The hook is optional, and calling an empty std::function would throw.
    if (on_connecting) on_connecting();
  }
  void OnConnectSuccess() override {
    events.push_back("success");
    if (on_success) on_success();
  }
  void OnConnectFailed(int32_t code, const std::string&) override {
    // The code becomes part of the text, so Count("failed:9502") matches that one failure code
    // only.
    events.push_back("failed:" + std::to_string(code));
  }
  void OnConnectionClosed() override { events.push_back("closed"); }
  void OnUserSigExpired() override { events.push_back("sig_expired"); }
  void OnReceivePush(const std::string& command, const NQCopyOnWriteBuffer& body) override {
    pushes.emplace_back(command, BufferText(body));
  }

  int Count(const std::string& event) const {
    int n = 0;
    for (const auto& e : events) n += e == event;
    return n;
  }
  bool HasPush(const std::string& command) const {
    for (const auto& p : pushes) {
      if (p.first == command) return true;
    }
    return false;
  }

  std::vector<std::string> events;
  std::vector<std::pair<std::string, std::string>> pushes;
  std::function<void()> on_success;
  std::function<void()> on_connecting;
};

// Gives each test a started service, a configuration that points at it and a connection that is
// not open yet. The connection runs on the mock clock, while socket traffic needs real time: tests
// wait for traffic with WaitFor() and move timers with FastForwardBy().
class LongConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    service_.RegisterHandler("test.echo", [](const SsoRequest& r) { return SsoAnswer{0, "", r.body}; });
    // No answer at all, as opposed to an error answer: the request stays pending until it times
    // out or the connection closes.
    service_.RegisterHandler("test.silent", [](const SsoRequest&) { return std::optional<SsoAnswer>(); });
    // Done before the connection is created and opened, so its first connect already finds the
    // local service.
    nerova::testing::PointConfigAtService(service_);
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    connection_->AddListener(&listener_);
  }

  // The connection goes first, because destroying it can still run callbacks of pending requests
  // and needs the listener. The configuration is process-wide and is reset so that the next test
  // does not inherit this one's server or ticket.
  void TearDown() override {
    connection_.reset();
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetCustomServerInfo(im::ServerInfoSetting());
    config->ClearLoginUserTicket();
    config->SetNetworkInfo(im::NetworkInfo());
    service_.Stop();
  }

  bool WaitFor(const std::function<bool()>& condition) { return env_.RunUntil(condition); }

  void OpenAndConnect() {
    connection_->Open();
    ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected(); }));
  }

  // Pushes a marker after whatever was pushed before and waits for it, so
  // every earlier push has been handled.
  void Settle() {
    // The counter makes each marker's name unique; otherwise HasPush() would find an older marker
    // and return at once.
    std::string marker = "test.marker" + std::to_string(++markers_);
    service_.Push(marker, "");
    ASSERT_TRUE(WaitFor([&] { return listener_.HasPush(marker); }));
  }

  // A ping round trip: everything the service was asked to send before, and
  // everything the client wrote before, has been handled on both sides.
  void SyncWithService() {
    LongConnectionResult pong;
    connection_->SendHello(pong.Callback());
    ASSERT_TRUE(WaitFor([&] { return pong.runs == 1; }));
    ASSERT_EQ(pong.code, 0);
  }

  // Any answer ends the wait, errors included, so callers check the code themselves.
  void SendAndWait(const std::string& command, LongConnectionResult* result, const std::string& body = "") {
    connection_->Send(Packet(command, body), result->Callback());
    ASSERT_TRUE(WaitFor([&] { return result->runs > 0; })) << command;
  }

  nerova::testing::ServerConfigScope config_scope_;
  base::test::TaskEnvironment env_;
  TestService service_;
  RecordingListener listener_;
  std::unique_ptr<LongConnection> connection_;
  int markers_ = 0;
};

TEST_F(LongConnectionTest, RefusedSendsAnswerAtOnce) {
  LongConnectionResult empty, closed;
  connection_->Send(Packet(""), empty.Callback());
  connection_->Send(Packet("test.echo"), closed.Callback());
  // The loop has not run since the sends, so both callbacks must have run inside Send().
  EXPECT_EQ(empty.runs, 1);
  // The connection is not open here either, so the empty command is checked before the open state;
  // the other way round this would be 6013.
  EXPECT_EQ(empty.code, 6017);
  EXPECT_EQ(empty.message, "command is empty");
  EXPECT_EQ(closed.runs, 1);
  EXPECT_EQ(closed.code, 6013);
  EXPECT_EQ(closed.message, "sdk not init");
  connection_->Close();  // "Not Open": nothing happens
  EXPECT_TRUE(listener_.events.empty());
}

TEST_F(LongConnectionTest, OpenConnectsAndAnswersRequests) {
  // Created before the connection opens, so it is in place for everything the connection reports.
  nerova::testing::DataReportRecorder reports;
  OpenAndConnect();
  EXPECT_EQ(listener_.events, (std::vector<std::string>{"connecting", "success"}));
  connection_->Open();  // "allready open"
  LongConnectionResult result;
  SendAndWait("test.echo", &result, "hello");
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.body, "hello");
  // One accepted connection and one "connecting" event together show that the second Open() did
  // nothing.
  EXPECT_EQ(service_.connections_accepted(), 1u);
  EXPECT_EQ(listener_.Count("connecting"), 1);
  bool latency_reported = false;
  // Other quality events may be recorded too, so the loop looks for at least one match: type 2
  // with code 0, the successful counterpart of the 9520 event in the time-out test.
  for (const auto& q : reports.quality_events()) latency_reported |= q.quality_type == 2 && q.code == 0;
  EXPECT_TRUE(latency_reported);

  // An unknown command gets the service's error answer.
  LongConnectionResult unknown;
  SendAndWait("test.nobody", &unknown);
  EXPECT_EQ(unknown.code, TestService::kUnknownCommandCode);
}

TEST_F(LongConnectionTest, PushesReachListenersAndHelloPushIsEchoed) {
  OpenAndConnect();
  service_.Push("im_open_push.msg_push", "payload");
  // The service picks the sequence number; the echo has to carry the same one along with the same
  // body.
  uint32_t sequence = service_.PushHello("ping-body");
  Settle();
  ASSERT_FALSE(listener_.pushes.empty());
  EXPECT_EQ(listener_.pushes[0], std::make_pair(std::string("im_open_push.msg_push"), std::string("payload")));
  // The connection answers this command itself and does not hand it to listeners.
  EXPECT_FALSE(listener_.HasPush("SSO.HelloPush"));
  // Settle() only shows that the client has handled the push. The echo still has to travel back,
  // so the service's own count is awaited.
  ASSERT_TRUE(WaitFor([&] { return service_.requests_for("SSO.HelloPush") == 1; }));
  bool echoed = false;
  for (const SsoRequest& r : service_.ReceivedRequests()) {
    if (r.command == "SSO.HelloPush") echoed = r.sequence == sequence && r.body == "ping-body";
  }
  EXPECT_TRUE(echoed);
}

TEST_F(LongConnectionTest, PushedAddressListIsStored) {
  OpenAndConnect();
  SystemConfig* config = SystemConfig::GetInstance();
  nerova::testing::AddressListAnswer list;
  list.tcp = {im::ServerAddress("10.0.0.1", 8080)};
  list.quic = {im::ServerAddress("10.0.0.2", 443, true, false)};
  list.cache_seconds = 600;
  list.dual_socket_control_bits = 5;
  service_.PushIPList(list);
  Settle();
  std::vector<im::ServerAddress> stored = config->GetPushIPList(config->GetNetworkIdentifier());
  ASSERT_EQ(stored.size(), 2u);
  // Both kinds end up in one list with the quic address in front, told apart by channel_type,
  // although the tcp list was filled first here.
  EXPECT_EQ(stored[0].ip, "10.0.0.2");
  EXPECT_TRUE(stored[0].channel_type);
  EXPECT_EQ(stored[1].ip, "10.0.0.1");
  EXPECT_TRUE(config->IsQuicChannelEnabled());
  EXPECT_EQ(config->GetDualSocketControlBits(), 5u);
  EXPECT_FALSE(listener_.HasPush("ConfigPushSvc.PushReq"));
  // TearDown() does not reset these three values, so the test puts them back in the process-wide
  // configuration itself.
  config->SetQuicChannelEnabled(false);
  config->SetDualSocketControlBits(0);
  config->SetPushIPList(config->GetNetworkIdentifier(), {}, false, 0);
}

TEST_F(LongConnectionTest, HelloPushAnswersAreBounded) {
  OpenAndConnect();
  // The same sequence twice (an echo of an echo) is answered once.
  connection_->OnRecvPush(40, "SSO.HelloPush", 77, Buffer("x"));
  // Calls the handler directly because PushHello() chooses its own sequence numbers, and a repeat
  // needs the same number twice.
  connection_->OnRecvPush(40, "SSO.HelloPush", 77, Buffer("x"));
  // A flood is cut at the window's allowance.
  for (uint32_t i = 0; i < 3 * LongConnection::kMaxHelloPushAnswers; ++i) service_.PushHello("flood");
  Settle();
  SyncWithService();
  // The allowance covers the whole window: the one answer for sequence 77 counts too, so the flood
  // gets one answer less than the limit.
  EXPECT_EQ(service_.requests_for("SSO.HelloPush"), LongConnection::kMaxHelloPushAnswers);
  // The next window allows answers again.
  env_.FastForwardBy(base::TimeDelta::FromMilliseconds(LongConnection::kHelloPushWindowMs));
  service_.PushHello("later");
  ASSERT_TRUE(WaitFor([&] { return service_.requests_for("SSO.HelloPush") == LongConnection::kMaxHelloPushAnswers + 1; }));
}

TEST_F(LongConnectionTest, ForgedPushIsDropped) {
  OpenAndConnect();
  const nerova::testing::TestUser real = service_.user();
  // The service enciphers a push when its thread gets to it; a ping answered
  // after it shows that it went out as the user set at that time.
  auto push_as = [&](const nerova::testing::TestUser& user, const std::string& body) {
    service_.SetUser(user);
    service_.Push("im_open_push.msg_push", body);
    SyncWithService();
  };
  // Each forged user differs from the real one in a single field, so each mismatch has to be
  // enough on its own to drop the push.
  nerova::testing::TestUser other = real;
  other.tiny_id = real.tiny_id + 1;  // our session key, someone else's id
  push_as(other, "not for us");
  other = real;
  other.d2_key = std::string(16, 'k');  // our id, not our session key
  push_as(other, "forged");
  // Puts the real user back and shows that dropping the two forged pushes did not break the
  // connection for later ones.
  push_as(real, "genuine");
  ASSERT_EQ(listener_.pushes.size(), 1u);
  EXPECT_EQ(listener_.pushes[0].second, "genuine");
}

TEST_F(LongConnectionTest, TimeoutAnswersOnceAndReportsQuality) {
  nerova::testing::DataReportRecorder reports;
  OpenAndConnect();
  LongConnectionResult result;
  connection_->Send(Packet("test.silent"), result.Callback());
  // The clock may move only once the service holds the request; this way the time-out is that of a
  // request sent and left unanswered.
  ASSERT_TRUE(WaitFor([&] { return service_.requests_for("test.silent") == 1; }));
  env_.FastForwardBy(base::TimeDelta::FromSeconds(15));
  // FastForwardBy() has already run the timers that came due, so no further wait is needed.
  EXPECT_EQ(result.runs, 1);
  EXPECT_EQ(result.code, 9520);
  bool timeout_reported = false;
  for (const auto& q : reports.quality_events()) timeout_reported |= q.quality_type == 2 && q.code == 9520;
  EXPECT_TRUE(timeout_reported);
  // The monitor probed the link after the time-out.
  ASSERT_TRUE(WaitFor([&] { return service_.pings_seen() >= 2; }));
}

TEST_F(LongConnectionTest, CloseFailsPendingRequestsOnceAndRefusesLaterOnes) {
  OpenAndConnect();
  // Both must outlive the Close() below, whose callbacks write to them through plain pointers.
  LongConnectionResult pending, resent;
  connection_->Send(Packet("test.silent"), pending.Callback());
  // A callback that sends again while the connection closes is refused.
  connection_->Send(Packet("test.silent"),
                    base::BindOnce(
                        [](LongConnection* connection, LongConnectionResult* resent, int32_t, const std::string&,
                           NQCopyOnWriteBuffer) { connection->Send(Packet("test.echo"), resent->Callback()); },
                        connection_.get(), &resent));
  connection_->Close();
  // Close() answers pending requests before it returns. The resend from inside such a callback
  // gets 6013, the code of a connection that is not open, so the closed state is already in force
  // when the callbacks run.
  EXPECT_EQ(pending.runs, 1);
  EXPECT_EQ(pending.code, 7009);
  EXPECT_EQ(resent.runs, 1);
  EXPECT_EQ(resent.code, 6013);
  EXPECT_EQ(listener_.events.back(), "closed");
  // Goes well past the 15 seconds in which a silent request times out, to show that no leftover
  // timer answers the request a second time.
  env_.FastForwardBy(base::TimeDelta::FromSeconds(30));
  EXPECT_EQ(pending.runs, 1);

  // Open again after close: a new first connect.
  OpenAndConnect();
  LongConnectionResult again;
  SendAndWait("test.echo", &again, "again");
  EXPECT_EQ(again.body, "again");

  // Destroying an open connection still answers what is pending.
  LongConnectionResult last;
  connection_->Send(Packet("test.silent"), last.Callback());
  // Leaves connection_ null, which makes the reset in TearDown() harmless; the result object is
  // still alive when its callback runs.
  connection_.reset();
  EXPECT_EQ(last.runs, 1);
  EXPECT_EQ(last.code, 7009);
}

TEST_F(LongConnectionTest, OverloadFreezesCommandsAndReconnects) {
  OpenAndConnect();
  service_.PushOverload("test.echo", 30, -10114, "busy");
  // The freeze takes effect when the client handles the push, so the send below must wait for
  // that.
  Settle();
  LongConnectionResult frozen;
  connection_->Send(Packet("test.echo"), frozen.Callback());
  // Answered without running the loop: the refusal is made locally, with the code and message the
  // push carried.
  EXPECT_EQ(frozen.runs, 1);
  EXPECT_EQ(frozen.code, -10114);
  EXPECT_EQ(frozen.message, "busy");
  env_.FastForwardBy(base::TimeDelta::FromSeconds(30));
  // The freeze has passed (and the clock moved past every cool-down).
  ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected(); }));
  LongConnectionResult thawed;
  SendAndWait("test.echo", &thawed, "ok");
  EXPECT_EQ(thawed.code, 0);

  // A -10114 answer reconnects for "server overload" (at once: the last
  // connect result is long past).
  size_t accepted = service_.connections_accepted();
  service_.SetOverload(true);
  LongConnectionResult overloaded;
  SendAndWait("test.echo", &overloaded);
  service_.SetOverload(false);
  EXPECT_EQ(overloaded.code, -10114);
  // The first event is from opening and the second from the -10114 answer, so the overload push
  // itself started no reconnect. The event is already there without the clock being moved, which
  // shows that no cool-down was waited for.
  EXPECT_EQ(listener_.Count("connecting"), 2);
  ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected(); }))
      << service_.connections_accepted() << " " << accepted;
  EXPECT_EQ(service_.connections_accepted(), accepted + 1);
}

TEST_F(LongConnectionTest, FreezeWithoutAnErrorCodeStillRefusesAsAFailure) {
  OpenAndConnect();
  service_.PushOverload("test.echo", 30, 0, "");
  Settle();
  LongConnectionResult frozen;
  connection_->Send(Packet("test.echo"), frozen.Callback());
  EXPECT_EQ(frozen.runs, 1);
  // The request never left: code 0 would read as an empty answer.
  EXPECT_EQ(frozen.code, -10114);
  // The pushed text was empty as well, so both code and message are replaced by defaults.
  EXPECT_EQ(frozen.message, "server overload");
  SyncWithService();
  // The ping above was written after the refused send on the same connection; since it was
  // answered, a request that had slipped through would have been counted by now.
  EXPECT_EQ(service_.requests_for("test.echo"), 0u);
}

TEST_F(LongConnectionTest, FrequencyLimitRefusesTheExcess) {
  OpenAndConnect();
  // One more than the 20 that are let through: index 19 is the last one sent and index 20 the
  // first one refused. The vector never grows, so the pointers in the callbacks stay valid.
  std::vector<LongConnectionResult> results(21);
  for (LongConnectionResult& r : results) connection_->Send(Packet("profile_change.subscribe"), r.Callback());
  EXPECT_EQ(results[20].runs, 1);
  EXPECT_EQ(results[20].code, 7008);
  EXPECT_EQ(results[20].message, "frequency limit");
  ASSERT_TRUE(WaitFor([&] { return results[19].runs == 1; }));
  // The service has no handler for this command, so its error code proves that the request reached
  // it.
  EXPECT_EQ(results[19].code, TestService::kUnknownCommandCode);
}

TEST_F(LongConnectionTest, SocketErrorsReconnectWithGrowingCooldowns) {
  OpenAndConnect();
  for (int64_t cooldown_ms : {1000, 2000}) {
    size_t accepted = service_.connections_accepted();
    service_.ResetConnections();
    ASSERT_TRUE(WaitFor([&] { return connection_->monitor()->IsReconnectScheduled(); }));
    // The nearest timer must lie above 500 and up to 1000 ms in the first round, then above 1000
    // and up to 2000 ms. The ranges do not overlap, so a cool-down that failed to grow would fail
    // the second round.
    EXPECT_LE(env_.NextMainThreadPendingTaskDelay(), base::TimeDelta::FromMilliseconds(cooldown_ms));
    EXPECT_GT(env_.NextMainThreadPendingTaskDelay(), base::TimeDelta::FromMilliseconds(cooldown_ms / 2));
    env_.FastForwardBy(base::TimeDelta::FromMilliseconds(cooldown_ms));
    // Exactly one more connection: a second reconnect for the same error would overshoot the
    // count.
    ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected() && service_.connections_accepted() == accepted + 1; }));
  }
  // Requests still work on the new channel.
  LongConnectionResult result;
  SendAndWait("test.echo", &result, "after");
  EXPECT_EQ(result.body, "after");
}

TEST_F(LongConnectionTest, ServerThatBreaksEveryHandshakeIsRetriedWithGrowingCooldowns) {
  // The server takes every connection and answers the ping with garbage,
  // with a length no reply can have, or by closing the connection (the empty
  // answer); the app keeps sending meanwhile.
  const std::string answers[] = {
      nerova::testing::BigEndian32(16) + "garbage garbage!",
      nerova::testing::BigEndian32(0x7FFFFFFF) + "more",
      "",
  };
  for (const std::string& answer : answers) {
    // Skips the four length bytes, so the trace shows only readable text.
    SCOPED_TRACE(answer.empty() ? "close" : answer.substr(4));
    nerova::testing::LoopbackListener server;
    im::ServerInfoSetting custom;
    custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", server.port())};
    SystemConfig::GetInstance()->SetCustomServerInfo(custom);
    std::vector<std::unique_ptr<nerova::testing::LoopbackPeer>> handshakes;
    std::vector<bool> answered;
    // Plays the server on the test's own thread. It runs only as part of the WaitFor() condition
    // below, which calls it again and again while an attempt is under way.
    auto serve = [&] {
      while (auto peer = server.TryAccept()) {
        handshakes.push_back(std::move(peer));
        answered.push_back(false);
      }
      for (size_t i = 0; i < handshakes.size(); ++i) {
        handshakes[i]->Pull();
        // Each connection is answered once, and not before at least 26 bytes of the client's ping
        // have arrived.
        if (answered[i] || handshakes[i]->received().size() < 26) continue;
        if (answer.empty()) {
          handshakes[i]->Reset();
          answered[i] = true;
        } else {
          // Keeps the result of Send(), so a peer for which it returned false is tried again on
          // the next pass.
          answered[i] = handshakes[i]->Send(answer);
        }
      }
    };

    // A fresh connection for each kind of answer, so the cool-downs start again at one second.
    auto connection = std::make_unique<LongConnection>(env_.GetMockTickClock());
    RecordingListener listener;
    connection->AddListener(&listener);
    const base::TimeTicks start = env_.NowTicks();
    std::vector<int64_t> attempts_ms;
    listener.on_connecting = [&] { attempts_ms.push_back((env_.NowTicks() - start).InMilliseconds()); };
    connection->Open();
    // 600 sends, 100 ms apart, cover 60 seconds on the mock clock. With waits of 1, 2, 4 and then
    // 8 seconds, attempts fall near 0, 1, 3, 7, 15, 23, 31, 39, 47 and 55 seconds. That makes ten,
    // which is why at most 11 are accepted below; retrying every second would give about 60.
    std::vector<LongConnectionResult> results(600);
    for (LongConnectionResult& result : results) {
      // The mock clock stands still while an attempt is pending, so the attempt is decided by the
      // server's answer and takes no time in the measured gaps.
      ASSERT_TRUE(WaitFor([&] {
        serve();
        return !connection->IsConnectPending();
      }));
      connection->Send(Packet("test.echo"), result.Callback());
      env_.FastForwardBy(base::TimeDelta::FromMilliseconds(100));
    }
    // Ends the connection while the listener and the results still exist, since destroying it may
    // still call both.
    connection.reset();

    // Each attempt tries the server a few times (the switcher's cycles);
    // the attempts wait 1, 2, 4 and then 8 seconds, not 1 second each.
    EXPECT_EQ(listener.Count("success"), 0);
    const int failures = static_cast<int>(std::count_if(listener.events.begin(), listener.events.end(),
                                                        [](const std::string& e) { return e.starts_with("failed:"); }));
    // The last attempt may have been cut off by the reset above, so there can be one attempt more
    // than there are failures.
    EXPECT_GE(failures + 1, static_cast<int>(attempts_ms.size()));
    // Only the two garbage answers have a fixed code; for a closed connection any failure code is
    // accepted.
    if (!answer.empty()) { EXPECT_EQ(listener.Count("failed:9502"), failures); }
    ASSERT_GE(attempts_ms.size(), 5u);
    EXPECT_LE(attempts_ms.size(), 11u);
    EXPECT_LE(handshakes.size(), attempts_ms.size() * ChannelSwitcher::kDefaultMaxReconnectCount);
    const int64_t expected_gaps[] = {1000, 2000, 4000, 8000};
    for (size_t i = 1; i < attempts_ms.size(); ++i) {
      const int64_t gap = attempts_ms[i] - attempts_ms[i - 1];
      // The index stops at 3: attempt 1 expects 1000 ms, attempt 4 expects 8000 ms, and so does
      // each one after it.
      const int64_t expected = expected_gaps[std::min<size_t>(i - 1, 3)];
      EXPECT_GE(gap, expected) << i;
      // The clock moves in steps of 100 ms, so a gap may run over by up to two steps.
      EXPECT_LE(gap, expected + 200) << i;
    }
  }
}

TEST_F(LongConnectionTest, SilencePingReconnectsWhenUnanswered) {
  OpenAndConnect();
  size_t pings = service_.pings_seen();
  // Just over a minute without traffic; the next send then brings a ping along with it.
  env_.FastForwardBy(base::TimeDelta::FromSeconds(61));
  LongConnectionResult answered;
  SendAndWait("test.echo", &answered);
  // The silence ping goes out behind the request and is answered.
  ASSERT_TRUE(WaitFor([&] { return service_.pings_seen() > pings; }));
  SyncWithService();
  // Still only the first connect: a silence ping that is answered leaves the connection alone.
  EXPECT_EQ(listener_.Count("connecting"), 1);

  // From here the service stays quiet on pings but still answers requests, so the echo below
  // succeeds while the link check fails.
  service_.SetDropPingReply(true);
  env_.FastForwardBy(base::TimeDelta::FromSeconds(61));
  size_t accepted = service_.connections_accepted();
  LongConnectionResult second;
  SendAndWait("test.echo", &second);
  ASSERT_TRUE(WaitFor([&] { return service_.pings_seen() > pings + 1; }));
  service_.SetDropPingReply(false);
  env_.FastForwardBy(base::TimeDelta::FromSeconds(3));  // the ping times out: "long time slience"
  env_.FastForwardBy(base::TimeDelta::FromSeconds(1));
  ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected() && service_.connections_accepted() > accepted; }));
  EXPECT_EQ(listener_.Count("connecting"), 2);
}

TEST_F(LongConnectionTest, SendsOnTheThreadThatOpensIt) {
  // The process-wide connection is made wherever the engine is first
  // reached, which may be a thread with a loop of its own that has ended
  // since: its requests still go out on the thread that opens it.
  connection_.reset();
  base::Thread maker("connection_maker");
  ASSERT_TRUE(maker.Start());
  maker.task_runner()->PostTask(FROM_HERE, base::BindOnce(
                                               [](std::unique_ptr<LongConnection>* out, const base::TickClock* clock) {
                                                 *out = std::make_unique<LongConnection>(clock);
                                               },
                                               &connection_, env_.GetMockTickClock()));
  // Waits for the thread to finish, so connection_ is set before it is checked and the maker's
  // loop is gone before the connection is opened.
  maker.Stop();
  ASSERT_NE(connection_, nullptr);
  // SetUp() added the listener to the connection that was destroyed above, so the new one needs it
  // again.
  connection_->AddListener(&listener_);
  OpenAndConnect();
  LongConnectionResult answered;
  SendAndWait("test.echo", &answered, "hi");
  EXPECT_EQ(answered.code, 0);
  EXPECT_EQ(answered.body, "hi");
}

TEST_F(LongConnectionTest, ReconnectDuringAPendingCycleStartsNoSecond) {
  connection_->Open();
  ASSERT_TRUE(connection_->IsConnectPending());
  connection_->Reconnect(4);
  connection_->Reconnect(1);
  ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected(); }));
  // Gives a second connect cycle time to show itself before the counts are checked.
  SyncWithService();
  EXPECT_EQ(service_.connections_accepted(), 1u);
  EXPECT_EQ(listener_.Count("connecting"), 1);
  EXPECT_EQ(listener_.Count("success"), 1);
}

TEST_F(LongConnectionTest, ProxyAndNetworkChangesReconnect) {
  // A proxy change while connecting waits for the result, then reconnects
  // once, at once.
  connection_->Open();
  connection_->NotifyProxyInfoChange();
  // The clock is not moved, so the second connection can only come from a reconnect without a
  // cool-down.
  ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected() && service_.connections_accepted() == 2; }));
  EXPECT_EQ(listener_.Count("connecting"), 2);
  // A network change reconnects after the cool-down.
  connection_->NotifyNetworkChange(2);
  // The reconnect is only scheduled at this point; it starts once the clock moves by a second.
  EXPECT_TRUE(connection_->monitor()->IsReconnectScheduled());
  env_.FastForwardBy(base::TimeDelta::FromSeconds(1));
  ASSERT_TRUE(WaitFor([&] { return connection_->IsConnected() && service_.connections_accepted() == 3; }));
  EXPECT_EQ(listener_.Count("connecting"), 3);
}

// Stands in for the probing dispatcher: answers each pushed task at once
// with a report of the task's own bytes.
class EchoQualityDetection : public QualityDetection {
 public:
  explicit EchoQualityDetection(std::vector<std::string>* log) : log_(log) {}
  void SetDelegate(QualityDetectionDelegate* delegate) override { delegate_ = delegate; }
  void Start(const NQCopyOnWriteBuffer& body) override {
    log_->push_back("start:" + BufferText(body));
    // Reports from inside Start(), so the delegate has to cope with being called back while it is
    // still handing over the task. The report gets its own copy of the body.
    if (delegate_ != nullptr) delegate_->OnQualityDetectionReport(std::make_unique<NQCopyOnWriteBuffer>(body));
  }
  void Stop() override { log_->push_back("stop"); }
  void NotifySystemNetworkChange(int32_t status) override { log_->push_back("network:" + std::to_string(status)); }
  void NotifyProxyInfoChange() override { log_->push_back("proxy"); }

 private:
  std::vector<std::string>* log_;
  QualityDetectionDelegate* delegate_ = nullptr;
};

TEST_F(LongConnectionTest, QualityDetectionSeam) {
  std::vector<std::string> log;
  connection_->SetQualityDetection(std::make_unique<EchoQualityDetection>(&log));
  OpenAndConnect();
  service_.Push("IMQualityTest.request", "task");
  // The report travels to the service as an ordinary request under its own command.
  ASSERT_TRUE(WaitFor([&] { return service_.requests_for("IMQualityTest.report") == 1; }));
  // A task push goes to the quality detection and is kept from the listeners.
  EXPECT_FALSE(listener_.HasPush("IMQualityTest.request"));
  connection_->NotifyNetworkChange(2);
  connection_->NotifyProxyInfoChange();
  connection_->Close();
  // The exact list also shows that each notice is passed on once and that Close() stops the
  // detection.
  EXPECT_EQ(log, (std::vector<std::string>{"start:task", "network:2", "proxy", "stop"}));
}

TEST_F(LongConnectionTest, OnlySocketErrorCode9517FreezesTheAddress) {
  OpenAndConnect();
  // Starts after the connect, so lines logged while connecting cannot affect the counts.
  LogCapture log;
  const net::IPAddress loopback = CommonUtil::ParseIPAddress("127.0.0.1");
  connection_->OnPacketSendError(loopback, 9508, "reset");
  EXPECT_EQ(log.Count("ip:127.0.0.1|ip_frozen_duration"), 0);
  connection_->OnPacketSendError(net::IPAddress(), 9517, "no address");
  // Searches without an address, because an empty one has no known text to match; the count is
  // still zero as nothing has been frozen so far.
  EXPECT_EQ(log.Count("ip_frozen_duration"), 0);
  connection_->OnPacketSendError(loopback, 9517, "socket error");
  EXPECT_EQ(log.Count("ip:127.0.0.1|ip_frozen_duration"), 1);
  // Each error asks for a reconnect; the first one scheduled it.
  EXPECT_TRUE(connection_->monitor()->IsReconnectScheduled());
}

TEST_F(LongConnectionTest, ListenersMayLeaveWhileBeingNotified) {
  // Held by pointer so that the hook can destroy it while the notification is still going round.
  auto second = std::make_unique<RecordingListener>();
  RecordingListener third;
  connection_->AddListener(second.get());
  connection_->AddListener(&third);
  connection_->AddListener(&third);  // once only
  // The first listener removes the third and destroys the second.
  listener_.on_success = [&] {
    connection_->RemoveListener(&third);
    second.reset();
  };
  OpenAndConnect();
  // Added twice but told once.
  EXPECT_EQ(third.Count("connecting"), 1);
  // Removed by the first listener before its own turn came, so the round in progress has to skip
  // it.
  EXPECT_EQ(third.Count("success"), 0);
  service_.Push("test.after", "");
  // One more round after the changes: it must reach the first listener and touch neither the
  // removed nor the destroyed one.
  ASSERT_TRUE(WaitFor([&] { return listener_.HasPush("test.after"); }));
  EXPECT_TRUE(third.pushes.empty());
}

// Uses the process-wide LongConnection instead of the fixture's own, so it sets up the ticket and
// address itself and has to undo everything at the end.
TEST(LongConnectionServerConfigTest, FetchAndPushRaiseConfigurationEvent) {
  nerova::testing::ServerConfigScope scope;
  base::test::TaskEnvironment env;
  TestService service;
  ASSERT_TRUE(service.Start());
  SystemConfig* config = SystemConfig::GetInstance();
  config->SetLoginUserTicket(service.MakeLoginTicket());
  im::ServerInfoSetting custom;
  custom.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", service.sso_port())};
  config->SetCustomServerInfo(custom);

  // The engine's observer proxy turns pushes into event 10002.
  class PushPoster : public LongConnectionListener {
    void OnReceivePush(const std::string& command, const NQCopyOnWriteBuffer& body) override {
      NotifyCenter::GetInstance()->Post(10002, command, body);
    }
  } poster;
  int updates = 0;
  // The address of the counter also serves as the key under which the observer is unregistered
  // later.
  NotifyCenter::GetInstance()->Register(10023, &updates, base::BindRepeating([](int* n) { ++*n; }, &updates));
  ServerConfig server_config;
  server_config.Init();
  LongConnection* connection = LongConnection::GetInstance();
  connection->AddListener(&poster);
  // The process-wide connection, bus and configuration let go of this
  // test's objects however it ends (a failed assertion returns early).
  struct Cleanup {
    // Declared after the objects it points to, so it is destroyed before them and its destructor
    // can still use them.
    LongConnection* connection;
    LongConnectionListener* poster;
    ServerConfig* server_config;
    int* updates;
    ~Cleanup() {
      connection->Close();
      connection->RemoveListener(poster);
      server_config->Uninit();
      NotifyCenter::GetInstance()->Unregister(10023, updates);
      SystemConfig::GetInstance()->SetCustomServerInfo(im::ServerInfoSetting());
      SystemConfig::GetInstance()->ClearLoginUserTicket();
    }
  } cleanup{connection, &poster, &server_config, &updates};
  connection->Open();
  ASSERT_TRUE(env.RunUntil([&] { return connection->IsConnected(); }));

  // Counts up from the stored version, so the new configuration is newer whatever earlier tests
  // have left there.
  const uint64_t version = config->GetServerConfigVersion() + 100;
  service.SetServerConfig(version, R"({"network_ping_flag":"1"})", 600);
  // An interval of zero makes the stored configuration count as expired, so the login below
  // fetches at once.
  config->SetServerConfigExpiredInterval(0);
  server_config.OnLogin();
  ASSERT_TRUE(env.RunUntil([&] { return updates == 1; }));
  EXPECT_EQ(config->GetServerConfigVersion(), version);
  EXPECT_EQ(config->GetServerConfigUInt64("network_ping_flag"), 1u);
  // Within the interval no second fetch goes out.
  server_config.OnLogin();
  int pongs = 0;
  // Written after any second fetch on the same connection, so once the pong is back such a fetch
  // would have been counted.
  connection->SendHello(base::BindOnce([](int* n, int32_t, const std::string&, NQCopyOnWriteBuffer) { ++*n; }, &pongs));
  ASSERT_TRUE(env.RunUntil([&] { return pongs == 1; }));
  EXPECT_EQ(service.requests_for("nerova_config_mgr.fetch_configv2"), 1u);

  // Must be newer than the fetched version. This time the service pushes it, and the update
  // arrives without a further login.
  service.SetServerConfig(version + 1, R"({"network_ping_flag":"2"})", 600);
  service.PushServerConfig();
  ASSERT_TRUE(env.RunUntil([&] { return updates == 2; }));
  EXPECT_EQ(config->GetServerConfigUInt64("network_ping_flag"), 2u);
}

}  // namespace
