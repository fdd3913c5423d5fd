// SarvekLiveAsyncQuicClientImpl: one asynchronous QUIC client. It connects
// to one of several server addresses, racing them with a stagger (the
// second starts 1 s after the first, the rest 3 s after the first), opens
// one bidirectional stream on the first connection that comes up, moves
// bytes between that stream and its delegate, and reports the end of the
// connection with statistics.
//
// SetNetworkBinding, Connect and ComplexConnect's parsing run on the
// caller's thread before any task of the client runs; everything else runs
// on "quic_network" (the public operations post named tasks there). Made
// and released through SarvekLiveNetClientContext; destroyed on
// "quic_network". Posted tasks and callbacks are bound to weak pointers.
#ifndef NEROVA_CORE_QUIC_CLIENT_SARVEK_LIVE_ASYNC_QUIC_CLIENT_IMPL_H_
#define NEROVA_CORE_QUIC_CLIENT_SARVEK_LIVE_ASYNC_QUIC_CLIENT_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/quic/client/quic_client_delegate.h"
#include "core/quic/factory/quic_endpoint.h"
#include "core/quic/factory/quic_stream_request.h"
#include "core/quic/session/quic_client_data_stream.h"
#include "core/quic/stats/quic_connection_stats_record.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/weak_ptr.h"

namespace quic {

class QuicStreamFactory;

class SarvekLiveAsyncQuicClientImpl : public QuicClientDataStream::Delegate {
 public:
  // Close reasons of the client itself.
  static constexpr int kNoSessionReason = -1;
  static constexpr int kUserCloseReason = 70;
  // OnConnectEnd result of a failed connect.
  static constexpr int kConnectFailed = -2;
  // Result recorded when an attempt succeeded without giving a stream.
  static constexpr int kNoStreamError = 96;

  SarvekLiveAsyncQuicClientImpl(scoped_refptr<base::SingleThreadTaskRunner> task_runner, QuicStreamFactory* factory,
                                std::weak_ptr<QuicClientDelegate> delegate, uint32_t read_buffer_size, bool use_bbr,
                                bool keep_session_on_close, std::string host);
  SarvekLiveAsyncQuicClientImpl(const SarvekLiveAsyncQuicClientImpl&) = delete;
  SarvekLiveAsyncQuicClientImpl& operator=(const SarvekLiveAsyncQuicClientImpl&) = delete;
  ~SarvekLiveAsyncQuicClientImpl() override;

  void SetNetworkBinding(int mode, const std::string& wifi_interface, const std::string& cellular_interface);
  void Connect(const std::string& ip, uint16_t port);
  // Entries "ip*port"; malformed ones and repeats of an earlier one are
  // dropped.
  void ComplexConnect(const std::vector<std::string>& ip_port_list);
  void TriggerWrite();
  // Any thread: hands the stream's waiting bytes to the delegate again, after
  // CanTakeData said no.
  void ResumeReading();
  void CloseConn();

  // QuicClientDataStream::Delegate.
  void OnDataAvailable() override;
  void OnClosed(int error, int source) override;

  // Tests: whether the last connection resumed a stored TLS session.
  bool session_resumed() const { return session_resumed_; }
  // Tests: whether the connection's handshake is confirmed and nothing it
  // sent waits for an acknowledgement.
  bool IsSettledForTesting() const;

 private:
  static int64_t NowMs(const scoped_refptr<base::SingleThreadTaskRunner>& runner);
  bool HasConnectedSession() const { return stream_ != nullptr; }
  void DoConnect(size_t index);
  // Starts attempt |index|; true when it succeeded at once.
  bool StartAttempt(size_t index);
  void OnConnectResult(int result, bool bound, int wifi_result, int cellular_result);
  void DoWrite();
  // Writes the delegate's buffers while each write completes at once.
  void WriteQueued();
  void DoResumeReading();
  void OnWriteComplete(int result);
  void DoClose();
  void ReportClose(int reason, int source);

  const scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  const std::weak_ptr<QuicClientDelegate> delegate_;
  const std::string host_;
  int finished_attempts_ = 0;
  QuicConnectionStatsRecord stats_;
  std::vector<QuicConnectionStatsRecord> targets_;
  std::map<QuicEndpoint, size_t> attempts_;
  int binding_mode_ = 0;
  std::string wifi_interface_;
  std::string cellular_interface_;
  QuicClientDataStream* stream_ = nullptr;
  uint64_t connection_id_ = 0;
  uint32_t stream_id_ = 0;
  bool write_pending_ = false;
  bool close_reported_ = false;
  // The connect has been answered with success: attempts that lost the
  // race and end later (even after the connection closed) answer nothing.
  bool connected_ = false;
  bool session_resumed_ = false;
  // The most bytes handed to the delegate in one OnRecv.
  const size_t read_buffer_size_;
  const bool use_bbr_;
  const bool keep_session_on_close_;
  std::unique_ptr<QuicStreamRequest> request_;

  base::WeakPtrFactory<SarvekLiveAsyncQuicClientImpl> weak_factory_{this};
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_CLIENT_SARVEK_LIVE_ASYNC_QUIC_CLIENT_IMPL_H_
