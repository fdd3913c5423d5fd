// ProxyConfig: the app's proxy setting for the long connection, the short
// connections and HTTP, and the answer to "which proxy for this target". An
// HTTP (1) or SOCKS5 (2) setting is answered as it is; a PAC setting (3) is
// resolved per target by PacProxy (on this platform: direct, since no PAC
// script is ever run), carrying the configured credentials; no setting (0)
// means direct.
//
// One process-wide instance, created on first use and never destroyed
// (tests may make their own). The engine sets and changes the value on the
// logic thread; the TCP channel and the HTTP client read it where they build
// their connections, so the value is guarded by a lock. Logs show the
// credentials only as their sizes.
#ifndef NEROVA_CORE_NETWORK_PROXY_PROXY_CONFIG_H_
#define NEROVA_CORE_NETWORK_PROXY_PROXY_CONFIG_H_

#include <memory>
#include <mutex>
#include <string>

#include "core/model/settings/proxy_info.h"
#include "core/network/proxy/pac_proxy.h"
#include "core/network/proxy/platform_pac_resolver.h"

class ProxyConfig {
 public:
  static ProxyConfig* GetInstance();

  explicit ProxyConfig(std::unique_ptr<PlatformPacResolver> resolver = std::make_unique<PlatformPacResolver>());
  ProxyConfig(const ProxyConfig&) = delete;
  ProxyConfig& operator=(const ProxyConfig&) = delete;
  ~ProxyConfig();

  // Stores the app's setting and (re)starts the PAC settings, which follow
  // the server configuration from then on. Logic thread (initialisation).
  void SetProxyInfo(const im::ProxyInfo& info);
  // Stores a changed setting and empties the PAC cache. The caller then
  // tells the long connection (LongConnection::NotifyProxyInfoChange), whose
  // next connection uses it.
  void UpdateProxyInfo(const im::ProxyInfo& info);
  // Empties the PAC cache (on every change of the system's network).
  void ClearPacCache();
  // Restores the PAC defaults, empties its cache and stops following the
  // server configuration; the proxy setting stays.
  void Reset();

  // The proxy for |target| (an end point "ip:port" or a URL). With
  // |configured_only| the configured value as it is; otherwise a PAC setting
  // is resolved for the target (with the configured user name and password),
  // any other setting is returned as configured. Any thread.
  im::ProxyInfo GetProxyInfo(const std::string& target, bool configured_only);

  PacProxy& pac_proxy() { return pac_proxy_; }

 private:
  mutable std::mutex mutex_;
  im::ProxyInfo proxy_info_;  // guarded by mutex_
  PacProxy pac_proxy_;
};

#endif  // NEROVA_CORE_NETWORK_PROXY_PROXY_CONFIG_H_
