#include "core/network/proxy/proxy_config.h"

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"

namespace {

constexpr int32_t kProxyTypePac = 3;

}  // namespace

ProxyConfig* ProxyConfig::GetInstance() {
  // Never destroyed: channels may ask during process exit.
  static ProxyConfig* instance = new ProxyConfig();
  return instance;
}

ProxyConfig::ProxyConfig() = default;
ProxyConfig::~ProxyConfig() = default;

void ProxyConfig::SetProxyInfo(const im::ProxyInfo& info) {
  NEROVA_LOG(kLogInfo, "set proxy info|%s", info.ToString().c_str());
  std::lock_guard<std::mutex> lock(mutex_);
  proxy_info_ = info;
}

im::ProxyInfo ProxyConfig::GetProxyInfo(const std::string& target, bool configured_only) const {
  im::ProxyInfo configured;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    configured = proxy_info_;
  }
  if (configured_only || configured.proxy_type != kProxyTypePac) return configured;
  // No PAC resolver on this platform: every target goes direct, with the
  // configured credentials kept as the PAC answer would keep them.
  // The target is not logged: a URL may carry signed query parameters.
  (void)target;
  NEROVA_LOG(kLogWarn, "current platform does not support pac proxy");
  im::ProxyInfo direct;
  direct.proxy_username = configured.proxy_username;
  direct.proxy_password = configured.proxy_password;
  return direct;
}
