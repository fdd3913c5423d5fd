// Marketing names of machine identifiers ("iPhone11,4" -> "iPhone XS Max").
// A pure table lookup so that tests can try any identifier; the device facts
// call it with the identifier of the running machine. No state; any thread.
#ifndef NEROVA_PLATFORM_SYSTEM_DEVICE_MODEL_NAME_H_
#define NEROVA_PLATFORM_SYSTEM_DEVICE_MODEL_NAME_H_

#include <string>
#include <string_view>

namespace platform {

// The name of |identifier|: the table's name on a hit (exact comparison, first
// match wins); for "i386" or "x86_64" (a simulator) |model|, a blank and
// "Simulator"; any other identifier unchanged.
std::string DeviceModelNameForIdentifier(std::string_view identifier, std::string_view model);

// Number of rows of the name table.
std::size_t DeviceModelNameTableSize();

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_DEVICE_MODEL_NAME_H_
