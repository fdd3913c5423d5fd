/*
 * Keeps one proxy setting under a lock and answers lookups from a copy of it, asking the PAC proxy
 * only for type 3 and only when the caller wants more than the configured value. Calls into
 * PacProxy are made after mutex_ is released, so a slow resolver does not hold up others reading
 * or changing the setting.
 */
#include "core/network/proxy/proxy_config.h"

#include <utility>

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

ProxyConfig::ProxyConfig(std::unique_ptr<PlatformPacResolver> resolver) : pac_proxy_(std::move(resolver)) {}

ProxyConfig::~ProxyConfig() = default;

void ProxyConfig::SetProxyInfo(const im::ProxyInfo& info) {
  NEROVA_LOG(kLogInfo, "set proxy info|%s", info.ToString().c_str());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    proxy_info_ = info;
  }
  pac_proxy_.Start();
}

void ProxyConfig::UpdateProxyInfo(const im::ProxyInfo& info) {
  NEROVA_LOG(kLogInfo, "update proxy info|%s", info.ToString().c_str());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    proxy_info_ = info;
  }
  pac_proxy_.ClearCache();
}

void ProxyConfig::ClearPacCache() { pac_proxy_.ClearCache(); }

void ProxyConfig::Reset() { pac_proxy_.Stop(); }

im::ProxyInfo ProxyConfig::GetProxyInfo(const std::string& target, bool configured_only) {
  im::ProxyInfo configured;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    configured = proxy_info_;
  }
  if (configured_only || configured.proxy_type != kProxyTypePac) return configured;
  im::ProxyInfo resolved = pac_proxy_.GetProxyInfo(target);
  // The credentials come from the copy taken above, so a setting changed during the resolve does
  // not mix in.
  resolved.proxy_username = configured.proxy_username;
  resolved.proxy_password = configured.proxy_password;
  return resolved;
}
