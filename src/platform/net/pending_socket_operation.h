// One read-like or write-like operation of a non-blocking socket, driven by
// readiness: the operation's system call is tried at once; when it would
// block, the operation waits until the socket is ready and tries again, until
// it gives a result, which then goes to the completion callback. This is the
// shared engine of the asynchronous Read/Write calls of the TCP and UDP
// sockets, and it keeps their contract (socket.h): a result at once, or
// ERR_IO_PENDING and exactly one later callback, never from within Start.
//
// Lives on the socket's thread, as a member of the socket; Cancel (or
// destruction) drops a pending operation and its callback.
#ifndef NEROVA_PLATFORM_NET_PENDING_SOCKET_OPERATION_H_
#define NEROVA_PLATFORM_NET_PENDING_SOCKET_OPERATION_H_

#include <functional>
#include <system_error>
#include <utility>

#include <asio/socket_base.hpp>

#include "platform/base/weak_ptr.h"
#include "platform/net/completion_once_callback.h"
#include "platform/net/net_errors.h"

namespace net::internal {

class PendingSocketOperation {
 public:
  // Tries the system call once: a result (byte count or net error), or
  // ERR_IO_PENDING when it would block. Whatever the attempt needs (the
  // buffer) it holds itself, until the operation ends.
  using Attempt = std::function<int()>;

  PendingSocketOperation() = default;
  PendingSocketOperation(const PendingSocketOperation&) = delete;
  PendingSocketOperation& operator=(const PendingSocketOperation&) = delete;

  bool is_pending() const { return !callback_.is_null(); }

  // Runs |attempt| now. Unless it answers ERR_IO_PENDING, returns its answer
  // and forgets |attempt| and |callback|. Otherwise waits on |socket| (any
  // Asio socket) for |wait| readiness, tries again each time, and runs
  // |callback| with the first answer that is not ERR_IO_PENDING.
  // REQUIRES: !is_pending().
  template <typename AsioSocket>
  int Start(AsioSocket& socket, asio::socket_base::wait_type wait, Attempt attempt,
            CompletionOnceCallback callback) {
    int rv = attempt();
    if (rv != ERR_IO_PENDING) return rv;
    attempt_ = std::move(attempt);
    callback_ = std::move(callback);
    wait_ = [&socket, wait](std::function<void(const std::error_code&)> handler) {
      socket.async_wait(wait, std::move(handler));
    };
    Wait();
    return rv;
  }

  // Drops the pending operation: its callback never runs.
  void Cancel();

 private:
  void Wait();
  void OnReady(const std::error_code& error);

  Attempt attempt_;
  CompletionOnceCallback callback_;
  std::function<void(std::function<void(const std::error_code&)>)> wait_;
  base::WeakPtrFactory<PendingSocketOperation> weak_factory_{this};
};

}  // namespace net::internal

#endif  // NEROVA_PLATFORM_NET_PENDING_SOCKET_OPERATION_H_
