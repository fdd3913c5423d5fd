/*
 * Passes a client's connection attempts to the factory, then forwards the client's calls to the
 * one session it adopted. Attempts that stay pending are remembered by endpoint until
 * RemoveEndpoint drops them. The session is held by weak pointer, so each forwarding method tests
 * it first and falls back to null, 0, false or no action once it is gone.
 */
#include "core/quic/factory/quic_stream_request.h"

#include <algorithm>

#include "core/quic/factory/quic_stream_factory.h"
#include "core/quic/quic_error_codes.h"
#include "core/quic/quic_log.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/net/net_errors.h"

namespace quic {

QuicStreamRequest::QuicStreamRequest(QuicStreamFactory* factory, Callback callback)
    : factory_(factory), callback_(std::move(callback)) {}

QuicStreamRequest::~QuicStreamRequest() {
  QUIC_LOG_INFO("quic delete stream request.");
  // Comes before the list is cleared, so that the factory can still read from waiting_endpoints()
  // which jobs to withdraw from.
  if (factory_ != nullptr) factory_->CancelRequest(this);
  waiting_.clear();
  QUIC_LOG_INFO("quic delete stream request completed.");
}

int QuicStreamRequest::Request(const std::string& host, const QuicEndpoint& endpoint, bool use_bbr, int binding_mode,
                               const std::string& wifi_interface, const std::string& cellular_interface) {
  const int rv = factory_->Create(host, endpoint, use_bbr, this, binding_mode, wifi_interface, cellular_interface);
  // Recorded only while pending: an immediate session or error leaves no job to withdraw from.
  if (rv == net::ERR_IO_PENDING) waiting_.push_back(endpoint);
  return rv;
}

void QuicStreamRequest::SetSession(QuicClientSession* session) {
  if (session == nullptr) {
    session_ = nullptr;
    return;
  }
  // A session that has died makes the weak pointer null, so the next one offered is adopted. Being
  // offered the same session again only renews the pointer.
  if (session_ && session_.get() != session) {
    QUIC_LOG_INFO("quic unnecessary connection should be closed ipport: " + session->endpoint_text());
    // The close runs in a task of its own, after the current call has unwound. The weak pointer
    // turns it into a no-op if the extra session is gone by then.
    base::ThreadTaskRunnerHandle::Get()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](base::WeakPtr<QuicClientSession> extra) {
                         if (extra) extra->CloseConnection(QUIC_IP_ADDRESS_CHANGED, "unnecessary connection.", true);
                       },
                       session->GetWeakPtr()));
    return;
  }
  session_ = session->GetWeakPtr();
}

QuicClientDataStream* QuicStreamRequest::CreateStream() {
  if (!session_) return nullptr;
  return session_->CreateOutgoingDataStream(QuicClientSession::kDefaultPriority);
}

size_t QuicStreamRequest::GetNumOpenStreams() const { return session_ ? session_->GetNumOpenStreams() : 0; }

bool QuicStreamRequest::IsStreamOpen(int64_t id) const { return session_ && session_->IsStreamOpen(id); }

void QuicStreamRequest::CloseStream(int64_t id) {
  if (session_) session_->CloseStream(id);
}

void QuicStreamRequest::CloseConnection(int quic_error, const std::string& details, bool send_close_packet) {
  if (session_) session_->CloseConnection(quic_error, details, send_close_packet);
}

void QuicStreamRequest::CopySessionStats(QuicConnectionStatsRecord* record) const {
  if (session_) record->CopySessionStats(session_->stats());
}

uint64_t QuicStreamRequest::connection_id() const { return session_ ? session_->connection_id() : 0; }

bool QuicStreamRequest::IsResumed() const { return session_ && session_->IsResumed(); }

void QuicStreamRequest::OnJobDone(int result, bool bound, int wifi_result, int cellular_result) {
  if (!callback_.is_null()) callback_.Run(result, bound, wifi_result, cellular_result);
}

void QuicStreamRequest::RemoveEndpoint(const QuicEndpoint& endpoint) {
  // Drops each equal entry, so an address that was requested twice leaves none behind.
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), endpoint), waiting_.end());
}

}  // namespace quic
