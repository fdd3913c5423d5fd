/*
 * Gives stream requests a session for an endpoint: a connected one is shared, an attempt under way
 * is joined, and otherwise a new connect job starts. all_sessions_ owns the sessions, while
 * active_sessions_ holds raw pointers to those whose handshake succeeded. job_requests_ lists who
 * waits on the jobs in active_jobs_. A job makes its session through CreateSession and publishes
 * it through ActivateSession; OnJobComplete then answers the waiting requests, and OnSessionClosed
 * removes a session from both maps.
 */
#include "core/quic/factory/quic_stream_factory.h"

#include <utility>
#include <vector>

#include "core/quic/factory/quic_stream_request.h"
#include "core/quic/quic_error_codes.h"
#include "core/quic/quic_log.h"
#include "core/quic/socket/quic_socket_factory.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/net/ip_address.h"
#include "platform/net/net_errors.h"

namespace quic {

QuicStreamFactory::QuicStreamFactory(const QuicClientConfig& config)
    : config_(config),
      crypto_config_(std::make_unique<QuicCryptoClientConfig>(config.server_host_name, config.trusted_ca_pem)) {
  // Without both the setting and a directory disk_cache_ stays null, and Create then gives its
  // jobs no stored server info.
  if (config_.store_server_configs_in_disk_cache && !config_.disk_cache_directory.empty()) {
    disk_cache_ = std::make_unique<QuicServerInfoDiskCache>(config_.disk_cache_directory);
  }
}

QuicStreamFactory::~QuicStreamFactory() {
  // Unfinished jobs go first: their destructors close the sessions they were making, which works
  // only while all_sessions_ still holds them.
  active_jobs_.clear();
  job_requests_.clear();
  active_sessions_.clear();
  // Closing may call back into OnSessionClosed, which erases from all_sessions_, so the closing
  // loop walks a copy of the keys.
  std::vector<QuicClientSession*> sessions;
  for (auto& [raw, session] : all_sessions_) sessions.push_back(raw);
  for (QuicClientSession* session : sessions) session->CloseSessionOnError(net::ERR_ABORTED, QUIC_CONNECTION_CANCELLED);
  all_sessions_.clear();
}

scoped_refptr<base::SingleThreadTaskRunner> QuicStreamFactory::GetTaskRunner() {
  if (!task_runner_) task_runner_ = base::ThreadTaskRunnerHandle::Get();
  return task_runner_;
}

int QuicStreamFactory::Create(const std::string& host, const QuicEndpoint& endpoint, bool use_bbr,
                              QuicStreamRequest* request, int binding_mode, const std::string& wifi_interface,
                              const std::string& cellular_interface) {
  // The endpoint alone is the key. A request that finds a connected session or a running job takes
  // it as it was made, whatever host, use_bbr or binding it asked for itself.
  auto active = active_sessions_.find(endpoint);
  if (active != active_sessions_.end() && active->second->IsConnected()) {
    request->SetSession(active->second);
    return net::OK;
  }
  // A closed session waits only for its removal: it is no longer shared.
  if (active != active_sessions_.end()) active_sessions_.erase(active);
  if (active_jobs_.count(endpoint) != 0) {
    job_requests_[endpoint].insert(request);
    return net::ERR_IO_PENDING;
  }
  GetTaskRunner();
  std::unique_ptr<QuicServerInfo> server_info;
  if (disk_cache_) server_info = disk_cache_->GetServerInfo(host, endpoint.port);
  QuicConnectJob::Target target{host, endpoint, use_bbr, binding_mode, wifi_interface, cellular_interface};
  auto job = std::make_unique<QuicConnectJob>(this, std::move(target), std::move(server_info),
                                              base::BindOnce(&QuicStreamFactory::OnJobComplete, base::Unretained(this)));
  const int rv = job->Run();
  if (rv == net::OK) {
    active = active_sessions_.find(endpoint);
    if (active == active_sessions_.end()) return net::ERR_QUIC_PROTOCOL_ERROR;
    request->SetSession(active->second);
    request->set_served_endpoint(endpoint);
    return net::OK;
  }
  // Only a pending job is recorded. On an immediate error the request is not queued, the caller
  // learns of it from the return value, and the local job closes any unfinished session as it
  // goes.
  if (rv == net::ERR_IO_PENDING) {
    job_requests_[endpoint].insert(request);
    active_jobs_[endpoint] = std::move(job);
  }
  return rv;
}

int QuicStreamFactory::CreateSession(const QuicConnectJob::Target& target, std::unique_ptr<QuicServerInfo> server_info,
                                     QuicConnectJob* job, QuicClientSession** session) {
  std::unique_ptr<QuicClientSocket> socket = QuicSocketFactory::GetInstance()->CreateUdpClientSocket(
      target.binding_mode, target.wifi_interface, target.cellular_interface);
  const std::optional<net::IPAddress> address = net::IPAddress::FromIPLiteral(target.endpoint.ip);
  if (!address) return net::ERR_FAILED;
  const net::IPEndPoint peer(*address, target.endpoint.port);
  int rv = socket->Connect(peer);
  if (rv != net::OK) return rv;
  if (config_.do_not_fragment) {
    rv = socket->SetDoNotFragment();
    if (rv != net::OK && rv != net::ERR_NOT_IMPLEMENTED) return rv;
  }
  rv = socket->SetSendBufferSize(static_cast<int32_t>(config_.socket_send_buffer_size));
  if (rv != net::OK) return rv;
  // A smaller buffer than asked for only costs speed: its answer is not
  // checked.
  socket->SetReceiveBufferSize(kSocketReceiveBufferSize);
  // Stored before the handshake, so OnJobComplete gets the bind results whether it succeeds or
  // fails.
  job->OnBindResult(socket->IsBoundToNetworks(), socket->GetWifiBindResult(), socket->GetCellularBindResult());

  QuicClientSession::Params params;
  params.host = target.host;
  params.port = target.endpoint.port;
  params.endpoint_text = target.endpoint.ToString();
  params.idle_timeout_seconds = config_.idle_connection_timeout_seconds;
  params.idle_before_handshake_seconds = config_.max_idle_time_before_crypto_handshake_seconds;
  params.handshake_timeout_seconds = config_.max_time_before_crypto_handshake_seconds;
  params.max_packet_length = config_.max_packet_length;
  params.loopback_packet_length = config_.loopback_packet_length;
  params.ping_timeout_ms = config_.ping_timeout_ms;
  params.use_bbr = target.use_bbr;
  params.connection_options = config_.connection_options;
  // Added to this session's own copy, so the shared config keeps its list.
  if (target.use_bbr) params.connection_options.push_back(kTBBR);
  params.yield_after_packets = kYieldAfterPackets;
  params.yield_after = base::Microseconds(kYieldAfterMicroseconds);

  auto created = std::make_unique<QuicClientSession>(GetTaskRunner(), std::move(socket), this, crypto_config_.get(),
                                                     std::move(params), std::move(server_info));
  rv = created->Initialize();
  if (rv != net::OK) return rv;
  *session = created.get();
  // std::move is only a cast, so the key is read before the assignment empties created.
  all_sessions_[created.get()] = std::move(created);
  return net::OK;
}

void QuicStreamFactory::ActivateSession(const QuicEndpoint& endpoint, QuicClientSession* session) {
  QUIC_LOG_INFO("quic establish active session with ipport: " + endpoint.ToString());
  active_sessions_[endpoint] = session;
}

void QuicStreamFactory::OnJobComplete(QuicConnectJob* job, int result, bool bound, int wifi_result,
                                      int cellular_result) {
  const QuicEndpoint endpoint = job->endpoint();
  std::set<QuicStreamRequest*> requests;
  auto waiting = job_requests_.find(endpoint);
  if (waiting != job_requests_.end()) {
    // Taken out of the map, so a request that asks again while being answered joins a new set, not
    // the one being walked.
    requests = std::move(waiting->second);
    job_requests_.erase(waiting);
  }
  // The job is done: it goes before the requests hear of it, so that a
  // request that asks again starts afresh. Its session stays.
  auto job_it = active_jobs_.find(endpoint);
  std::unique_ptr<QuicConnectJob> done;
  if (job_it != active_jobs_.end() && job_it->second.get() == job) {
    done = std::move(job_it->second);
    active_jobs_.erase(job_it);
  }
  auto active = active_sessions_.find(endpoint);
  for (QuicStreamRequest* request : requests) {
    request->RemoveEndpoint(endpoint);
    if (result == net::OK && active != active_sessions_.end()) {
      // The first endpoint to succeed is kept: if a request raced A and B and A won, a later
      // success of B leaves A here.
      if (request->served_endpoint().empty()) request->set_served_endpoint(endpoint);
      request->SetSession(active->second);
    }
  }
  // Told in a second pass, since an answer may change the session maps, and active is not used
  // after this point.
  for (QuicStreamRequest* request : requests) request->OnJobDone(result, bound, wifi_result, cellular_result);
  // |done| (the running job) is destroyed on return; the job touches
  // nothing of its own after its callback.
}

void QuicStreamFactory::CancelRequest(QuicStreamRequest* request) {
  QUIC_LOG_INFO("quic stream request cancelling request.");
  for (const QuicEndpoint& endpoint : request->waiting_endpoints()) {
    auto waiting = job_requests_.find(endpoint);
    if (waiting == job_requests_.end()) continue;
    QUIC_LOG_INFO("quic stream request deleted for " + endpoint.ToString());
    waiting->second.erase(request);
    // Other requests still wait on the job: it goes on for them.
    if (!waiting->second.empty()) continue;
    // The last waiter has gone, so the job is destroyed, and its destructor closes the unfinished
    // session without OnJobComplete being called. With two waiters, cancelling the first only
    // shortens the set; cancelling the second ends up here.
    job_requests_.erase(waiting);
    active_jobs_.erase(endpoint);
  }
}

void QuicStreamFactory::OnSessionClosed(QuicClientSession* session) {
  for (auto it = active_sessions_.begin(); it != active_sessions_.end();) {
    if (it->second == session) {
      it = active_sessions_.erase(it);
    } else {
      ++it;
    }
  }
  // Destroys the session, so the raw pointers to it are removed first.
  all_sessions_.erase(session);
}

}  // namespace quic
