// QuicConnectJob: one connection attempt to one address: it has the factory
// make the session (socket, connection, TLS), starts its packet reader and
// the handshake, and when the handshake is done makes it the address's
// active session. It answers the factory once (0 or an error: a net error,
// or the positive QUIC error of a connection that closed during the
// handshake). A server's Retry and version negotiation are handled inside
// the connection and need no further attempt here.
//
// Owned by the stream factory; "quic_network". Destroying an unfinished job
// closes the session it was making (QUIC error 70).
#ifndef NEROVA_CORE_QUIC_FACTORY_QUIC_CONNECT_JOB_H_
#define NEROVA_CORE_QUIC_FACTORY_QUIC_CONNECT_JOB_H_

#include <memory>
#include <string>

#include "core/quic/cache/quic_server_info.h"
#include "core/quic/factory/quic_endpoint.h"
#include "core/quic/session/quic_client_session.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

namespace quic {

class QuicStreamFactory;

class QuicConnectJob {
 public:
  // (job, result, bound to networks, Wi-Fi bind result, cellular bind
  // result). The job may be destroyed while it runs.
  using CompletionCallback = base::OnceCallback<void(QuicConnectJob*, int, bool, int, int)>;

  struct Target {
    std::string host;
    QuicEndpoint endpoint;
    bool use_bbr = false;
    int binding_mode = 0;
    std::string wifi_interface;
    std::string cellular_interface;
  };

  QuicConnectJob(QuicStreamFactory* factory, Target target, std::unique_ptr<QuicServerInfo> server_info,
                 CompletionCallback callback);
  QuicConnectJob(const QuicConnectJob&) = delete;
  QuicConnectJob& operator=(const QuicConnectJob&) = delete;
  ~QuicConnectJob();

  // 0 (done), ERR_IO_PENDING (the callback follows), or an error.
  int Run();
  void OnBindResult(bool bound, int wifi_result, int cellular_result);
  const QuicEndpoint& endpoint() const { return target_.endpoint; }

 private:
  enum State { kNone = 0, kConnect = 1, kConnectComplete = 3 };

  int DoLoop(int rv);
  int DoConnect();
  int DoConnectComplete(int rv);
  void OnIOComplete(int rv);

  QuicStreamFactory* const factory_;
  const Target target_;
  std::unique_ptr<QuicServerInfo> server_info_;
  CompletionCallback callback_;
  State next_state_ = kNone;
  base::WeakPtr<QuicClientSession> session_;
  bool activated_ = false;
  bool bound_ = false;
  int wifi_result_ = 0;
  int cellular_result_ = 0;

  base::WeakPtrFactory<QuicConnectJob> weak_factory_{this};
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_FACTORY_QUIC_CONNECT_JOB_H_
