// ProxyProcess: a real proxy from the system, started by a test on a free
// 127.0.0.1 port and stopped by it: danted (SOCKS5, the "none" method or
// the "username" method) or tinyproxy (HTTP, CONNECT and plain requests,
// with or without Basic credentials). The configuration, the process
// output and the pid file live in a temporary folder of the object.
//
// The SOCKS5 "username" method checks the system's own accounts, so it
// needs the system user kSocksUser with kSocksPassword: EnsureSocksUser
// creates it (or resets its password) when the process runs as root, and
// otherwise finds it or says why it cannot. scripts/test creates it too,
// so that unprivileged runs after it find it. The user has no home and no
// login shell.
//
// Start waits for the port to accept connections (bounded); a proxy that
// does not come up makes Start return false with the reason in error(),
// which a test reports as its failure. Stop (and the destructor) ends the
// proxy's process group and reaps it. Test thread only.
#ifndef NEROVA_TESTING_SUPPORT_PROXY_PROCESS_H_
#define NEROVA_TESTING_SUPPORT_PROXY_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "testing/support/temp_dir.h"

namespace nerova::testing {

class ProxyProcess {
 public:
  static constexpr char kSocksUser[] = "nerovaproxy";
  static constexpr char kSocksPassword[] = "nerova-proxy-pass";

  enum class Kind { kSocks5, kHttp };

  struct Options {
    Kind kind = Kind::kSocks5;
    // SOCKS5: any non-empty user turns the "username" method on, which
    // accepts only kSocksUser with kSocksPassword. HTTP: Basic credentials
    // that tinyproxy requires.
    std::string user;
    std::string password;
    // HTTP: the ports CONNECT may reach (empty: any).
    std::vector<uint16_t> connect_ports;
  };

  ProxyProcess() = default;
  ProxyProcess(const ProxyProcess&) = delete;
  ProxyProcess& operator=(const ProxyProcess&) = delete;
  ~ProxyProcess();

  bool Start(const Options& options);
  void Stop();

  uint16_t port() const { return port_; }
  const std::string& error() const { return error_; }
  // What the proxy wrote to its output and its log so far: danted logs each
  // tunnel it opens, tinyproxy each connection.
  std::string Output() const;

  // See the file comment. False with the reason in |error|.
  static bool EnsureSocksUser(std::string* error);

 private:
  bool StartOnce(const Options& options);
  std::string WriteConfig(const Options& options) const;
  bool WaitUntilAccepting();

  std::unique_ptr<TempDir> dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_PROXY_PROCESS_H_
