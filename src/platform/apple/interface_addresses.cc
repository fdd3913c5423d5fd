/*
 * Gives the machine's interface list under the phone's names, unless a test has put an override in
 * place. The override is process-wide, guarded by its own mutex and looked at first; a forced
 * failure wins over a fixed list.
 */
#include "platform/apple/interface_addresses.h"

#include <mutex>

#include "platform/system/network_measurement.h"

namespace platform::apple {
namespace {

struct Override {
  std::mutex mutex;
  std::optional<std::vector<InterfaceAddress>> addresses;
  bool fails = false;
};

Override& TestOverride() {
  // Never freed, so a thread that still reads addresses during process exit finds the mutex
  // intact.
  static Override* value = new Override();
  return *value;
}

}  // namespace

std::string PhoneInterfaceName(const std::string& linux_name) {
  switch (ClassifyInterface(linux_name)) {
    case InterfaceKind::kWifi:
    case InterfaceKind::kWired:
      return "en0";
    case InterfaceKind::kCellular:
      return "pdp_ip0";
    case InterfaceKind::kTunnel:
      return "utun0";
    case InterfaceKind::kOther:
      break;
  }
  return linux_name;
}

std::optional<std::vector<InterfaceAddress>> ReadInterfaceAddresses() {
  {
    Override& o = TestOverride();
    std::lock_guard<std::mutex> lock(o.mutex);
    if (o.fails) return std::nullopt;
    // An empty list is still a set one and is returned; only nullopt falls through to the system.
    if (o.addresses) return o.addresses;
  }
  std::vector<InterfaceAddress> list = ReadSystemNetworkSnapshot().addresses;
  for (InterfaceAddress& entry : list) {
    // Names may repeat afterwards: a wired and a Wi-Fi interface both come out as "en0".
    if (!entry.loopback) entry.name = PhoneInterfaceName(entry.name);
  }
  return list;
}

void SetInterfaceAddressesForTesting(std::optional<std::vector<InterfaceAddress>> addresses) {
  Override& o = TestOverride();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.addresses = std::move(addresses);
}

void SetInterfaceListFailsForTesting(bool fails) {
  Override& o = TestOverride();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.fails = fails;
}

}  // namespace platform::apple
