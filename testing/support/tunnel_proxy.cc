/*
 * Runs a small proxy on one background thread. Serve accepts a client and passes it to Handle,
 * which picks the handshake for the proxy's kind; the handshake connects to the requested target
 * and returns that socket, or -1 when no tunnel opens. Relay then copies bytes until a side ends
 * or both fall silent, and the next client is accepted only after that. What the client asked for
 * is stored under the mutex during the handshake, so a test can read it while the thread works.
 */
#include "testing/support/tunnel_proxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace nerova::testing {

namespace {

// One recv may return only part of a message, so this loops until |size| bytes are in. False means
// the peer closed, an error, or the receive timeout set in Serve. A size of 0 succeeds without
// reading, which covers an empty user name or password.
bool ReadExact(int fd, void* out, size_t size) {
  auto* bytes = static_cast<uint8_t*>(out);
  while (size > 0) {
    ssize_t n = recv(fd, bytes, size, 0);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
  auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE could
    // end the whole test process.
    ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Connects to host:port (names resolved); -1 on failure.
int ConnectTo(const std::string& host, uint16_t port) {
  addrinfo hints{};
  // Restricts name resolution to IPv4.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = socket(found->ai_family, found->ai_socktype, 0);
  if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

TunnelProxy::TunnelProxy(Kind kind) : kind_(kind) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  listen(listen_fd_, 8);
  // The port was left at 0 for bind, so the system chose a free one; getsockname reads it back for
  // port().
  socklen_t length = sizeof(address);
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  // Started last, since Serve needs the listening socket.
  thread_ = std::thread([this] { Serve(); });
}

TunnelProxy::~TunnelProxy() {
  // On Linux this makes a blocked accept fail, which ends Serve. The join below also waits for a
  // connection still being served.
  shutdown(listen_fd_, SHUT_RDWR);
  close(listen_fd_);
  thread_.join();
}

std::string TunnelProxy::head() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return head_;
}

std::string TunnelProxy::user() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return user_;
}

std::string TunnelProxy::password() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return password_;
}

std::string TunnelProxy::target() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

void TunnelProxy::Serve() {
  for (;;) {
    int client = accept(listen_fd_, nullptr, nullptr);
    if (client < 0) return;
    // Limits each recv on the client to 10 seconds, so a silent one cannot hold up the only
    // serving thread for good.
    timeval limit{10, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    Handle(client);
    close(client);
  }
}

void TunnelProxy::Handle(int client) {
  int server = kind_ == Kind::kHttpConnect ? HandleHttp(client) : HandleSocks(client);
  if (server < 0) return;
  // Counts only handshakes that produced a server socket, which this method then owns and closes;
  // the client socket stays Serve's.
  ++tunnels_;
  Relay(client, server);
  close(server);
}

int TunnelProxy::HandleHttp(int client) {
  std::string head;
  char c;
  // Reads byte by byte to stop exactly after the blank line: anything the client sends next
  // belongs to the tunnel and must stay in the socket for Relay.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    if (recv(client, &c, 1, 0) != 1) return -1;
    head.push_back(c);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored before the checks, so a refused request can be seen through head() too.
    head_ = head;
  }
  const std::string kConnect = "CONNECT ";
  // For "CONNECT host:443 HTTP/1.1" the target starts at 8, |colon| is 12 and |end| is 16, giving
  // "host" and "443".
  size_t end = head.find(' ', kConnect.size());
  size_t colon = head.rfind(':', end);
  // rfind with position 0 can match only at the start, so it is a prefix test.
  if (head.rfind(kConnect, 0) != 0 || end == std::string::npos || colon == std::string::npos) {
    const char refused[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    WriteAll(client, refused, sizeof(refused) - 1);
    return -1;
  }
  std::string host = head.substr(kConnect.size(), colon - kConnect.size());
  uint16_t port = static_cast<uint16_t>(std::stoi(head.substr(colon + 1, end - colon - 1)));
  // Connects before answering, so a 200 means the target was reached; on failure the client just
  // sees the connection close.
  int server = ConnectTo(host, port);
  const char answer[] = "HTTP/1.1 200 Connection established\r\n\r\n";
  if (server < 0 || !WriteAll(client, answer, sizeof(answer) - 1)) {
    if (server >= 0) close(server);
    return -1;
  }
  return server;
}

int TunnelProxy::HandleSocks(int client) {
  uint8_t greeting[2];
  if (!ReadExact(client, greeting, 2) || greeting[0] != 5) return -1;
  // The method count is one byte, so 255 entries are enough for any greeting.
  uint8_t methods[255];
  if (!ReadExact(client, methods, greeting[1])) return -1;
  // Method 2 is the user name and password login, 0 is no authentication.
  bool login = std::memchr(methods, 2, greeting[1]) != nullptr;
  uint8_t choice[2] = {5, static_cast<uint8_t>(login ? 2 : 0)};
  if (!WriteAll(client, choice, 2)) return -1;
  if (login) {
    uint8_t version_and_length[2];
    if (!ReadExact(client, version_and_length, 2)) return -1;
    std::string user(version_and_length[1], '\0');
    uint8_t password_length = 0;
    if (!ReadExact(client, user.data(), user.size()) || !ReadExact(client, &password_length, 1)) return -1;
    std::string password(password_length, '\0');
    if (!ReadExact(client, password.data(), password.size())) return -1;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      user_ = user;
      password_ = password;
    }
    // Status 0 accepts whatever login was sent; the test compares the stored values itself.
    uint8_t accepted[2] = {1, 0};
    if (!WriteAll(client, accepted, 2)) return -1;
  }
  // Version, command (1 is CONNECT), a reserved byte and the address type: 1 for four IPv4 bytes,
  // 3 for a length byte and a name.
  uint8_t request[4];
  if (!ReadExact(client, request, 4) || request[0] != 5 || request[1] != 1) return -1;
  std::string host;
  if (request[3] == 1) {
    uint8_t ip[4];
    if (!ReadExact(client, ip, 4)) return -1;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, ip, text, sizeof(text));
    host = text;
  } else if (request[3] == 3) {
    uint8_t length = 0;
    if (!ReadExact(client, &length, 1)) return -1;
    host.resize(length);
    if (!ReadExact(client, host.data(), length)) return -1;
  } else {
    return -1;
  }
  uint8_t port_bytes[2];
  if (!ReadExact(client, port_bytes, 2)) return -1;
  // Network byte order: 0x01 0xBB gives 256 + 187 = 443.
  uint16_t port = static_cast<uint16_t>(port_bytes[0] << 8 | port_bytes[1]);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before connecting, so target() also shows one that could not be reached.
    target_ = host + ":" + std::to_string(port);
  }
  int server = ConnectTo(host, port);
  // The second byte is the result: 0 for success, 5 for connection refused. The zeros at the end
  // fill the bound IPv4 address and port. It is sent on failure too.
  uint8_t reply[10] = {5, static_cast<uint8_t>(server >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0};
  if (!WriteAll(client, reply, sizeof(reply)) || server < 0) {
    if (server >= 0) close(server);
    return -1;
  }
  return server;
}

void TunnelProxy::Relay(int a, int b) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buffer[65536];
  for (;;) {
    // Ten seconds without traffic in either direction end the tunnel, as does a poll error.
    if (poll(fds, 2, 10000) <= 0) return;
    for (int i = 0; i < 2; ++i) {
      // poll reports POLLHUP and POLLERR unasked; going on to recv then yields the remaining data,
      // or the end or error that stops the relay.
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = recv(fds[i].fd, buffer, sizeof(buffer), 0);
      // 1 - i is the opposite socket. The end of one side's stream ends both directions.
      if (n <= 0 || !WriteAll(fds[1 - i].fd, buffer, static_cast<size_t>(n))) return;
    }
  }
}

}  // namespace nerova::testing
