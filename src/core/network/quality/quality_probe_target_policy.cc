/*
 * Decides whether a probe may go to an address by joining the platform's local-address check with
 * one process-wide switch that starts off.
 */
#include "core/network/quality/quality_probe_target_policy.h"

#include <atomic>
#include <optional>

#include "platform/net/local_address.h"

namespace {

// Atomic because it may be set on one thread while another is asking.
std::atomic<bool> g_local_targets_allowed{false};

}  // namespace

bool QualityProbeTargetPolicy::IsLocalAddress(const net::IPAddress& address) {
  return net::IsLocalHostOrLinkLocal(address);
}

bool QualityProbeTargetPolicy::IsAllowed(const net::IPAddress& address) {
  return AreLocalTargetsAllowed() || !IsLocalAddress(address);
}

bool QualityProbeTargetPolicy::IsAllowedLiteral(const std::string& text) {
  std::optional<net::IPAddress> address = net::IPAddress::FromIPLiteral(text);
  // Passing here is not final for a host name: its resolved addresses must go through this check
  // again.
  return !address.has_value() || IsAllowed(*address);
}

void QualityProbeTargetPolicy::SetLocalTargetsAllowedForTesting(bool allowed) {
  g_local_targets_allowed.store(allowed);
}

bool QualityProbeTargetPolicy::AreLocalTargetsAllowed() { return g_local_targets_allowed.load(); }
