// QuicStreamFactory: the connections of all QUIC clients of the context.
// Clients that target the same address share one connection (each with its
// own stream); an address being connected has one connect job, on which
// every request for that address waits. Sessions are built with the values
// of the client configuration; with the disk cache on, a session starts
// from the stored resumption state of its server and stores what it
// learns.
//
// One per context, created by the context and destroyed on "quic_network",
// where it lives. Destroying it closes every session (QUIC error 70).
#ifndef NEROVA_CORE_QUIC_FACTORY_QUIC_STREAM_FACTORY_H_
#define NEROVA_CORE_QUIC_FACTORY_QUIC_STREAM_FACTORY_H_

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/quic/cache/quic_server_info_disk_cache.h"
#include "core/quic/client/quic_client_config.h"
#include "core/quic/factory/quic_connect_job.h"
#include "core/quic/factory/quic_endpoint.h"
#include "core/quic/session/quic_client_session.h"
#include "core/quic/session/quic_crypto_client_config.h"
#include "platform/base/single_thread_task_runner.h"

namespace quic {

class QuicStreamRequest;

class QuicStreamFactory : public QuicClientSession::Owner {
 public:
  static constexpr int kYieldAfterPackets = 32;
  static constexpr int64_t kYieldAfterMicroseconds = 20000;
  // Receive buffer asked for on every socket: room for a full congestion
  // window of the server's packets while "quic_network" is busy elsewhere
  // (the system's default of about 200 KB drops packets of a 1 MB answer).
  static constexpr int32_t kSocketReceiveBufferSize = 1 << 20;

  explicit QuicStreamFactory(const QuicClientConfig& config);
  QuicStreamFactory(const QuicStreamFactory&) = delete;
  QuicStreamFactory& operator=(const QuicStreamFactory&) = delete;
  ~QuicStreamFactory() override;

  void set_task_runner(scoped_refptr<base::SingleThreadTaskRunner> task_runner) {
    task_runner_ = std::move(task_runner);
  }

  // 0 and the request holds a session; ERR_IO_PENDING and the request is
  // answered later; or an error.
  int Create(const std::string& host, const QuicEndpoint& endpoint, bool use_bbr, QuicStreamRequest* request,
             int binding_mode, const std::string& wifi_interface, const std::string& cellular_interface);
  // Withdraws the request from the jobs it waits on; a job nobody waits on
  // any more ends.
  void CancelRequest(QuicStreamRequest* request);

  // Connect job side.
  int CreateSession(const QuicConnectJob::Target& target, std::unique_ptr<QuicServerInfo> server_info,
                    QuicConnectJob* job, QuicClientSession** session);
  void ActivateSession(const QuicEndpoint& endpoint, QuicClientSession* session);
  bool require_confirmation() const { return config_.require_confirmation; }

  // QuicClientSession::Owner.
  void OnSessionClosed(QuicClientSession* session) override;

  size_t active_session_count() const { return active_sessions_.size(); }
  size_t active_job_count() const { return active_jobs_.size(); }
  QuicServerInfoDiskCache* disk_cache() { return disk_cache_.get(); }

 private:
  void OnJobComplete(QuicConnectJob* job, int result, bool bound, int wifi_result, int cellular_result);
  scoped_refptr<base::SingleThreadTaskRunner> GetTaskRunner();

  const QuicClientConfig config_;
  scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  std::unique_ptr<QuicCryptoClientConfig> crypto_config_;
  std::unique_ptr<QuicServerInfoDiskCache> disk_cache_;

  // Every session, from its creation until it has closed.
  std::map<QuicClientSession*, std::unique_ptr<QuicClientSession>> all_sessions_;
  std::map<QuicEndpoint, QuicClientSession*> active_sessions_;
  std::map<QuicEndpoint, std::unique_ptr<QuicConnectJob>> active_jobs_;
  std::map<QuicEndpoint, std::set<QuicStreamRequest*>> job_requests_;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_FACTORY_QUIC_STREAM_FACTORY_H_
