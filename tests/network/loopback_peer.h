// Test-side peers for the channel and short-connection tests: a listening
// socket on 127.0.0.1 and the accepted connections, all non-blocking and
// driven from the test thread (from inside TaskEnvironment::RunUntil
// conditions), so a test decides exactly which bytes the client sees and
// when. Nothing here sleeps; every wait is on the event itself with the
// environment's deadline.
#ifndef NEROVA_TESTS_NETWORK_LOOPBACK_PEER_H_
#define NEROVA_TESTS_NETWORK_LOOPBACK_PEER_H_

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "testing/support/task_environment.h"

namespace nerova::testing {

// Wire helpers: a big-endian u32 as four bytes, and back.
inline std::string BigEndian32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}
inline uint32_t ReadBigEndian32(const std::string& bytes, size_t at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// One accepted connection.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(int fd) : fd_(fd) {}
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;
  ~LoopbackPeer() { Close(); }

  // Moves every byte waiting on the socket into received(). False once the
  // client has closed its side (or the socket failed).
  bool Pull() {
    char chunk[65536];
    while (fd_ >= 0) {
      ssize_t n = ::recv(fd_, chunk, sizeof(chunk), MSG_DONTWAIT);
      if (n > 0) {
        received_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      if (n == 0) return !(peer_closed_ = true);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      peer_closed_ = true;
      return false;
    }
    return false;
  }

  // Sends all of |bytes| (the socket is blocking for writes; the tests send
  // little more than the kernel buffers take).
  bool Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return true;
  }

  // The client's end of this connection in this process (the descriptor
  // whose local address is this socket's peer), or -1.
  int FindClientDescriptor() const {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return -1;
    for (int fd = 0; fd < 4096; ++fd) {
      if (fd == fd_) continue;
      sockaddr_in local{};
      socklen_t local_length = sizeof(local);
      if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0) continue;
      if (local.sin_family == AF_INET && local.sin_port == peer.sin_port &&
          local.sin_addr.s_addr == peer.sin_addr.s_addr) {
        return fd;
      }
    }
    return -1;
  }

  // Bytes waiting, unread, in the receive queue of descriptor |fd|.
  static int UnreadBytes(int fd) {
    int count = -1;
    if (ioctl(fd, FIONREAD, &count) != 0) return -1;
    return count;
  }

  // Waits (real time, bounded) until |fd| holds |count| unread bytes: the
  // loopback delivery of what this side sent, without running the client.
  static bool WaitForUnread(int fd, int count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (UnreadBytes(fd) == count) return true;
    }
    return false;
  }

  // Abortive close: the client sees a reset.
  void Reset() {
    linger option{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &option, sizeof(option));
    Close();
  }

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // Shuts the sending side: the client reads end of stream.
  void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

  const std::string& received() const { return received_; }
  bool peer_closed() const { return peer_closed_; }
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string received_;
  bool peer_closed_ = false;
};

// A listening socket on 127.0.0.1 with an ephemeral port.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd_, 16) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;
  ~LoopbackListener() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool ok() const { return fd_ >= 0; }
  uint16_t port() const { return port_; }
  int fd() const { return fd_; }

  // One waiting connection, or null when none is waiting yet.
  std::unique_ptr<LoopbackPeer> TryAccept() {
    int fd = ::accept(fd_, nullptr, nullptr);
    if (fd < 0) return nullptr;
    return std::make_unique<LoopbackPeer>(fd);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// Runs |env| until |listener| has a connection waiting, and takes it (null
// after the environment's deadline).
inline std::unique_ptr<LoopbackPeer> AcceptConnection(base::test::TaskEnvironment& env,
                                                      LoopbackListener& listener) {
  std::unique_ptr<LoopbackPeer> peer;
  env.RunUntil([&] { return (peer = listener.TryAccept()) != nullptr; });
  return peer;
}

// Runs |env| until |peer| holds at least |count| bytes.
inline bool ReceiveAtLeast(base::test::TaskEnvironment& env, LoopbackPeer& peer, size_t count) {
  return env.RunUntil([&] {
    peer.Pull();
    return peer.received().size() >= count;
  });
}

// Waits (real time, up to |timeout_ms|) until |fd| has something to read (a
// connection to accept, bytes, or the end of the stream), without a task
// environment: for tests whose client runs on a thread of its own.
inline bool WaitReadable(int fd, int timeout_ms) {
  pollfd wait{fd, POLLIN, 0};
  int n;
  do {
    n = ::poll(&wait, 1, timeout_ms);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

// A port on 127.0.0.1 where nothing listens (bound, then closed).
inline uint16_t UnusedLoopbackPort() {
  LoopbackListener listener;
  return listener.port();
}

}  // namespace nerova::testing

#endif  // NEROVA_TESTS_NETWORK_LOOPBACK_PEER_H_
