// PlatformPacResolver: the platform's proxy auto-configuration. Given a
// request URL it answers the proxy to use (type 1 or 2 with host and port),
// or an empty im::ProxyInfo for a direct connection. This platform has no
// PAC support, and no PAC script is ever downloaded or run: every answer is
// direct, with a warning. A platform that has a resolver overrides
// GetProxyInfo (tests do, to see the cache around it).
//
// Owned by PacProxy; called on the threads of ProxyConfig's callers, without
// a lock held.
#ifndef NEROVA_CORE_NETWORK_PROXY_PLATFORM_PAC_RESOLVER_H_
#define NEROVA_CORE_NETWORK_PROXY_PLATFORM_PAC_RESOLVER_H_

#include <string>

#include "core/model/settings/proxy_info.h"

class PlatformPacResolver {
 public:
  PlatformPacResolver() = default;
  PlatformPacResolver(const PlatformPacResolver&) = delete;
  PlatformPacResolver& operator=(const PlatformPacResolver&) = delete;
  virtual ~PlatformPacResolver() = default;

  // Logs "current platform does not support pac proxy" and answers direct.
  virtual im::ProxyInfo GetProxyInfo(const std::string& request_url);
};

#endif  // NEROVA_CORE_NETWORK_PROXY_PLATFORM_PAC_RESOLVER_H_
