// TunnelProxy: a proxy on 127.0.0.1 for tests of the HTTP client's proxy
// settings: either an HTTP proxy that opens CONNECT tunnels (a request in
// absolute form is refused with 400) or a SOCKS5 proxy (RFC 1928) that asks
// for the user name and password login (RFC 1929) when the client offers it.
// Either way it then relays bytes both ways, so the client talks to the real
// server through it. It keeps what the client told it: the CONNECT request's
// head, the SOCKS5 login and the target.
//
// Connections are served one after another on the proxy's own thread;
// the getters may be called from any thread.
#ifndef NEROVA_TESTING_SUPPORT_TUNNEL_PROXY_H_
#define NEROVA_TESTING_SUPPORT_TUNNEL_PROXY_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace nerova::testing {

class TunnelProxy {
 public:
  enum class Kind { kHttpConnect, kSocks5 };

  explicit TunnelProxy(Kind kind);
  ~TunnelProxy();
  TunnelProxy(const TunnelProxy&) = delete;
  TunnelProxy& operator=(const TunnelProxy&) = delete;

  uint16_t port() const { return port_; }
  size_t tunnels() const { return tunnels_; }
  // The last CONNECT request head (HTTP), with its header lines.
  std::string head() const;
  // The last SOCKS5 login ("" when none was made) and "host:port" target.
  std::string user() const;
  std::string password() const;
  std::string target() const;

 private:
  void Serve();
  void Handle(int client);
  int HandleHttp(int client);
  int HandleSocks(int client);
  static void Relay(int a, int b);

  const Kind kind_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<size_t> tunnels_{0};
  mutable std::mutex mutex_;
  std::string head_;      // guarded by mutex_
  std::string user_;      // guarded by mutex_
  std::string password_;  // guarded by mutex_
  std::string target_;    // guarded by mutex_
  std::thread thread_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_TUNNEL_PROXY_H_
