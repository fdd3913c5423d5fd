// UIDevice stand-in: the device facts that the Objective-C interface reads
// from UIKit on the phone (model, system version, interface idiom). On Linux
// they come from platform/system/device_info (uname and /etc/os-release); the
// model and idiom follow that module's setters, and tests may replace the
// system version here. Process-wide, every function on any thread.
#ifndef NEROVA_PLATFORM_APPLE_UI_DEVICE_H_
#define NEROVA_PLATFORM_APPLE_UI_DEVICE_H_

#include <optional>
#include <string>

namespace platform::apple {

class UIDevice {
 public:
  // "model" of the current device (uname's machine field unless set).
  static std::string Model();
  // "systemVersion": VERSION_ID of /etc/os-release, else uname's release,
  // unless a test replaced it.
  static std::string SystemVersion();
  // 0 phone, 1 pad.
  static int UserInterfaceIdiom();

  // Replaces the model / idiom for the whole process (device_info's setters).
  static void SetModel(const std::string& model);
  static void SetUserInterfaceIdiom(int idiom);
  // Replaces the system version; nullopt returns to the system's value.
  static void SetSystemVersionForTesting(std::optional<std::string> version);
};

}  // namespace platform::apple

#endif  // NEROVA_PLATFORM_APPLE_UI_DEVICE_H_
