// ShortConnection: one request over a TCP connection of its own, closed when
// the request ends. The data report sends its batches with it as SSO packets
// to the short-connection servers; the TCP quality probe sends raw bytes to a
// given address and takes the first bytes that come back. One request at a
// time; the object is reusable once the result is out.
//
// Lives on the logic thread; owned by its user. It is the delegate of its
// channel. Every accepted request ends exactly once (answer, error or
// time-out) through its callback; refused requests are answered at once.
// Destroying the object mid-request closes the channel and drops the
// callback unrun; the time-out, the name resolution and the channel's
// completions are bound to a weak pointer, so none of them runs afterwards.
#ifndef NEROVA_CORE_NETWORK_SHORT_SHORT_CONNECTION_H_
#define NEROVA_CORE_NETWORK_SHORT_SHORT_CONNECTION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/model/server/server_address.h"
#include "core/network/channel/channel.h"
#include "core/network/channel/channel_delegate.h"
#include "core/network/dns/local_dns.h"
#include "core/network/sso/sso_response_callback.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/time_delta.h"
#include "platform/base/weak_ptr.h"
#include "platform/net/growable_io_buffer.h"
#include "platform/net/ip_endpoint.h"

class SsoPacket;

class ShortConnection : public ChannelDelegate {
 public:
  // An SSO answer longer than this is refused (the long connection's receive
  // limit), so a broken length field cannot make the buffer grow unbounded.
  static constexpr uint32_t kMaxReplySize = 3 * 1024 * 1024;

  ShortConnection();
  ShortConnection(const ShortConnection&) = delete;
  ShortConnection& operator=(const ShortConnection&) = delete;
  ~ShortConnection() override;

  // Sends |packet| to the first address of the short-connection domains.
  // |callback| gets (0, "OK", response body), the response's own error code
  // and message with an empty body when the server refused the request, or
  // an error of this class or of the channel.
  void Send(std::unique_ptr<SsoPacket> packet, int64_t timeout_ms, SsoResponseCallback callback);
  // Sends |bytes| to |address| (an IP literal and port, no name resolution);
  // |callback| gets (0, "OK", the bytes of the first read).
  void Send(const im::ServerAddress& address, const im::basic::NQCopyOnWriteBuffer& bytes, int64_t timeout_ms,
            SsoResponseCallback callback);

  bool IsSending() const { return sending_; }
  bool IsConnected() const { return connected_; }
  uint32_t GetConnectionID() const { return connection_id_; }
  // From the connect start to the connect result of the last request.
  base::TimeDelta GetConnectCost() const { return connect_cost_; }
  // From the start of writing to the result of the last request.
  base::TimeDelta GetRequestCost() const { return request_cost_; }

  // ChannelDelegate.
  scoped_refptr<net::IOBuffer> OnCanWrite(int* size) override;
  void OnWriteComplete(int bytes) override;
  void OnRead(const char* bytes, size_t length) override;
  void OnChannelError(int32_t code, const std::string& message) override;

 private:
  // False (and |callback| answered) when the request is refused.
  bool CheckNotSending(SsoResponseCallback& callback);
  void Refuse(SsoResponseCallback callback, int32_t code, const std::string& message);
  // Common start of an accepted request.
  void BeginRequest(const char* data, size_t size, bool expects_sso_reply, int64_t timeout_ms,
                    SsoResponseCallback callback);
  void OnIPList(uint64_t request_id, uint64_t start_ms, std::vector<im::ServerAddress> list);
  void Connect(const net::IPEndPoint& end_point);
  void OnConnectComplete(uint64_t request_id, uint32_t channel_id, bool is_quic, int32_t code,
                         const std::string& message);
  void OnRequestTimeout();
  void AppendReceived(const char* bytes, size_t length);
  void HandleSsoReply();
  void DetachChannel();
  void Finish(int32_t code, const std::string& message, im::basic::NQCopyOnWriteBuffer body);

  const uint32_t connection_id_;
  bool sending_ = false;
  bool connected_ = false;
  // Tells answers of an earlier request (resolution, connect) from this one.
  uint64_t request_id_ = 0;
  std::string log_text_;
  LocalDns local_dns_;
  ChannelPtr channel_;
  base::OneShotTimer request_timer_;

  uint64_t connect_start_ms_ = 0;
  uint64_t send_start_ms_ = 0;
  bool write_started_ = false;
  base::TimeDelta connect_cost_;
  base::TimeDelta request_cost_;

  std::string write_bytes_;
  size_t write_offset_ = 0;
  const scoped_refptr<net::GrowableIOBuffer> receive_buffer_;
  bool expects_sso_reply_ = false;
  SsoResponseCallback callback_;

  base::WeakPtrFactory<ShortConnection> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_SHORT_SHORT_CONNECTION_H_
