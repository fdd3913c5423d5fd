// QuicStreamRequest: one client's way to a connection. The client asks it
// for a connection to each address it races (Request); the factory answers
// every attempt through the request's callback, and hands the request the
// session of the first attempt that succeeds. A later session, from an
// address that lost the race, is closed ("unnecessary connection.", QUIC
// error 80); the request keeps its first one. It then makes the client's
// stream on that session and answers the session queries the client needs.
//
// Owned by its client; "quic_network". Destroying it withdraws it from every
// connect job it waits on (a job that no other request waits on ends).
#ifndef NEROVA_CORE_QUIC_FACTORY_QUIC_STREAM_REQUEST_H_
#define NEROVA_CORE_QUIC_FACTORY_QUIC_STREAM_REQUEST_H_

#include <string>
#include <vector>

#include "core/quic/factory/quic_endpoint.h"
#include "core/quic/session/quic_client_session.h"
#include "core/quic/stats/quic_connection_stats_record.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

namespace quic {

class QuicStreamFactory;
class QuicClientDataStream;

class QuicStreamRequest {
 public:
  // (result, bound to networks, Wi-Fi bind result, cellular bind result);
  // run once per attempt that did not answer at once.
  using Callback = base::RepeatingCallback<void(int result, bool bound, int wifi_result, int cellular_result)>;

  QuicStreamRequest(QuicStreamFactory* factory, Callback callback);
  QuicStreamRequest(const QuicStreamRequest&) = delete;
  QuicStreamRequest& operator=(const QuicStreamRequest&) = delete;
  ~QuicStreamRequest();

  // 0 when a session is at hand, ERR_IO_PENDING while connecting, or an
  // error.
  int Request(const std::string& host, const QuicEndpoint& endpoint, bool use_bbr, int binding_mode,
              const std::string& wifi_interface, const std::string& cellular_interface);
  void SetSession(QuicClientSession* session);
  QuicClientDataStream* CreateStream();

  // Session queries; false, 0 or nothing once the session is gone.
  bool HasSession() const { return static_cast<bool>(session_); }
  size_t GetNumOpenStreams() const;
  bool IsStreamOpen(int64_t id) const;
  void CloseStream(int64_t id);
  void CloseConnection(int quic_error, const std::string& details, bool send_close_packet);
  void CopySessionStats(QuicConnectionStatsRecord* record) const;
  uint64_t connection_id() const;
  bool IsResumed() const;

  // Factory side.
  void OnJobDone(int result, bool bound, int wifi_result, int cellular_result);
  void RemoveEndpoint(const QuicEndpoint& endpoint);
  const std::vector<QuicEndpoint>& waiting_endpoints() const { return waiting_; }
  void set_served_endpoint(const QuicEndpoint& endpoint) { served_endpoint_ = endpoint; }
  const QuicEndpoint& served_endpoint() const { return served_endpoint_; }

 private:
  QuicStreamFactory* const factory_;
  Callback callback_;
  std::vector<QuicEndpoint> waiting_;
  QuicEndpoint served_endpoint_;
  base::WeakPtr<QuicClientSession> session_;
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_FACTORY_QUIC_STREAM_REQUEST_H_
