/*
 * Drives one connection attempt as a small state machine: kConnect makes the session and starts
 * its handshake, kConnectComplete hands the finished session to the factory. Run enters at
 * kConnect and returns its result directly; after ERR_IO_PENDING the handshake callback re-enters
 * the loop and the result goes through the completion callback instead. The session belongs to the
 * factory and is held here by a weak pointer.
 */
#include "core/quic/factory/quic_connect_job.h"

#include <utility>

#include "core/quic/factory/quic_stream_factory.h"
#include "core/quic/quic_error_codes.h"
#include "platform/base/bind.h"
#include "platform/net/net_errors.h"

namespace quic {

QuicConnectJob::QuicConnectJob(QuicStreamFactory* factory, Target target, std::unique_ptr<QuicServerInfo> server_info,
                               CompletionCallback callback)
    : factory_(factory),
      target_(std::move(target)),
      server_info_(std::move(server_info)),
      callback_(std::move(callback)) {}

QuicConnectJob::~QuicConnectJob() {
  // The session's close runs the handshake callback: a job being destroyed
  // must not hear it.
  weak_factory_.InvalidateWeakPtrs();
  callback_.Reset();
  // An activated session belongs to its users by then and outlives the job; only an unfinished one
  // is closed.
  if (!activated_ && session_) session_->CloseConnection(QUIC_CONNECTION_CANCELLED, "connect job cancelled.", true);
}

int QuicConnectJob::Run() {
  next_state_ = kConnect;
  return DoLoop(net::OK);
}

void QuicConnectJob::OnBindResult(bool bound, int wifi_result, int cellular_result) {
  bound_ = bound;
  wifi_result_ = wifi_result;
  cellular_result_ = cellular_result;
}

int QuicConnectJob::DoLoop(int rv) {
  do {
    const State state = next_state_;
    next_state_ = kNone;
    switch (state) {
      case kConnect:
        rv = DoConnect();
        break;
      case kConnectComplete:
        rv = DoConnectComplete(rv);
        break;
      case kNone:
        return rv;
    }
  } while (rv != net::ERR_IO_PENDING && next_state_ != kNone);
  return rv;
}

int QuicConnectJob::DoConnect() {
  // Set before the work, so that a pending handshake resumes at kConnectComplete; an early error
  // goes there too and is passed back unchanged.
  next_state_ = kConnectComplete;
  QuicClientSession* session = nullptr;
  const int rv = factory_->CreateSession(target_, std::move(server_info_), this, &session);
  if (rv != net::OK) return rv;
  // Reading may close the session, so from here on it is reached through the weak pointer.
  session_ = session->GetWeakPtr();
  session->StartReading();
  if (!session_ || !session_->IsConnected()) return net::ERR_QUIC_PROTOCOL_ERROR;
  const int crypto = session_->CryptoConnect(factory_->require_confirmation(),
                                             base::BindOnce(&QuicConnectJob::OnIOComplete, weak_factory_.GetWeakPtr()));
  if (crypto == QUIC_PROOF_INVALID) return net::ERR_QUIC_HANDSHAKE_FAILED;
  return crypto;
}

int QuicConnectJob::DoConnectComplete(int rv) {
  if (rv != net::OK) return rv;
  if (!session_ || !session_->IsConnected()) return net::ERR_CONNECTION_CLOSED;
  activated_ = true;
  factory_->ActivateSession(target_.endpoint, session_.get());
  return net::OK;
}

void QuicConnectJob::OnIOComplete(int rv) {
  rv = DoLoop(rv);
  if (rv == net::ERR_IO_PENDING) return;
  // Moved to a local first, because the factory destroys this job during the call.
  CompletionCallback callback = std::move(callback_);
  if (!callback.is_null()) std::move(callback).Run(this, rv, bound_, wifi_result_, cellular_result_);
}

}  // namespace quic
