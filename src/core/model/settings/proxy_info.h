// im::ProxyInfo: the app's proxy for the long connection and HTTP. A plain
// value type. Its text form never shows the credentials, only their lengths.
#ifndef NEROVA_CORE_MODEL_SETTINGS_PROXY_INFO_H_
#define NEROVA_CORE_MODEL_SETTINGS_PROXY_INFO_H_

#include <cstdint>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API ProxyInfo {
 public:
  ProxyInfo();
  ProxyInfo(const ProxyInfo&);
  ProxyInfo(ProxyInfo&&) noexcept;
  ProxyInfo& operator=(const ProxyInfo&);
  ProxyInfo& operator=(ProxyInfo&&) noexcept;
  virtual ~ProxyInfo();

  // Type not 0, host not empty and port not 0.
  bool IsValid() const;
  // All five fields equal (texts byte-wise).
  bool operator==(const ProxyInfo& other) const;
  bool operator!=(const ProxyInfo& other) const { return !(*this == other); }
  // "proxy_type:%s|proxy_host:%s|proxy_port:%hu|proxy_username size:%zu|
  // proxy_password size:%zu".
  std::string ToString() const;

  // 0 none, 1 HTTP proxy, 2 SOCKS5 proxy, 3 PAC.
  int32_t proxy_type = 0;
  std::string proxy_host;
  uint16_t proxy_port = 0;
  std::string proxy_username;
  std::string proxy_password;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SETTINGS_PROXY_INFO_H_
