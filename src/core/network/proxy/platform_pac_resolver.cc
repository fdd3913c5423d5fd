#include "core/network/proxy/platform_pac_resolver.h"

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"

im::ProxyInfo PlatformPacResolver::GetProxyInfo(const std::string& request_url) {
  // The URL is not logged: it may carry signed query parameters.
  (void)request_url;
  NEROVA_LOG(kLogWarn, "current platform does not support pac proxy");
  return im::ProxyInfo();
}
