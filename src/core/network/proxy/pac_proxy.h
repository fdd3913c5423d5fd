// PacProxy: the proxy for a target under a proxy auto-configuration setting.
// It asks the platform's PAC resolver and keeps its valid answers per target
// (host and port) for the cache lifetime, so that a connection does not wait
// for the resolver every time; a resolver slower than the warning threshold
// is logged. The lifetime (default 60 s) and the threshold (default 1 s)
// come from the server configuration's "network_proxy_info_config" and
// follow its updates (event 10023) once Start has run.
//
// Owned by ProxyConfig. Start and Stop run on the logic thread (the event
// bus is there); GetProxyInfo and ClearCache may run on any thread: the
// cache and the settings are guarded by a lock, which is not held while the
// resolver runs.
#ifndef NEROVA_CORE_NETWORK_PROXY_PAC_PROXY_H_
#define NEROVA_CORE_NETWORK_PROXY_PAC_PROXY_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/model/settings/proxy_info.h"
#include "core/network/proxy/platform_pac_resolver.h"

class PacProxy {
 public:
  static constexpr int64_t kDefaultCacheLifetimeSeconds = 60;
  static constexpr int64_t kDefaultWarningThresholdSeconds = 1;
  // A store into a cache this full first cuts it below kCacheTrimmedSize,
  // dropping the smallest keys.
  static constexpr size_t kCacheTrimThreshold = 33;
  static constexpr size_t kCacheTrimmedSize = 17;

  explicit PacProxy(std::unique_ptr<PlatformPacResolver> resolver);
  PacProxy(const PacProxy&) = delete;
  PacProxy& operator=(const PacProxy&) = delete;
  // Stops listening to configuration updates.
  ~PacProxy();

  // The proxy for |target|: an end point text ("ip:port", asked for as
  // "http://ip:port") or a request URL (cached under its host and port). A
  // cached answer while it lasts, else the resolver's; only valid answers
  // are cached. Empty (direct) when the resolver says so.
  im::ProxyInfo GetProxyInfo(const std::string& target);

  // Loads the settings from the server configuration and follows its
  // updates. Again: loads them again.
  void Start();
  // Stops following the updates, restores the defaults and empties the
  // cache.
  void Stop();
  void ClearCache();

  int64_t cache_lifetime_seconds() const;
  int64_t warning_threshold_seconds() const;
  size_t cache_size() const;

 private:
  struct Entry {
    im::ProxyInfo info;
    uint64_t expiry_ms = 0;  // steady clock
  };

  void LoadSettings();
  // Under mutex_.
  void StoreLocked(const std::string& key, const im::ProxyInfo& info);

  const std::unique_ptr<PlatformPacResolver> resolver_;
  bool listening_ = false;  // logic thread

  mutable std::mutex mutex_;
  int64_t cache_lifetime_seconds_ = kDefaultCacheLifetimeSeconds;        // guarded by mutex_
  int64_t warning_threshold_seconds_ = kDefaultWarningThresholdSeconds;  // guarded by mutex_
  std::map<std::string, Entry> cache_;                                   // guarded by mutex_
};

#endif  // NEROVA_CORE_NETWORK_PROXY_PAC_PROXY_H_
