/*
 * Drives one datagram descriptor: DoReceive and DoSend make the system calls, while receive_ and
 * send_ do the waiting. Public calls check state and arguments, then Receive or Send binds
 * everything an attempt needs into a lambda, so the attempt can be repeated once the descriptor is
 * ready. With receive coalescing on, one recvmsg fills coalesced_, and later reads cut datagrams
 * from it before the kernel is asked again. With a segment size set, a longer write goes down in
 * one sendmsg, or datagram by datagram once the route has refused that. Options need an open
 * socket, and Close puts this state back to its defaults.
 */
#include "platform/net/udp_socket.h"

#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/thread_task_runner_handle.h"
#include "platform/net/net_errors.h"
#include "platform/net/socket_options.h"

namespace net {
namespace {

// The most one coalesced receive can bring: one UDP datagram's worth.
constexpr int kMaxCoalescedBytes = 65535;

}  // namespace

UDPSocket::UDPSocket() : socket_(base::ThreadTaskRunnerHandle::Get()->io_context()) {}

UDPSocket::~UDPSocket() { Close(); }

int UDPSocket::Open(AddressFamily family) {
  if (socket_.is_open()) return ERR_UNEXPECTED;
  if (family != ADDRESS_FAMILY_IPV4 && family != ADDRESS_FAMILY_IPV6) return ERR_ADDRESS_INVALID;
  std::error_code ec;
  socket_.open(family == ADDRESS_FAMILY_IPV6 ? asio::ip::udp::v6() : asio::ip::udp::v4(), ec);
  if (ec) return MapSystemError(ec);
  int rv = internal::PrepareDescriptor(NativeHandle());
  // A descriptor that could not be prepared is closed again, so a later Open starts afresh instead
  // of answering ERR_UNEXPECTED.
  if (rv != OK) Close();
  return rv;
}

int UDPSocket::BindToDevice(const std::string& interface_name) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::BindToDevice(NativeHandle(), interface_name);
}

// The kernel looks at this option when an address is bound, so the call belongs between Open and
// Bind.
int UDPSocket::AllowAddressReuse() {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  int on = 1;
  if (setsockopt(NativeHandle(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) return MapSystemError(errno);
  return OK;
}

int UDPSocket::Bind(const IPEndPoint& address) {
  if (!address.address().IsValid()) return ERR_ADDRESS_INVALID;
  // A socket opened here stays open when the bind then fails; a second Bind goes straight to
  // BindToAddress and keeps the family chosen the first time.
  if (!socket_.is_open()) {
    int rv = Open(address.GetFamily());
    if (rv != OK) return rv;
  }
  return internal::BindToAddress(NativeHandle(), address);
}

int UDPSocket::Connect(const IPEndPoint& address) {
  if (connected_) return ERR_SOCKET_IS_CONNECTED;
  // The all-zero address is accepted by Bind, where it stands for every interface, but it names no
  // particular peer.
  if (!address.address().IsValid() || address.address().IsZero()) return ERR_ADDRESS_INVALID;
  if (!socket_.is_open()) {
    int rv = Open(address.GetFamily());
    if (rv != OK) return rv;
  }
  // Connecting a datagram socket exchanges no packets; the kernel only records the peer, so the
  // result is known at once and no callback is needed.
  int rv = MapSystemError(internal::ConnectToAddress(NativeHandle(), address));
  if (rv != OK) return rv;
  connected_ = true;
  return OK;
}

// Both operations are cancelled first, while the descriptor is still open. Their lambdas hold a
// bare this, and the destructor relies on this call to drop them.
void UDPSocket::Close() {
  receive_.Cancel();
  send_.Cancel();
  std::error_code ignored;
  socket_.close(ignored);
  connected_ = false;
  // What was learnt about segmentation belongs to the old descriptor. After a reopening the
  // segment size must be set, the kernel probed and coalescing enabled anew.
  segment_size_ = 0;
  segment_offload_ = true;
  segment_probed_ = false;
  coalesced_.reset();
}

int UDPSocket::GetPeerAddress(IPEndPoint* address) const {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  return internal::GetPeerAddress(NativeHandle(), address);
}

int UDPSocket::GetLocalAddress(IPEndPoint* address) const {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::GetLocalAddress(NativeHandle(), address);
}

int UDPSocket::Read(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  return Receive(buf, buf_len, nullptr, std::move(callback));
}

int UDPSocket::ReadIfReady(IOBuffer* buf, int buf_len) {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (receive_.is_pending()) return ERR_UNEXPECTED;
  // An offset equal to the length means the burst is used up; a burst that was never filled has 0
  // and 0 and looks the same.
  if (!coalesced_ || coalesced_->offset >= coalesced_->length) return ERR_IO_PENDING;
  return TakeCoalesced(buf, buf_len, nullptr);
}

int UDPSocket::ReadIfReadyInPlace(const char** data) {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  if (data == nullptr) return ERR_INVALID_ARGUMENT;
  if (receive_.is_pending()) return ERR_UNEXPECTED;
  if (!coalesced_ || coalesced_->offset >= coalesced_->length) return ERR_IO_PENDING;
  Coalesced& c = *coalesced_;
  // The same cut as in TakeCoalesced, but with no buffer that could be too small and no sender to
  // check. The next ReceiveCoalesced writes over these bytes, which is what ends the pointer's
  // validity.
  const int length = std::min(c.segment, c.length - c.offset);
  *data = c.bytes.get() + c.offset;
  c.offset += length;
  return length;
}

int UDPSocket::RecvFrom(IOBuffer* buf, int buf_len, IPEndPoint* address, CompletionOnceCallback callback) {
  return Receive(buf, buf_len, address, std::move(callback));
}

// The common path of Read and RecvFrom. Bad arguments are answered here, before an operation
// starts, and the callback is then dropped without being run.
int UDPSocket::Receive(IOBuffer* buf, int buf_len, IPEndPoint* address, CompletionOnceCallback callback) {
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  if (receive_.is_pending()) return ERR_UNEXPECTED;
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  // The lambda holds its own reference to the buffer, so the caller may let go of it while the
  // read waits; the address stays a bare pointer.
  return receive_.Start(
      socket_, asio::socket_base::wait_read,
      [this, keep = base::scoped_refptr<IOBuffer>(buf), buf_len, address] {
        return DoReceive(keep.get(), buf_len, address);
      },
      std::move(callback));
}

// Makes one receive attempt. With coalescing on, datagrams left from the last burst go out first,
// and the kernel is asked only when none remain, which keeps their order. Without it, recvmsg
// writes straight into the caller's buffer.
int UDPSocket::DoReceive(IOBuffer* buf, int buf_len, IPEndPoint* address) {
  if (coalesced_) {
    if (coalesced_->offset >= coalesced_->length) {
      const int rv = ReceiveCoalesced();
      if (rv < 0) return rv;
    }
    return TakeCoalesced(buf, buf_len, address);
  }
  sockaddr_storage storage;
  iovec iov{buf->data(), static_cast<std::size_t>(buf_len)};
  msghdr msg{};
  msg.msg_name = &storage;
  msg.msg_namelen = sizeof(storage);
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  ssize_t n;
  do {
    // A signal may interrupt the call before anything was received, so it is simply repeated.
    n = ::recvmsg(NativeHandle(), &msg, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return MapSystemError(errno);
  // The kernel has already discarded the part that did not fit, so the caller gets an error and
  // not a shortened datagram that looks whole.
  if (msg.msg_flags & MSG_TRUNC) return ERR_MSG_TOO_BIG;
  if (address != nullptr && !address->FromSockAddr(reinterpret_cast<sockaddr*>(&storage), msg.msg_namelen)) {
    return ERR_ADDRESS_INVALID;
  }
  // Zero here is an empty datagram, not the end of a stream.
  return static_cast<int>(n);
}

// Overwrites the burst, so it may run only when everything in it is handed out. Errors return
// before the bookkeeping changes, which leaves the burst marked as used up, and the next read asks
// the kernel again.
int UDPSocket::ReceiveCoalesced() {
  Coalesced& c = *coalesced_;
  sockaddr_storage storage;
  iovec iov{c.bytes.get(), static_cast<std::size_t>(kMaxCoalescedBytes)};
  // Room for one int, the form in which UDP_GRO reports the segment size; aligned because the CMSG
  // macros read it as a cmsghdr.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr msg{};
  msg.msg_name = &storage;
  msg.msg_namelen = sizeof(storage);
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof(control);
  ssize_t n;
  do {
    n = ::recvmsg(NativeHandle(), &msg, 0);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return MapSystemError(errno);
  if (msg.msg_flags & MSG_TRUNC) return ERR_MSG_TOO_BIG;
  // Without a UDP_GRO message the bytes are one ordinary datagram, so the segment starts out as
  // the whole length.
  int segment = static_cast<int>(n);
#if defined(UDP_GRO)
  for (cmsghdr* cmsg = CMSG_FIRSTHDR(&msg); cmsg != nullptr; cmsg = CMSG_NXTHDR(&msg, cmsg)) {
    if (cmsg->cmsg_level == SOL_UDP && cmsg->cmsg_type == UDP_GRO) {
      std::memcpy(&segment, CMSG_DATA(cmsg), sizeof(segment));
    }
  }
#endif
  // A segment of 0 would never move the offset forward, and the same bytes would be handed out as
  // empty datagrams without end.
  if (segment <= 0) segment = static_cast<int>(n);
  // An unreadable sender does not cost the burst: it is kept as an invalid endpoint, which fails
  // only those reads that ask for the sender.
  if (!c.sender.FromSockAddr(reinterpret_cast<sockaddr*>(&storage), msg.msg_namelen)) c.sender = IPEndPoint();
  c.length = static_cast<int>(n);
  c.offset = 0;
  c.segment = segment;
  return OK;
}

int UDPSocket::TakeCoalesced(IOBuffer* buf, int buf_len, IPEndPoint* address) {
  Coalesced& c = *coalesced_;
  // With length 3000 and segment 1200, three calls start at offsets 0, 1200 and 2400 and give
  // 1200, 1200 and 600 bytes.
  const int length = std::min(c.segment, c.length - c.offset);
  const char* data = c.bytes.get() + c.offset;
  // Moved on before the checks below, so a datagram too large for the buffer is dropped. Otherwise
  // every later read would fail on the same one.
  c.offset += length;
  if (length > buf_len) return ERR_MSG_TOO_BIG;
  if (address != nullptr) {
    if (!c.sender.address().IsValid()) return ERR_ADDRESS_INVALID;
    *address = c.sender;
  }
  std::memcpy(buf->data(), data, static_cast<std::size_t>(length));
  return length;
}

int UDPSocket::Write(IOBuffer* buf, int buf_len, CompletionOnceCallback callback) {
  if (!connected_) return ERR_SOCKET_NOT_CONNECTED;
  return Send(buf, buf_len, std::nullopt, std::move(callback));
}

int UDPSocket::SendTo(IOBuffer* buf, int buf_len, const IPEndPoint& address, CompletionOnceCallback callback) {
  if (!address.address().IsValid()) return ERR_ADDRESS_INVALID;
  if (connected_) return ERR_SOCKET_IS_CONNECTED;
  return Send(buf, buf_len, address, std::move(callback));
}

int UDPSocket::Send(IOBuffer* buf, int buf_len, const std::optional<IPEndPoint>& address,
                    CompletionOnceCallback callback) {
  if (buf == nullptr || buf_len <= 0 || buf_len > buf->size()) return ERR_INVALID_ARGUMENT;
  // One send at a time also keeps datagrams in call order, since no later write can overtake one
  // that waits.
  if (send_.is_pending()) return ERR_UNEXPECTED;
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  // A write that waits for room is tried again later with the segment size
  // it was given now.
  return send_.Start(
      socket_, asio::socket_base::wait_write,
      [this, keep = base::scoped_refptr<IOBuffer>(buf), buf_len, address, segment = segment_size_] {
        return DoSend(keep.get(), buf_len, address, segment);
      },
      std::move(callback));
}

// Makes one send attempt in one of three ways: a plain sendto, one sendmsg that the kernel splits,
// or a loop over the segments. With segment size 1200, a write of 1200 bytes is one datagram and a
// write of 3000 leaves as 1200, 1200 and 600.
int UDPSocket::DoSend(IOBuffer* buf, int buf_len, const std::optional<IPEndPoint>& address, int segment_size) {
  sockaddr_storage storage;
  socklen_t length = 0;
  if (address) {
    length = sizeof(storage);
    if (!address->ToSockAddr(reinterpret_cast<sockaddr*>(&storage), &length)) return ERR_ADDRESS_INVALID;
  }
  // Write gives no address, so the kernel gets null and length 0 and uses the connected peer.
  const sockaddr* to = address ? reinterpret_cast<sockaddr*>(&storage) : nullptr;
  const bool segmented = segment_size > 0 && buf_len > segment_size;
  if (segmented && !segment_offload_) return SendSegmentsOneByOne(buf, buf_len, segment_size, to, length);
  ssize_t n;
  if (segmented) {
#if defined(UDP_SEGMENT)
    iovec iov{buf->data(), static_cast<std::size_t>(buf_len)};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint16_t))] = {};
    msghdr msg{};
    msg.msg_name = const_cast<sockaddr*>(to);
    msg.msg_namelen = length;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    cmsghdr* cmsg = CMSG_FIRSTHDR(&msg);
    cmsg->cmsg_level = SOL_UDP;
    cmsg->cmsg_type = UDP_SEGMENT;
    cmsg->cmsg_len = CMSG_LEN(sizeof(uint16_t));
    // SetSegmentSize accepts at most 65535, so the cast to 16 bits loses nothing.
    const uint16_t segment = static_cast<uint16_t>(segment_size);
    std::memcpy(CMSG_DATA(cmsg), &segment, sizeof(segment));
    do {
      n = ::sendmsg(NativeHandle(), &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    // The route cannot segment (no checksum offload): from now on this
    // socket sends such writes datagram by datagram.
    if (n < 0 && errno == EIO) {
      // Stays off until Close; setting another segment size does not turn it on again.
      segment_offload_ = false;
      return SendSegmentsOneByOne(buf, buf_len, segment_size, to, length);
    }
#else
    return SendSegmentsOneByOne(buf, buf_len, segment_size, to, length);
#endif
  } else {
    do {
      n = ::sendto(NativeHandle(), buf->data(), static_cast<std::size_t>(buf_len), MSG_NOSIGNAL, to, length);
    } while (n < 0 && errno == EINTR);
  }
  if (n < 0) return MapSystemError(errno);
  return static_cast<int>(n);
}

int UDPSocket::SendSegmentsOneByOne(IOBuffer* buf, int buf_len, int segment_size, const sockaddr* to,
                                    socklen_t to_length) {
  for (int offset = 0; offset < buf_len; offset += segment_size) {
    // For 2500 bytes and segment size 1200 the sizes are 1200, 1200 and 100.
    const int size = std::min(segment_size, buf_len - offset);
    ssize_t n;
    do {
      n = ::sendto(NativeHandle(), buf->data() + offset, static_cast<std::size_t>(size), MSG_NOSIGNAL, to, to_length);
    } while (n < 0 && errno == EINTR);
    if (n >= 0) continue;
    // Nothing has left yet: the whole write waits or fails as one.
    if (offset == 0) return MapSystemError(errno);
    // Some datagrams have left: the rest are dropped, as a full queue on
    // the way would drop them; the protocol above sends them again.
    break;
  }
  // The full length is reported even when the tail was dropped. An error or a pending result would
  // invite a repeat of the whole write, and the datagrams already sent would go out twice.
  return buf_len;
}

int UDPSocket::SetReceiveBufferSize(int32_t size) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::SetReceiveBufferSize(NativeHandle(), size);
}

int UDPSocket::SetSendBufferSize(int32_t size) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  return internal::SetSendBufferSize(NativeHandle(), size);
}

int UDPSocket::SetSegmentSize(int size) {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
  if (size < 0 || size > 65535) return ERR_INVALID_ARGUMENT;
#if defined(UDP_SEGMENT)
  if (!segment_probed_) {
    // Asking for no socket-wide segmentation tells whether the kernel knows
    // the option at all.
    int off = 0;
    // The probe asks only about the kernel. A route that cannot segment shows up later, as EIO in
    // DoSend.
    if (setsockopt(NativeHandle(), IPPROTO_UDP, UDP_SEGMENT, &off, sizeof(off)) != 0) return ERR_NOT_IMPLEMENTED;
    segment_probed_ = true;
  }
  segment_size_ = size;
  return OK;
#else
  return ERR_NOT_IMPLEMENTED;
#endif
}

int UDPSocket::EnableReceiveCoalescing() {
  if (!socket_.is_open()) return ERR_SOCKET_NOT_CONNECTED;
#if defined(UDP_GRO)
  // A repeated call must keep the existing burst, which may still hold datagrams that no read has
  // taken.
  if (coalesced_) return OK;
  int on = 1;
  if (setsockopt(NativeHandle(), IPPROTO_UDP, UDP_GRO, &on, sizeof(on)) != 0) return ERR_NOT_IMPLEMENTED;
  // Created only after the kernel has accepted the option, because a non-null coalesced_ is what
  // switches DoReceive to the burst path.
  coalesced_ = std::make_unique<Coalesced>();
  coalesced_->bytes = std::make_unique<char[]>(kMaxCoalescedBytes);
  return OK;
#else
  return ERR_NOT_IMPLEMENTED;
#endif
}

// The asio accessor is not const, though reading the handle changes nothing; the cast lets the
// const getters use it.
int UDPSocket::NativeHandle() const { return const_cast<asio::ip::udp::socket&>(socket_).native_handle(); }

}  // namespace net
