// IsLocalHostOrLinkLocal: whether an address leads to this machine or stays
// on the local link: loopback (127.0.0.0/8, ::1), the unspecified and "this
// host" addresses (0.0.0.0/8, ::), which reach the local host when
// connected to, link-local addresses (169.254.0.0/16, fe80::/10), and the
// IPv4-mapped IPv6 forms of these. Used where a peer-given target must not
// reach the user's own machine. Pure; any thread.
#ifndef NEROVA_PLATFORM_NET_LOCAL_ADDRESS_H_
#define NEROVA_PLATFORM_NET_LOCAL_ADDRESS_H_

#include "platform/net/ip_address.h"

namespace net {

// False for an empty address.
bool IsLocalHostOrLinkLocal(const IPAddress& address);

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_LOCAL_ADDRESS_H_
