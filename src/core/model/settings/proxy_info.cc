/*
 * Holds the validity check, the comparison and the log text of the proxy settings. The fields are
 * public and take any value, so a caller has to ask IsValid() before it relies on the host and
 * port.
 */
#include "core/model/settings/proxy_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

ProxyInfo::ProxyInfo() = default;
ProxyInfo::ProxyInfo(const ProxyInfo&) = default;
ProxyInfo::ProxyInfo(ProxyInfo&&) noexcept = default;
ProxyInfo& ProxyInfo::operator=(const ProxyInfo&) = default;
ProxyInfo& ProxyInfo::operator=(ProxyInfo&&) noexcept = default;
ProxyInfo::~ProxyInfo() = default;

bool ProxyInfo::IsValid() const {
  // Credentials play no part here: type 1 with a host and port 8080 passes without a user name,
  // while port 0 fails.
  return proxy_type != 0 && !proxy_host.empty() && proxy_port != 0;
}

bool ProxyInfo::operator==(const ProxyInfo& other) const {
  // A changed password alone makes two proxies differ.
  return proxy_type == other.proxy_type && proxy_host == other.proxy_host &&
         proxy_port == other.proxy_port && proxy_username == other.proxy_username &&
         proxy_password == other.proxy_password;
}

std::string ProxyInfo::ToString() const {
  // The credentials are secrets: only their lengths are shown.
  return internal::Format(
      "proxy_type:%s|proxy_host:%s|proxy_port:%hu|proxy_username size:%zu|proxy_password size:%zu",
      ProxyTypeToString(proxy_type).c_str(), proxy_host.c_str(), proxy_port,
      proxy_username.size(), proxy_password.size());
}

}  // namespace im
