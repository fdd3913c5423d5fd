// QuicChannel: the Channel that carries the long connection over QUIC. It
// wraps one asynchronous QUIC client (one connection, one bidirectional
// stream) and is that client's delegate. The channel switcher makes one for
// every address entry marked QUIC (ChannelFactory, once Install has run);
// the packet processor then writes and reads SSO packets through it as
// through a TCP channel. There is no "OS.Hello" ping: the QUIC handshake
// proves the server.
//
// Lives on the logic thread (the thread that made it), shared by its users.
// The client calls the delegate operations on "quic_network"; all but two
// are re-posted to the logic thread, bound to a weak pointer, before they
// touch the channel. GetSendData (takes the next queued buffer under the
// mutex) and OnStatistics (only logs) answer there at once.
//
// Writes complete on the logic thread as soon as their bytes are queued for
// the client, as a TCP socket's write completes once the kernel holds the
// bytes: a request costs the logic thread no wake-up for its write, only
// for its answer. The queue holds up to kMaxQueuedSendBytes (plus one
// buffer); beyond it the next write waits until the client has taken bytes.
//
// The process-wide client context is made by the first channel and kept for
// the life of the process.
#ifndef NEROVA_CORE_QUIC_CHANNEL_QUIC_CHANNEL_H_
#define NEROVA_CORE_QUIC_CHANNEL_QUIC_CHANNEL_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/model/settings/network_interface.h"
#include "core/network/channel/channel.h"
#include "core/quic/client/quic_client_config.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/drainable_io_buffer.h"
#include "platform/net/ip_endpoint.h"

namespace quic {
class SarvekLiveAsyncQuicClientImpl;
class SarvekLiveNetClientContext;
}  // namespace quic

class QuicChannel : public Channel {
 public:
  static constexpr int kConnectTimeoutSeconds = 10;
  static constexpr uint32_t kIdleTimeoutSeconds = 240;
  static constexpr uint32_t kHandshakeTimeoutSeconds = 10;

  // Installs the QUIC channel creator into ChannelFactory's instance.
  static void Install();
  // The configuration the process-wide context is built with: the
  // defaults with a 10 s handshake limit and "TLPR", plus |base|'s trust
  // and host settings.
  static quic::QuicClientConfig MakeClientConfig(const quic::QuicClientConfig& base = quic::QuicClientConfig());
  // Before the first channel: the trust and host settings of the context
  // (tests give the test CA). Ignored once the context exists.
  static void SetClientConfigBase(const quic::QuicClientConfig& base);
  // Whether the client may bind one socket per network, from the dual-socket
  // control bits and the network type.
  static bool IsDualSocketEnabled(uint32_t control_bits, int32_t network_type, bool both_interfaces_valid);

  static std::shared_ptr<QuicChannel> Create(uint32_t channel_id);
  ~QuicChannel() override;

  // Channel.
  void SetDelegate(ChannelDelegate* delegate) override { delegate_ = delegate; }
  void Connect(const net::IPEndPoint& end_point, ConnectCallback callback) override;
  bool IsConnected() const override { return connected_; }
  void Close() override;
  void TryWrite() override;
  uint32_t GetChannelID() const override { return channel_id_; }
  net::IPAddress GetServerAddress() const override { return end_point_.address(); }
  uint16_t GetPort() const override { return end_point_.port(); }
  void SetSkipPing(bool) override {}

  // The statistics log line of one connection end.
  static std::string StatisticsText(const std::map<std::string, std::string>& statistics);

 private:
  // Plays the client's reports in tests.
  friend class QuicChannelTestPeer;

  // The client's delegate: a small object shared with the client that posts
  // every call to the channel on the logic thread (bound to a weak
  // pointer), so the channel itself is only ever touched, and destroyed,
  // there. It answers GetSendData from the send state it shares with the
  // channel.
  class ClientDelegate;
  // The bytes taken from the delegate (their writes already reported
  // complete) and not yet written, shared with one connection's client
  // delegate under its mutex; each connect starts a new one, so that bytes
  // meant for one connection never go out on the next.
  struct SendState {
    std::mutex mutex;
    // In the order written; the client takes them one at a time.
    std::deque<scoped_refptr<net::DrainableIOBuffer>> queued;  // guarded by mutex
    size_t queued_bytes = 0;                                   // guarded by mutex
    // The buffer whose bytes GetSendData last handed to the client, kept
    // until the client reports that write's result: the client reads them
    // on its own thread after the mutex is released.
    scoped_refptr<net::DrainableIOBuffer> handed_out;  // guarded by mutex
    // The channel found the queue full: the client's next write result
    // wakes it.
    bool channel_waiting = false;  // guarded by mutex
  };
  // What the client reported and the logic thread has not taken yet: write
  // results and received bytes. One posted task takes all that has come
  // (write results first, then the bytes), however many reports it took,
  // so a burst costs the logic thread one wake-up. The two byte buffers
  // trade places with every task and keep their room (up to
  // kMaxKeptReceiveBytes), so a large answer does not grow a new buffer page
  // by page each time.
  struct ReceiveState {
    std::mutex mutex;
    std::vector<int> write_results;  // guarded by mutex
    std::string bytes;               // guarded by mutex
    std::string spare;               // guarded by mutex
    bool task_posted = false;        // guarded by mutex
    // The client was told the queue is full and waits for ResumeReading.
    bool reading_paused = false;     // guarded by mutex
  };
  static constexpr size_t kMaxKeptReceiveBytes = 4u << 20;
  // Bytes queued for the client, at most, before a write waits (plus the
  // write that crossed it).
  static constexpr size_t kMaxQueuedSendBytes = 4u << 20;
  // Received bytes the logic thread has not taken yet, at most (plus one
  // read of the client): beyond it the client leaves them in its stream and
  // the server's flow control holds the rest.
  static constexpr size_t kMaxQueuedReceiveBytes = 8u << 20;

  explicit QuicChannel(uint32_t channel_id);

  void OnBindNetworkTask(int wifi_result, int cellular_result);
  void OnConnectEndTask(int result, uint64_t connection_id, uint32_t stream_id);
  void OnWriteCompleteTask(int result);
  void OnWriteQueuedTask();
  void OnDataAvailableTask(int length, std::string bytes);
  void OnReceivedTask(const std::shared_ptr<ReceiveState>& received);
  void OnClosedTask(int reason, int source, uint64_t connection_id, uint32_t stream_id);
  void NotifyConnectResult(int32_t code, const std::string& message, uint64_t connection_id, uint32_t stream_id);
  void NotifyReadWriteError(int32_t code, const std::string& message);
  void NotifyNetError(int net_error);
  void OnConnectTimeout();

  const uint32_t channel_id_;
  bool connected_ = false;
  ChannelDelegate* delegate_ = nullptr;
  net::IPEndPoint end_point_;
  quic::SarvekLiveAsyncQuicClientImpl* client_ = nullptr;
  im::NetworkInterface wifi_interface_;
  im::NetworkInterface cellular_interface_;
  bool bind_reported_ = false;
  int32_t wifi_bind_error_ = 0;
  int32_t cellular_bind_error_ = 0;
  base::OneShotTimer connect_timer_;
  uint64_t connect_start_ms_ = 0;
  ConnectCallback connect_callback_;
  const scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  std::shared_ptr<SendState> send_;
  // Bytes of the last write queued whose completion is on its way to the
  // delegate (0: none); no write is taken from the delegate until then.
  int unreported_written_ = 0;
  std::shared_ptr<ClientDelegate> client_delegate_;

  base::WeakPtrFactory<QuicChannel> weak_factory_{this};
};

#endif  // NEROVA_CORE_QUIC_CHANNEL_QUIC_CHANNEL_H_
