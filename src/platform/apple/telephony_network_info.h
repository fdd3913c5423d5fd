// CTTelephonyNetworkInfo stand-in: the radio access technology of the data
// service, as CoreTelephony names it ("CTRadioAccessTechnologyLTE", ...).
// A Linux machine reports no radio technology, so the text is empty unless
// a test (or a modem-aware app) sets one. Process-wide; any thread.
#ifndef NEROVA_PLATFORM_APPLE_TELEPHONY_NETWORK_INFO_H_
#define NEROVA_PLATFORM_APPLE_TELEPHONY_NETWORK_INFO_H_

#include <string>

namespace platform::apple {

class TelephonyNetworkInfo {
 public:
  // Identifier of the data service; empty when there is none.
  static std::string DataServiceIdentifier();
  // The radio technology of the data service; empty when unknown.
  static std::string CurrentRadioAccessTechnology();
  // Sets the technology (empty: none, and no data service).
  static void SetCurrentRadioAccessTechnology(const std::string& technology);
};

}  // namespace platform::apple

#endif  // NEROVA_PLATFORM_APPLE_TELEPHONY_NETWORK_INFO_H_
