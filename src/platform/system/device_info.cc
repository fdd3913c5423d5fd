/*
 * Supplies device and system facts from two sources: values read once from the system and kept for
 * the life of the process, and overrides that callers can replace at any time. The overrides sit
 * behind one mutex, while the cached values need no lock after their first use. The device type
 * and the model name are worked out again on each call, so a new override shows in the next
 * answer.
 */
#include "platform/system/device_info.h"

#include <sys/utsname.h>

#include <mutex>

#include "platform/base/file_util.h"
#include "platform/system/device_model_name.h"

namespace platform {
namespace {

struct Uname {
  std::string machine;
  std::string release;
};

// The static initializer runs once even when threads race here. If uname fails, both texts stay
// empty and that result is kept too.
const Uname& ReadUnameOnce() {
  static const Uname* const value = [] {
    auto* result = new Uname();
    utsname names{};
    if (uname(&names) == 0) {
      result->machine = names.machine;
      result->release = names.release;
    }
    return result;
  }();
  return *value;
}

// Overrides of the model text and the idiom. Guarded by SettingsMutex().
struct DeviceSettings {
  std::string model;
  int idiom = 0;
};

// Not recursive: code holding it must not call the getters or setters below, which lock it
// themselves.
std::mutex& SettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

DeviceSettings& Settings() {
  static DeviceSettings* const settings = new DeviceSettings();
  return *settings;
}

}  // namespace

uint32_t GetPlatform() { return kPlatformIOS; }

// The model is compared whole, so "iPad8,9" with idiom 0 gives 1000, while "iPad" gives 1002
// whatever the idiom.
uint32_t DeviceTypeFor(std::string_view model, int user_interface_idiom) {
  if (model == "iPad") return kDeviceTypeTablet;
  if (user_interface_idiom == kUserInterfaceIdiomPad) return kDeviceTypeTablet;
  return kDeviceTypePhone;
}

uint32_t GetDeviceType() { return DeviceTypeFor(GetDeviceModel(), GetUserInterfaceIdiom()); }

std::string GetDeviceModel() {
  {
    std::lock_guard<std::mutex> lock(SettingsMutex());
    if (!Settings().model.empty()) return Settings().model;
  }
  return ReadUnameOnce().machine;
}

void SetDeviceModel(const std::string& model) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Settings().model = model;
}

int GetUserInterfaceIdiom() {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  return Settings().idiom;
}

void SetUserInterfaceIdiom(int idiom) {
  std::lock_guard<std::mutex> lock(SettingsMutex());
  Settings().idiom = idiom;
}

std::string GetMachineIdentifier() { return ReadUnameOnce().machine; }

std::string GetDeviceModelName() {
  return DeviceModelNameForIdentifier(GetMachineIdentifier(), GetDeviceModel());
}

std::string ParseOsReleaseVersionId(std::string_view os_release) {
  constexpr std::string_view kKey = "VERSION_ID=";
  std::size_t pos = 0;
  while (pos < os_release.size()) {
    std::size_t end = os_release.find('\n', pos);
    if (end == std::string_view::npos) end = os_release.size();
    std::string_view line = os_release.substr(pos, end - pos);
    // For a last line without a newline this passes the size and ends the loop.
    pos = end + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    std::string_view value = line.substr(kKey.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.remove_suffix(1);
    // The length check keeps a lone quote from counting as a pair; "22.04" in quotes is 7
    // characters and yields the inner 5.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
  }
  return std::string();
}

std::string GetSystemVersion() {
  static const std::string* const version = [] {
    std::string text;
    std::string found;
    // os-release is a few hundred bytes; the cap guards against an odd file.
    if (base::ReadFileToString("/etc/os-release", &text, 64 * 1024) ||
        base::ReadFileToString("/usr/lib/os-release", &text, 64 * 1024)) {
      found = ParseOsReleaseVersionId(text);
    }
    // Also reached when a file was read but gave no VERSION_ID.
    if (found.empty()) found = ReadUnameOnce().release;
    return new std::string(std::move(found));
  }();
  return *version;
}

}  // namespace platform
