// ProxyProcess: a real proxy from the system, started by a test on a free
// 127.0.0.1 port and stopped by it: danted (SOCKS5, the "none" method or
// the "username" method) or tinyproxy (HTTP, CONNECT and plain requests,
// with or without Basic credentials). The configuration, the process
// output and the pid file live in a temporary folder of the object.
//
// The SOCKS5 "username" method checks the system's own accounts, so it
// needs a system user, SocksUser() with SocksPassword(), both random. Under
// CTest the run's fixture creates it and removes it when the run ends
// (cmake/NerovaProxyUser.sh writes them to proxy-user/account in the build
// folder). A test program run by hand as root creates an account of its own
// in EnsureSocksUser and removes it when it exits. Only root can use the
// method (danted reads /etc/shadow); otherwise EnsureSocksUser says why it
// cannot. The user has no home and no login shell.
//
// Start waits for the port to accept connections and, for SOCKS5, for the
// proxy to answer a greeting (bounded); a proxy that does not come up makes
// Start return false with the reason in error(), which a test reports as
// its failure. Stop (and the destructor) ends the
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
  // The account of the SOCKS5 "username" method (see the file comment).
  static const std::string& SocksUser();
  static const std::string& SocksPassword();

  enum class Kind { kSocks5, kHttp };

  struct Options {
    Kind kind = Kind::kSocks5;
    // SOCKS5: any non-empty user turns the "username" method on, which
    // accepts only SocksUser() with SocksPassword(). HTTP: Basic credentials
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
  // Until the port accepts connections and, for SOCKS5, a greeting is
  // answered (bounded); false with the reason in |error_|.
  bool WaitUntilReady(const Options& options);

  std::unique_ptr<TempDir> dir_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string error_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_PROXY_PROCESS_H_
