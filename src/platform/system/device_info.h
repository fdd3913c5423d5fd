// Facts about the device and its operating system, shaped as the phone library
// reports them (platform code 3, device codes 1000/1002). On Linux the machine
// identifier and the default model text come from uname's machine field, the
// user-interface idiom defaults to 0 (phone) and the system version comes from
// VERSION_ID of /etc/os-release (else uname's release). The model, idiom and
// version are read once and cached; the model and idiom can be replaced by the
// app or a test. Every function may be called from any thread.
#ifndef NEROVA_PLATFORM_SYSTEM_DEVICE_INFO_H_
#define NEROVA_PLATFORM_SYSTEM_DEVICE_INFO_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr uint32_t kPlatformIOS = 3;
inline constexpr uint32_t kDeviceTypePhone = 1000;
inline constexpr uint32_t kDeviceTypeTablet = 1002;
inline constexpr int kUserInterfaceIdiomPad = 1;

// Always 3, the code whose text is "iOS".
uint32_t GetPlatform();

// 1002 when GetDeviceModel is exactly "iPad", or else when the idiom is 1;
// otherwise 1000.
uint32_t GetDeviceType();
uint32_t DeviceTypeFor(std::string_view model, int user_interface_idiom);

// The device model text (uname's machine unless set). Read once.
std::string GetDeviceModel();
// Replaces the model text; an empty text returns to uname's machine.
void SetDeviceModel(const std::string& model);

// The user-interface idiom: 0 unless set; 1 means pad.
int GetUserInterfaceIdiom();
void SetUserInterfaceIdiom(int idiom);

// The machine identifier (uname's machine, e.g. "x86_64"); empty if unknown.
std::string GetMachineIdentifier();

// DeviceModelNameForIdentifier of the machine identifier and the model text;
// on a Linux PC ("x86_64") that is the model text followed by " Simulator".
std::string GetDeviceModelName();

// The operating-system version, read once: VERSION_ID of /etc/os-release,
// else uname's release; empty text if neither is known.
std::string GetSystemVersion();

// VERSION_ID of an os-release text with its quotes removed; empty if absent.
std::string ParseOsReleaseVersionId(std::string_view os_release);

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_DEVICE_INFO_H_
