// A TCP client socket: connects to the first end point of an address list
// that accepts, then reads and writes with the contract of socket.h. Built on
// a non-blocking descriptor registered with the io_context of the thread that
// created the socket: a Read or Write that can complete at once returns its
// count, and only otherwise waits for readiness and completes later through
// its callback on that thread.
//
// Lives on the thread that created it (which must run a task runner,
// base::ThreadTaskRunnerHandle) and is destroyed there, before that thread's
// loop ends. Owned by its user. The proxy sockets extend it: they override
// Connect/Disconnect/IsConnected* and call the base versions to reach the
// proxy.
#ifndef NEROVA_PLATFORM_NET_TCP_CLIENT_SOCKET_H_
#define NEROVA_PLATFORM_NET_TCP_CLIENT_SOCKET_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include <asio/ip/tcp.hpp>

#include "platform/base/weak_ptr.h"
#include "platform/net/address_list.h"
#include "platform/net/pending_socket_operation.h"
#include "platform/net/stream_socket.h"

namespace net {

class TCPClientSocket : public StreamSocket {
 public:
  // REQUIRES: called on a thread with a task runner.
  explicit TCPClientSocket(const AddressList& addresses);
  TCPClientSocket(const TCPClientSocket&) = delete;
  TCPClientSocket& operator=(const TCPClientSocket&) = delete;
  // Closes the connection; pending callbacks never run.
  ~TCPClientSocket() override;

  // Binds every connect attempt to |address| (port 0: any port). Only before
  // Connect; ERR_SOCKET_IS_CONNECTED otherwise. An attempt to an end point of
  // the other address family fails with ERR_ADDRESS_INVALID.
  int Bind(const IPEndPoint& address);
  // Sends and receives only through the named interface (SO_BINDTODEVICE),
  // applied to every connect attempt. Only before Connect. The name is
  // checked here (ERR_INVALID_ARGUMENT); the system's refusal (no such
  // interface, no permission) fails the attempt when it opens its socket.
  int BindToDevice(const std::string& interface_name);

  // StreamSocket. Connect tries the end points in order: an attempt that
  // fails (at once or later) moves on to the next one; the result is that of
  // the first success or of the last failure. An empty list, or an all-zero
  // or empty address, gives ERR_ADDRESS_INVALID. A second Connect while one
  // is pending gives ERR_UNEXPECTED.
  int Connect(CompletionOnceCallback callback) override;
  void Disconnect() override;
  bool IsConnected() const override;
  bool IsConnectedAndIdle() const override;
  int GetPeerAddress(IPEndPoint* address) const override;
  // The local end of the open socket (also while connecting), else
  // ERR_SOCKET_NOT_CONNECTED.
  int GetLocalAddress(IPEndPoint* address) const override;

  // Socket. Read and Write answer ERR_SOCKET_NOT_CONNECTED unless connected.
  int Read(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) override;
  int Write(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) override;
  // Applied now when a socket is open, and to every later attempt.
  int SetReceiveBufferSize(int32_t size) override;
  int SetSendBufferSize(int32_t size) override;

  // TCP_NODELAY; applied now when open and to later attempts. False when the
  // open socket refused it.
  bool SetNoDelay(bool no_delay);
  // SO_KEEPALIVE with the idle time before the first probe; as SetNoDelay.
  bool SetKeepAlive(bool enable, int delay_seconds);

  const AddressList& addresses() const { return addresses_; }

 private:
  enum class State { kIdle, kConnecting, kConnected };

  // Starts attempts from |index| on until one is connected (OK) or pending
  // (ERR_IO_PENDING); otherwise the last attempt's error.
  int StartAttempts(std::size_t index, int last_error);
  int StartAttempt(const IPEndPoint& endpoint);
  int OpenSocket(const IPEndPoint& endpoint);
  int ApplyOptions();
  void CloseSocket();
  void WaitForConnect();
  void OnConnectReady(const std::error_code& error);
  int DoRead(IOBuffer* buf, int buf_len);
  int DoWrite(IOBuffer* buf, int buf_len);
  int NativeHandle() const;
  // Peeks one byte: >0 data waiting, 0 peer closed, <0 a net error
  // (ERR_IO_PENDING: open and nothing waiting).
  int Peek() const;

  const AddressList addresses_;
  asio::ip::tcp::socket socket_;
  State state_ = State::kIdle;
  std::size_t attempt_index_ = 0;

  std::optional<IPEndPoint> bind_address_;
  std::string bind_device_;
  std::optional<int32_t> receive_buffer_size_;
  std::optional<int32_t> send_buffer_size_;
  std::optional<bool> no_delay_;
  std::optional<int> keep_alive_delay_;  // seconds; 0 or less turns it off

  CompletionOnceCallback connect_callback_;
  internal::PendingSocketOperation read_;
  internal::PendingSocketOperation write_;

  // The connect wait holds a weak pointer; Disconnect invalidates it so that
  // a handler left queued by the closed descriptor does nothing.
  base::WeakPtrFactory<TCPClientSocket> weak_factory_{this};
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_TCP_CLIENT_SOCKET_H_
