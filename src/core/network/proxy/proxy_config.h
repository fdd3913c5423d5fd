// ProxyConfig: the app's proxy setting for the long connection and HTTP, and
// the answer to "which proxy for this target". An HTTP (1) or SOCKS5 (2)
// setting is answered as it is; a PAC setting (3) is answered with a direct
// connection on this platform, which has no PAC resolver, carrying the
// configured credentials; no setting (0) means direct.
//
// One process-wide instance, created on first use and never destroyed. The
// engine sets the value on the logic thread; the TCP channel and the HTTP
// client read it where they build their connections, so the value is guarded
// by a lock.
#ifndef NEROVA_CORE_NETWORK_PROXY_PROXY_CONFIG_H_
#define NEROVA_CORE_NETWORK_PROXY_PROXY_CONFIG_H_

#include <mutex>
#include <string>

#include "core/model/settings/proxy_info.h"

class ProxyConfig {
 public:
  static ProxyConfig* GetInstance();

  ProxyConfig();
  ProxyConfig(const ProxyConfig&) = delete;
  ProxyConfig& operator=(const ProxyConfig&) = delete;
  ~ProxyConfig();

  // Stores the app's setting (the log shows the credentials only as sizes).
  void SetProxyInfo(const im::ProxyInfo& info);

  // The proxy for |target| (an end point "ip:port" or a URL). With
  // |configured_only| the configured value as it is; otherwise a PAC setting
  // is resolved for the target (here: direct, with the configured user name
  // and password), any other setting is returned as configured.
  im::ProxyInfo GetProxyInfo(const std::string& target, bool configured_only) const;

 private:
  mutable std::mutex mutex_;
  im::ProxyInfo proxy_info_;
};

#endif  // NEROVA_CORE_NETWORK_PROXY_PROXY_CONFIG_H_
