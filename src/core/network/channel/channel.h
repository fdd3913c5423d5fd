// Channel: one transport connection to one server end point, as the long
// connection (through the channel switcher and the packet processor) and the
// short connection see it. TcpChannel is the TCP kind; a QUIC kind offers the
// same operations. Channels are made by ChannelFactory, shared by reference
// count, and used on the logic thread only.
#ifndef NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_H_
#define NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/callback.h"
#include "platform/net/ip_address.h"
#include "platform/net/ip_endpoint.h"

class ChannelDelegate;

class Channel {
 public:
  // Run once per Connect with (channel id, is QUIC, code, message); code 0
  // is success.
  using ConnectCallback =
      base::OnceCallback<void(uint32_t channel_id, bool is_quic, int32_t code, const std::string& message)>;

  // Connect code: the server took the connection but answered the
  // handshake with bytes that are no valid reply (garbage, a length no
  // reply can have, another command).
  static constexpr int32_t kErrorBadHandshakeReply = 9502;

  virtual ~Channel() = default;

  virtual void SetDelegate(ChannelDelegate* delegate) = 0;
  virtual void Connect(const net::IPEndPoint& end_point, ConnectCallback callback) = 0;
  virtual bool IsConnected() const = 0;
  virtual void Close() = 0;
  // Asks the delegate for bytes (ChannelDelegate::OnCanWrite) and writes
  // them until it has none or the socket would block.
  virtual void TryWrite() = 0;
  virtual uint32_t GetChannelID() const = 0;
  virtual net::IPAddress GetServerAddress() const = 0;
  virtual uint16_t GetPort() const = 0;
  // A long-connection channel reports success right after its transport
  // connects, without the "OS.Hello" ping.
  virtual void SetSkipPing(bool skip_ping) = 0;
  // Flow control of the read side, for a delegate that cannot take more
  // bytes this turn. While paused the channel starts no new read (a read
  // already in flight still reports its bytes); ResumeReading reads again on
  // a later turn of the loop, never from within the call. A channel without
  // flow control ignores both, and its delegate keeps what comes meanwhile.
  virtual void PauseReading() {}
  virtual void ResumeReading() {}
  // True when the last Connect failed after the transport had connected:
  // the server took the connection and then ended it, or answered the
  // handshake with no valid reply. A refused or timed-out connect is not
  // counted. Still answers after Close.
  virtual bool HandshakeBroken() const { return false; }
};

using ChannelPtr = std::shared_ptr<Channel>;

#endif  // NEROVA_CORE_NETWORK_CHANNEL_CHANNEL_H_
