/*
 * Finds the proxy for a target by asking the platform's resolver, and keeps valid answers for a
 * configurable lifetime. A lookup takes the mutex once to search the cache and again to store, and
 * calls the resolver in between without it, so a slow system call does not hold up other threads.
 * Start subscribes to configuration updates and loads the settings; Stop unsubscribes, restores
 * the defaults and empties the cache. The mutex guards the cache and both settings, but not
 * |listening_|.
 */
#include "core/network/proxy/pac_proxy.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/foundation/json/value.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr int32_t kServerConfigUpdatedEvent = 10023;
constexpr char kConfigKey[] = "network_proxy_info_config";
constexpr char kCacheLifetimeKey[] = "cache_expired_time";
constexpr char kWarningThresholdKey[] = "block_time_for_warning";

bool IsInteger(const imjson::Value& value) {
  const imjson::ValueType type = value.GetType();
  return type == imjson::IntValue || type == imjson::Int64Value || type == imjson::UInt64Value;
}

// An unsigned value above the int64_t maximum is clamped to it; a plain cast would make it
// negative.
int64_t IntegerOf(const imjson::Value& value) {
  if (value.GetType() == imjson::UInt64Value) {
    return static_cast<int64_t>(std::min<unsigned long long>(value.ToUInt64(), std::numeric_limits<int64_t>::max()));
  }
  return value.ToInt64();
}

// Host and port of an http or https URL, an IPv6 host in brackets; the URL
// itself when it has no host.
std::string HostPortOf(const std::string& url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  const std::string scheme = url.substr(0, scheme_end);
  const size_t start = scheme_end + 3;
  // Without a path, query or fragment the search gives npos; the count is then still past the end,
  // and substr stops at the end of the string.
  std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
  // User information is cut off, so credentials in a URL do not become part of the cache key.
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  std::string host = authority;
  std::string port = scheme == "https" ? "443" : "80";
  const size_t colon = authority.rfind(':');
  const size_t bracket = authority.rfind(']');
  // A colon inside the brackets belongs to the IPv6 address: "[::1]" keeps the default port, while
  // "[::1]:8080" is split at its last colon.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    host = authority.substr(0, colon);
    // "host:" with nothing after the colon keeps the scheme's default port.
    if (colon + 1 < authority.size()) port = authority.substr(colon + 1);
  }
  if (host.empty()) return url;
  return host + ":" + port;
}

uint64_t SaturatedExpiry(uint64_t now_ms, int64_t lifetime_seconds) {
  // An entry that expires at the current time is dropped by the next lookup, so a lifetime of zero
  // or less turns caching off in effect.
  if (lifetime_seconds <= 0) return now_ms;
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const uint64_t lifetime_ms =
      static_cast<uint64_t>(lifetime_seconds) > max / 1000 ? max : static_cast<uint64_t>(lifetime_seconds) * 1000;
  // Comparing with the room left above |now_ms| avoids the sum wrapping round, which would make a
  // huge lifetime expire at once.
  return lifetime_ms > max - now_ms ? max : now_ms + lifetime_ms;
}

}  // namespace

PacProxy::PacProxy(std::unique_ptr<PlatformPacResolver> resolver) : resolver_(std::move(resolver)) {}

PacProxy::~PacProxy() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
}

im::ProxyInfo PacProxy::GetProxyInfo(const std::string& target) {
  const bool is_url = target.find("http://") != std::string::npos || target.find("https://") != std::string::npos;
  const std::string request_url = is_url ? target : "http://" + target;
  const std::string key = is_url ? HostPortOf(target) : target;

  int64_t warning_threshold_seconds = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const uint64_t now = GetSteadyClockMs();
    // Every lookup sweeps out all expired entries first, so whatever is found afterwards is still
    // current.
    std::erase_if(cache_, [now](const auto& item) { return item.second.expiry_ms <= now; });
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second.info.IsValid()) return it->second.info;
    warning_threshold_seconds = warning_threshold_seconds_;
  }

  // The lock is released here, so two threads that miss the same key may both ask the resolver;
  // the later answer replaces the earlier one.
  const uint64_t start = GetSteadyClockMs();
  im::ProxyInfo info = resolver_->GetProxyInfo(request_url);
  // Whole seconds are compared: with a threshold of 1, a call of 1999 ms counts as 1 and stays
  // quiet, and one of 2000 ms is logged.
  const int64_t cost_seconds = static_cast<int64_t>(GetSteadyClockElapsedMs(start) / 1000);
  if (cost_seconds > warning_threshold_seconds) {
    NEROVA_LOG(kLogWarn, "get proxy info from system|cost_time:%llds", static_cast<long long>(cost_seconds));
  }
  // An invalid answer is returned but not cached, so the next lookup asks the resolver again.
  if (info.IsValid()) {
    std::lock_guard<std::mutex> lock(mutex_);
    StoreLocked(key, info);
  }
  return info;
}

// The caller holds |mutex_|. Trimming removes entries in the container's own order, without regard
// to their expiry.
void PacProxy::StoreLocked(const std::string& key, const im::ProxyInfo& info) {
  if (cache_.size() >= kCacheTrimThreshold) {
    while (cache_.size() >= kCacheTrimmedSize) cache_.erase(cache_.begin());
  }
  // The expiry is fixed when the entry is stored; a lifetime configured later applies only to
  // entries stored after it.
  cache_[key] = Entry{info, SaturatedExpiry(GetSteadyClockMs(), cache_lifetime_seconds_)};
}

void PacProxy::Start() {
  NotifyCenter* bus = NotifyCenter::GetInstance();
  if (!listening_) {
    // The callback holds a bare pointer to this object, which is why both Stop and the destructor
    // have to unregister it.
    bus->Register(kServerConfigUpdatedEvent, this, base::BindRepeating(&PacProxy::LoadSettings, base::Unretained(this)));
    listening_ = true;
  }
  // A repeated Start does not register twice, but it does read the settings again.
  LoadSettings();
}

void PacProxy::Stop() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kServerConfigUpdatedEvent, this);
  listening_ = false;
  std::lock_guard<std::mutex> lock(mutex_);
  cache_lifetime_seconds_ = kDefaultCacheLifetimeSeconds;
  warning_threshold_seconds_ = kDefaultWarningThresholdSeconds;
  cache_.clear();
}

void PacProxy::ClearCache() {
  std::lock_guard<std::mutex> lock(mutex_);
  cache_.clear();
}

void PacProxy::LoadSettings() {
  const imjson::Value config = SystemConfig::GetInstance()->GetServerConfigValue(kConfigKey);
  // Without a configuration object the current settings stay as they are; likewise, below, a value
  // that is not an integer leaves its setting alone.
  if (config.GetType() != imjson::ObjectValue) return;
  std::lock_guard<std::mutex> lock(mutex_);
  const imjson::Value& lifetime = config[kCacheLifetimeKey];
  if (IsInteger(lifetime)) cache_lifetime_seconds_ = IntegerOf(lifetime);
  const imjson::Value& threshold = config[kWarningThresholdKey];
  if (IsInteger(threshold)) warning_threshold_seconds_ = IntegerOf(threshold);
}

int64_t PacProxy::cache_lifetime_seconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cache_lifetime_seconds_;
}

int64_t PacProxy::warning_threshold_seconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return warning_threshold_seconds_;
}

// The count includes expired entries that no lookup has swept out yet.
size_t PacProxy::cache_size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cache_.size();
}
