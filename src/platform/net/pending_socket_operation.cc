#include "platform/net/pending_socket_operation.h"

#include <asio/error.hpp>

#include "platform/net/net_errors.h"

namespace net::internal {

void PendingSocketOperation::Cancel() {
  weak_factory_.InvalidateWeakPtrs();
  attempt_ = nullptr;
  callback_.Reset();
  wait_ = nullptr;
}

void PendingSocketOperation::Wait() {
  wait_([weak = weak_factory_.GetWeakPtr()](const std::error_code& error) {
    if (PendingSocketOperation* self = weak.get()) self->OnReady(error);
  });
}

void PendingSocketOperation::OnReady(const std::error_code& error) {
  // A closed socket aborts its waits; the owner has cancelled us by then.
  if (error == asio::error::operation_aborted || !callback_) return;
  int rv = error ? MapSystemError(error) : attempt_();
  if (rv == ERR_IO_PENDING) {
    Wait();
    return;
  }
  attempt_ = nullptr;
  wait_ = nullptr;
  // The callback may destroy the socket and this object with it.
  std::move(callback_).Run(rv);
}

}  // namespace net::internal
