/*
 * Supplies the device description's value operations and a text form that samples the usage
 * providers at the time of the call.
 */
#include "core/model/settings/device_info.h"

#include "core/foundation/enum/enum_texts.h"
#include "core/model/internal/text_format.h"

namespace im {

DeviceInfo::DeviceInfo() = default;
DeviceInfo::DeviceInfo(const DeviceInfo&) = default;
DeviceInfo::DeviceInfo(DeviceInfo&&) noexcept = default;
DeviceInfo& DeviceInfo::operator=(const DeviceInfo&) = default;
DeviceInfo& DeviceInfo::operator=(DeviceInfo&&) noexcept = default;
DeviceInfo::~DeviceInfo() = default;

std::string DeviceInfo::ToString() const {
  // Calling an empty std::function throws std::bad_function_call, so an unset provider yields 0.0
  // instead.
  auto call = [](const std::function<float()>& provider) -> double {
    return provider ? static_cast<double>(provider()) : 0.0;
  };
  // The three providers run in an unspecified order, as argument evaluation has none. %0.0f rounds
  // to whole numbers: 12.6 prints as 13.
  return internal::Format(
      "platform:%s|device_type:%s|device_id:%s|system_version:%s|app_memory_usage:%0.0fMB|"
      "app_cpu_usage:%0.0f%%|system_cpu_usage:%0.0f%%",
      PlatformToString(platform).c_str(), device_type.c_str(), device_id.c_str(),
      system_version.c_str(), call(app_memory_usage), call(app_cpu_usage),
      call(system_cpu_usage));
}

}  // namespace im
