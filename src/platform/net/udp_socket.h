// A UDP socket: send and receive datagrams, either to and from one connected
// peer (Write/Read) or to and from any address (SendTo/RecvFrom). Built on a
// non-blocking descriptor registered with the io_context of the thread that
// created the object; the asynchronous calls keep the contract of socket.h (a
// result at once, or ERR_IO_PENDING and the callback later on this thread,
// never from within the call; callbacks are dropped by Close and by the
// destructor). One receive (Read or RecvFrom) and one send (Write or SendTo)
// may be pending at a time.
//
// Lives on the thread that created it (which must run a task runner) and is
// destroyed there, before that thread's loop ends. Owned by its user.
#ifndef NEROVA_PLATFORM_NET_UDP_SOCKET_H_
#define NEROVA_PLATFORM_NET_UDP_SOCKET_H_

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <asio/ip/udp.hpp>

#include "platform/net/completion_once_callback.h"
#include "platform/net/io_buffer.h"
#include "platform/net/ip_endpoint.h"
#include "platform/net/pending_socket_operation.h"

namespace net {

class UDPSocket {
 public:
  // REQUIRES: called on a thread with a task runner.
  UDPSocket();
  UDPSocket(const UDPSocket&) = delete;
  UDPSocket& operator=(const UDPSocket&) = delete;
  ~UDPSocket();

  // Creates the descriptor for IPv4 or IPv6. ERR_UNEXPECTED when already
  // open, ERR_ADDRESS_INVALID for ADDRESS_FAMILY_UNSPECIFIED.
  int Open(AddressFamily family);
  bool is_open() const { return socket_.is_open(); }
  bool is_connected() const { return connected_; }

  // Sends and receives only through the named interface (SO_BINDTODEVICE).
  // REQUIRES: open. ERR_INVALID_ARGUMENT for a name the system cannot take,
  // ERR_ADDRESS_INVALID when there is no such interface, ERR_ACCESS_DENIED
  // when the system refuses it to this process.
  int BindToDevice(const std::string& interface_name);
  // Lets several sockets bind the same address (SO_REUSEADDR). REQUIRES: open.
  int AllowAddressReuse();
  // Binds the local end (port 0: any). Opens the socket for the address's
  // family when it is not open yet.
  int Bind(const IPEndPoint& address);
  // Fixes the peer: Read and Write then use it, and datagrams from other
  // addresses are not received. Opens the socket when needed. Synchronous.
  int Connect(const IPEndPoint& address);
  // Closes the descriptor and drops pending callbacks. The socket can be
  // opened again.
  void Close();

  // OK and the address, or ERR_SOCKET_NOT_CONNECTED.
  int GetPeerAddress(IPEndPoint* address) const;
  int GetLocalAddress(IPEndPoint* address) const;

  // Receives one datagram from the connected peer. A datagram larger than
  // |buf_len| is dropped and reported as ERR_MSG_TOO_BIG.
  int Read(IOBuffer* buf, int buf_len, CompletionOnceCallback callback);
  // The next datagram of a coalesced burst already taken from the kernel,
  // without a system call or a callback; ERR_IO_PENDING when none is left
  // (then Read waits for the next). REQUIRES: connected, no Read pending.
  int ReadIfReady(IOBuffer* buf, int buf_len);
  // As ReadIfReady, without the copy: |*data| points at the datagram inside
  // the socket's burst, valid until the socket's next read or its close.
  int ReadIfReadyInPlace(const char** data);
  // As Read, from any sender; |*address| is set to the sender when the result
  // is a byte count. |address| must stay valid until the callback runs.
  int RecvFrom(IOBuffer* buf, int buf_len, IPEndPoint* address, CompletionOnceCallback callback);
  // Sends one datagram to the connected peer; the result is the whole length.
  int Write(IOBuffer* buf, int buf_len, CompletionOnceCallback callback);
  // Sends one datagram to |address| (an unconnected socket only).
  int SendTo(IOBuffer* buf, int buf_len, const IPEndPoint& address, CompletionOnceCallback callback);

  // The kernel buffer sizes. REQUIRES: open (else ERR_SOCKET_NOT_CONNECTED).
  int SetReceiveBufferSize(int32_t size);
  int SetSendBufferSize(int32_t size);
  // Generic segmentation offload, given with each later write: a write
  // longer than |size| bytes leaves as datagrams of |size| bytes each (the
  // last may be shorter); 0 sends each write as one datagram again. The first
  // call asks the kernel whether it can (ERR_NOT_IMPLEMENTED where it
  // cannot); later calls cost no system call. A write that has to wait for
  // room keeps the size it was given. Where the route cannot segment (the
  // kernel answers EIO), the socket sends the datagrams of such a write one
  // by one instead.
  int SetSegmentSize(int size);
  // Generic receive offload: datagrams that arrive as one segmented burst are
  // taken from the kernel in one call, then handed out one per Read (or
  // RecvFrom), each as its own datagram, without a system call. REQUIRES:
  // open. ERR_NOT_IMPLEMENTED where the kernel cannot.
  int EnableReceiveCoalescing();

 private:
  int NativeHandle() const;
  int Receive(IOBuffer* buf, int buf_len, IPEndPoint* address, CompletionOnceCallback callback);
  int Send(IOBuffer* buf, int buf_len, const std::optional<IPEndPoint>& address, CompletionOnceCallback callback);
  int DoReceive(IOBuffer* buf, int buf_len, IPEndPoint* address);
  // Reads one coalesced burst into |coalesced_|.
  int ReceiveCoalesced();
  // Hands out the next datagram of the coalesced burst.
  int TakeCoalesced(IOBuffer* buf, int buf_len, IPEndPoint* address);
  // |segment_size|: the segment size the write was given (0: none).
  int DoSend(IOBuffer* buf, int buf_len, const std::optional<IPEndPoint>& address, int segment_size);
  // Sends the datagrams of one segmented write one by one.
  int SendSegmentsOneByOne(IOBuffer* buf, int buf_len, int segment_size, const sockaddr* to, socklen_t to_length);

  // What one coalesced receive brought and how much of it is handed out.
  struct Coalesced {
    std::unique_ptr<char[]> bytes;
    int length = 0;
    int offset = 0;
    int segment = 0;
    IPEndPoint sender;
  };

  asio::ip::udp::socket socket_;
  bool connected_ = false;
  // 0: writes are single datagrams.
  int segment_size_ = 0;
  // Whether the kernel segments writes for this socket's route (else the
  // socket does).
  bool segment_offload_ = true;
  bool segment_probed_ = false;
  // Present once receive coalescing is on.
  std::unique_ptr<Coalesced> coalesced_;
  internal::PendingSocketOperation receive_;
  internal::PendingSocketOperation send_;
};

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_UDP_SOCKET_H_
