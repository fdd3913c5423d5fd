// im::DeviceInfo: the device as the interface layer sees it, handed to the
// engine in im::SDKConfig and kept by the system configuration. A plain value
// type: copy it freely; use one copy per thread.
#ifndef NEROVA_CORE_MODEL_SETTINGS_DEVICE_INFO_H_
#define NEROVA_CORE_MODEL_SETTINGS_DEVICE_INFO_H_

#include <cstdint>
#include <functional>
#include <string>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API DeviceInfo {
 public:
  DeviceInfo();
  DeviceInfo(const DeviceInfo&);
  DeviceInfo(DeviceInfo&&) noexcept;
  DeviceInfo& operator=(const DeviceInfo&);
  DeviceInfo& operator=(DeviceInfo&&) noexcept;
  virtual ~DeviceInfo();

  // "platform:%s|device_type:%s|device_id:%s|system_version:%s|
  // app_memory_usage:%0.0fMB|app_cpu_usage:%0.0f%%|system_cpu_usage:%0.0f%%";
  // each provider is called, 0 for one that is not set.
  std::string ToString() const;

  // 1 Windows, 2 Android, 3 iOS, 4 Mac, 5 Simulator, 13 iPad.
  int32_t platform = 0;
  std::string device_id;
  std::string device_type;
  // Numeric device kind, written into login and online requests.
  uint32_t device_code = 0;
  std::string system_version;
  // Providers of the app's memory use (MB), the app's and the system's CPU
  // use (percent). Called on the thread that logs; may be empty.
  std::function<float()> app_memory_usage;
  std::function<float()> app_cpu_usage;
  std::function<float()> system_cpu_usage;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_SETTINGS_DEVICE_INFO_H_
