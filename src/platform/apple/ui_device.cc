/*
 * Forwards device queries and setters to device_info, except that a system version replaced here
 * wins until nullopt clears it.
 */
#include "platform/apple/ui_device.h"

#include <mutex>

#include "platform/system/device_info.h"

namespace platform::apple {
namespace {

std::mutex& VersionMutex() {
  static std::mutex mutex;
  return mutex;
}

std::optional<std::string>& VersionOverride() {
  static std::optional<std::string> version;
  return version;
}

}  // namespace

std::string UIDevice::Model() { return platform::GetDeviceModel(); }

std::string UIDevice::SystemVersion() {
  {
    std::lock_guard<std::mutex> lock(VersionMutex());
    // Tests for presence, not content: an empty string still counts as a replacement. The copy is
    // made while the lock is held, so a concurrent setter cannot change the string midway.
    if (VersionOverride()) return *VersionOverride();
  }
  return platform::GetSystemVersion();
}

int UIDevice::UserInterfaceIdiom() { return platform::GetUserInterfaceIdiom(); }

void UIDevice::SetModel(const std::string& model) { platform::SetDeviceModel(model); }

void UIDevice::SetUserInterfaceIdiom(int idiom) { platform::SetUserInterfaceIdiom(idiom); }

void UIDevice::SetSystemVersionForTesting(std::optional<std::string> version) {
  std::lock_guard<std::mutex> lock(VersionMutex());
  VersionOverride() = std::move(version);
}

}  // namespace platform::apple
