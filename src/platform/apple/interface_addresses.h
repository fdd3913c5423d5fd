// getifaddrs stand-in: the machine's interface addresses under the names the
// phone gives its interfaces, so code written for the phone ("en0" Wi-Fi,
// "pdp_ip0" cellular, "utun0" tunnel) reads a Linux machine the same way.
// Linux names are mapped by platform::ClassifyInterface: Wi-Fi and wired
// interfaces become "en0", cellular "pdp_ip0", tunnels "utun0"; other names
// stay as they are. Tests replace the source with a fixed list.
// Process-wide; every function on any thread.
#ifndef NEROVA_PLATFORM_APPLE_INTERFACE_ADDRESSES_H_
#define NEROVA_PLATFORM_APPLE_INTERFACE_ADDRESSES_H_

#include <optional>
#include <string>
#include <vector>

#include "platform/system/network_snapshot.h"

namespace platform::apple {

// The phone's name for a Linux interface name.
std::string PhoneInterfaceName(const std::string& linux_name);

// The current list with phone names; nullopt when the list cannot be read.
std::optional<std::vector<InterfaceAddress>> ReadInterfaceAddresses();

// Replaces the system source; names in |addresses| are used as given (no
// mapping). nullopt returns to the system; a failed read is set with
// SetInterfaceListFailsForTesting.
void SetInterfaceAddressesForTesting(std::optional<std::vector<InterfaceAddress>> addresses);
void SetInterfaceListFailsForTesting(bool fails);

}  // namespace platform::apple

#endif  // NEROVA_PLATFORM_APPLE_INTERFACE_ADDRESSES_H_
