// QualityProbeTargetPolicy: which addresses a pushed quality task may aim its
// probes at. A task comes from the server, so it must not become a way to
// reach or scan the user's own machine: loopback (127.0.0.0/8, ::1), the
// unspecified and "this host" addresses (0.0.0.0/8, ::, which reach the
// local host), link-local addresses (169.254.0.0/16, fe80::/10) and the
// IPv4-mapped forms of these are refused. Tests, whose probe targets run on
// 127.0.0.1, switch the refusal off with SetLocalTargetsAllowedForTesting;
// it is on by default.
//
// Stateless apart from the test switch; every function is safe on any
// thread.
#ifndef NEROVA_CORE_NETWORK_QUALITY_QUALITY_PROBE_TARGET_POLICY_H_
#define NEROVA_CORE_NETWORK_QUALITY_QUALITY_PROBE_TARGET_POLICY_H_

#include <string>

#include "platform/net/ip_address.h"

class QualityProbeTargetPolicy {
 public:
  QualityProbeTargetPolicy() = delete;

  // True when |address| is one of the local addresses above
  // (net::IsLocalHostOrLinkLocal), whatever the test switch says. An empty
  // address is not local.
  static bool IsLocalAddress(const net::IPAddress& address);

  // False when the probes may not go to |address|: it is local and the test
  // switch is off.
  static bool IsAllowed(const net::IPAddress& address);
  // As IsAllowed for a text: an IP literal is checked; any other text (a
  // host name, checked once it resolves) is allowed here.
  static bool IsAllowedLiteral(const std::string& text);

  static void SetLocalTargetsAllowedForTesting(bool allowed);
  static bool AreLocalTargetsAllowed();
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_QUALITY_PROBE_TARGET_POLICY_H_
